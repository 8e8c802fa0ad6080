// The translations built into the program: made at build time by res/make_catalog.cpp
// from res/translations/veltrin_*.ts, the files Qt's translator reads too, so that the
// command line speaks the window's language without loading Qt.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace veltrin {

struct CatalogEntry {
    std::string_view context;  // QT_TRANSLATE_NOOP's first argument, or a class for tr()
    std::string_view source;   // the English text, as the program holds it
    std::string_view translation;  // for a text with plural forms (%n), its first form
    // A text with plural forms has one translation a form, in the language's order:
    // English and German say the first for one and the second for any other number.
    std::span<const std::string_view> forms = {};
};

struct Catalog {
    std::string_view language;              // "de"
    std::span<const CatalogEntry> entries;  // sorted by context, then source
};

// Which of a language's plural forms a number takes: the first for one, the second
// for any other number, as English and German count; never past the forms there are.
std::size_t PluralForm(long long n, std::size_t forms);

// Every catalog the build made, one per language.
std::span<const Catalog> Catalogs();

}  // namespace veltrin
