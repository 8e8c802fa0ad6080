// The translations built into the program: made at build time by res/make_catalog.cpp
// from res/translations/veltrin_*.ts, the files Qt's translator reads too, so that the
// command line speaks the window's language without loading Qt.
#pragma once

#include <span>
#include <string_view>

namespace veltrin {

struct CatalogEntry {
    std::string_view context;  // QT_TRANSLATE_NOOP's first argument, or a class for tr()
    std::string_view source;   // the English text, as the program holds it
    std::string_view translation;
};

struct Catalog {
    std::string_view language;              // "de"
    std::span<const CatalogEntry> entries;  // sorted by context, then source
};

// Every catalog the build made, one per language.
std::span<const Catalog> Catalogs();

}  // namespace veltrin
