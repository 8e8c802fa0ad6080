// Fills the switch table into a documentation template at build time, so that the
// help page lists exactly the switches the program has:
//
//   make_docs TEMPLATE OUTPUT [LANGUAGE]
//
// The switches' texts are given in LANGUAGE ("de") from the program's own catalog, in
// English without it.
//
// @MENU_SWITCHES@  the options menu's switch items, group by group, each group after
//                  a separator line
// @SWITCH_ROWS@    one table row per switch: menu text, what it does, its default
// @FLAG_ROWS@      one table row per command-line flag pair and what it does
// @FLAG_WORDS@     every command-line flag of a switch, for the shell's completion
// @PHOTO_NAMES@    the endings of the photo formats' usual names, for the shell's
//                  completion: "[jJ][pP][gG]|..." in any letter case, without the dot
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/switches.h"
#include "core/text.h"
#include "core/translation.h"
#include "formats/format_registry.h"

namespace {

using veltrin::MenuGroup;
using veltrin::Switches;
using veltrin::SwitchRow;
using veltrin::Translator;

std::string Html(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '\n') {
            out += ' ';
        } else if (c == ' ' && i == 0) {
            out += "&nbsp;";  // a leading space that the menu shows as an indent
        } else {
            out += c;
        }
    }
    return out;
}

// A menu text as the menu shows it: without the '&' that marks its key.
std::string Shown(const char* menuText) {
    std::string text;
    for (const char* c = menuText; *c; ++c) {
        if (*c != '&') text += *c;
    }
    return text;
}

std::string MenuSwitches(const Translator& language) {
    std::string out;
    for (const MenuGroup group : {MenuGroup::Fields, MenuGroup::Time, MenuGroup::Window}) {
        out += "&mdash;&mdash;&mdash;";
        for (const SwitchRow& row : Switches()) {
            if (row.group == group) out += "\n" + Html(Shown(language("Switches", row.menuText).c_str()));
        }
        if (group != MenuGroup::Window) out += "\n";
    }
    return out;
}

std::string SwitchRows(const Translator& language) {
    std::string out;
    for (const MenuGroup group : {MenuGroup::Fields, MenuGroup::Time, MenuGroup::Window}) {
        for (const SwitchRow& row : Switches()) {
            if (row.group != group) continue;
            out += "  <tr><td>" + Html(Shown(language("Switches", row.menuText).c_str())) + "</td><td>" +
                   Html(language("Switches", row.description)) + "</td><td>" +
                   language("HelpPage", row.defaultValue ? QT_TRANSLATE_NOOP("HelpPage", "on")
                                                         : QT_TRANSLATE_NOOP("HelpPage", "off")) +
                   "</td></tr>\n";
        }
    }
    out.pop_back();
    return out;
}

std::string FlagRows(const Translator& language) {
    std::string out;
    for (const SwitchRow& row : Switches()) {
        if (!row.flag) continue;
        out += std::string("  <tr><td><code>--") + row.flag + "</code>, <code>--no-" + row.flag + "</code></td><td>" +
               Html(language("Switches", row.help)) + "</td></tr>\n";
    }
    out.pop_back();
    return out;
}

std::string FlagWords() {
    std::string out;
    for (const SwitchRow& row : Switches()) {
        if (row.flag) out += std::string(out.empty() ? "" : " ") + "--" + row.flag + " --no-" + row.flag;
    }
    return out;
}

std::string PhotoNames() {
    std::string out;
    for (const veltrin::PhotoFormat* format : veltrin::PhotoFormats()) {
        for (const std::string& extension : format->Extensions()) {
            if (!out.empty()) out += '|';
            for (const char c : extension.substr(1)) {
                const bool letter = (c >= 'a' && c <= 'z');
                out += letter ? std::string{'[', c, static_cast<char>(c - 'a' + 'A'), ']'} : std::string{c};
            }
        }
    }
    return out;
}

bool Replace(std::string& text, const std::string& marker, const std::string& with) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    text.replace(at, marker.size(), with);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_docs TEMPLATE OUTPUT [LANGUAGE]\n";
        return 2;
    }
    const Translator language(argc == 4 ? argv[3] : "");
    if (argc == 4 && language.Language() != argv[3]) {
        std::cerr << "make_docs: no catalog for the language " << argv[3] << "\n";
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::cerr << "make_docs: cannot read " << argv[1] << "\n";
        return 1;
    }
    for (const auto& [marker, with] :
         {std::pair{"@MENU_SWITCHES@", MenuSwitches(language)}, std::pair{"@SWITCH_ROWS@", SwitchRows(language)},
          std::pair{"@FLAG_ROWS@", FlagRows(language)}, std::pair{"@FLAG_WORDS@", FlagWords()},
          std::pair{"@PHOTO_NAMES@", PhotoNames()}}) {
        if (text.find(marker) != std::string::npos && !Replace(text, marker, with)) return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "make_docs: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
