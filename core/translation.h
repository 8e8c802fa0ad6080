// The program's texts in the user's language without Qt, for the command line, the
// build's page generator and the window's translator (platform/ui_text.h): one catalog a
// language built into the program, looked up by context and English text as Qt's
// translator does. English, the source texts, is the fallback.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/catalog.h"

namespace veltrin {

// The language a locale name asks for: "de" for "de_DE.UTF-8", "de_AT@euro" or "de";
// empty for "C", "POSIX", "C.UTF-8" or no name, which speak the source texts' English.
std::string LanguageOfLocale(std::string_view locale);

// The language of the messages locale: LC_ALL, else LC_MESSAGES, else LANG, the first
// that is set; under a locale other than C, LANGUAGE's list (de:en) goes first, as
// it does for every program that reads message catalogs. Empty under the C locale.
std::string LanguageOfEnvironment();

class Translator {
  public:
    // English: every text stays as it is but for its plural forms.
    Translator();
    // The catalog of a language; English when there is none for it.
    explicit Translator(std::string_view language);
    // The catalog the environment's locale asks for (LanguageOfEnvironment()).
    static Translator FromEnvironment();

    // The language texts are given in; empty for English.
    std::string_view Language() const;

    // The text in the chosen language; the English text where there is no translation.
    std::string operator()(std::string_view context, std::string_view source) const;
    // A text with plural forms, Qt's "%n": the form the language gives that number,
    // with the number in place of each %n. English has its forms in a catalog too
    // ("1 file", "2 files"); the source text itself where no catalog has the text.
    std::string operator()(std::string_view context, std::string_view source, long long n) const;

    // The catalog's entry for a text; null where the language has none (as English has
    // for most texts). The window's translator looks texts up here.
    const CatalogEntry* Find(std::string_view context, std::string_view source) const;

  private:
    const Catalog* catalog_ = nullptr;
};

// Puts the values, in order, in place of the text's conversions (%s, %d, ...) of one
// kind; "%%" is a percent sign. A value is never read as a format itself.
std::string FillIn(std::string_view format, std::string_view conversion, std::initializer_list<std::string> values);

}  // namespace veltrin
