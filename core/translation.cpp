/*
 * Chooses a language from the environment, finds its catalog and looks texts up there.
 * LanguageOfEnvironment reduces locale names to language codes, CatalogOf turns a code into a
 * catalog, and a Translator keeps a pointer to that catalog for its lookups. Where a catalog or an
 * entry is not found, the result falls back to English and finally to the source text itself, so a
 * missing translation is not an error.
 */
#include "core/translation.h"

#include <algorithm>
#include <cstdlib>
#include <string>


namespace veltrin {

namespace {

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// English keeps its source texts but for their plural forms, which its own catalog holds.
constexpr std::string_view kEnglish = "en";

const Catalog* CatalogOf(std::string_view language) {
    // An empty code is what LanguageOfLocale gives for the C locale, so it means English here.
    if (language.empty()) language = kEnglish;
    for (const Catalog& catalog : Catalogs()) {
        if (catalog.language == language) return &catalog;
    }
    return nullptr;
}

}  // namespace

std::string LanguageOfLocale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language == "C" || language == "POSIX") return {};
    return std::string(language);
}

std::string LanguageOfEnvironment() {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Variable(name);
        // A variable set to an empty string counts as unset, and the next one is tried.
        if (!locale.empty()) break;
    }
    const std::string language = LanguageOfLocale(locale);
    if (language.empty()) return {};
    // The user's order of languages: the first one that has a catalog, or English,
    // which every text has.
    std::string_view list = Variable("LANGUAGE");
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string wanted = LanguageOfLocale(list.substr(0, colon));
        // With LANGUAGE=fr:de and a catalog for de but not for fr, the first turn drops fr and the
        // second returns de.
        if (wanted == "en" || CatalogOf(wanted)) return wanted;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return language;
}

std::size_t PluralForm(long long n, std::size_t forms) {
    // Without this test forms - 1 would wrap around. The cap below keeps the index in range, so a
    // single form serves every number.
    if (forms == 0) return 0;
    return std::min<std::size_t>(n == 1 ? 0 : 1, forms - 1);
}

Translator::Translator() : catalog_(CatalogOf(kEnglish)) {}

Translator::Translator(std::string_view language) : catalog_(CatalogOf(language)) {
    if (!catalog_) catalog_ = CatalogOf(kEnglish);
}

Translator Translator::FromEnvironment() { return Translator(LanguageOfEnvironment()); }

std::string_view Translator::Language() const {
    return catalog_ && catalog_->language != kEnglish ? catalog_->language : std::string_view();
}

const CatalogEntry* Translator::Find(std::string_view context, std::string_view source) const {
    if (!catalog_) return nullptr;
    const auto key = [](const CatalogEntry& e) { return std::pair(e.context, e.source); };
    const auto& entries = catalog_->entries;
    // The binary search needs the entries sorted by context, then source. It may stop at a
    // neighbour, hence the equality test below.
    const auto it = std::ranges::lower_bound(entries, std::pair(context, source), {}, key);
    return it != entries.end() && it->context == context && it->source == source ? &*it : nullptr;
}

std::string Translator::operator()(std::string_view context, std::string_view source) const {
    const CatalogEntry* entry = Find(context, source);
    return std::string(entry ? entry->translation : source);
}

std::string Translator::operator()(std::string_view context, std::string_view source, long long n) const {
    const CatalogEntry* entry = Find(context, source);
    const std::string_view form =
        !entry ? source : entry->forms.empty() ? entry->translation : entry->forms[PluralForm(n, entry->forms.size())];
    // Every %n is the number, as Qt's tr() puts it.
    std::string out(form);
    const std::string number = std::to_string(n);
    for (std::size_t at = out.find("%n"); at != std::string::npos; at = out.find("%n", at + number.size())) {
        out.replace(at, 2, number);
    }
    return out;
}

// Makes one pass over the format, so inserted values are not scanned again: "%d%% of %d" with 5
// and 8 gives "5% of 8". Conversions left when the values run out stay as written, and surplus
// values are dropped.
std::string FillIn(std::string_view format, std::string_view conversion, std::initializer_list<std::string> values) {
    std::string out;
    const std::string* next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (next != values.end() && format.compare(i, conversion.size(), conversion) == 0) {
                out += *next++;
                // The loop's own ++i steps over the last character.
                i += conversion.size() - 1;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace veltrin
