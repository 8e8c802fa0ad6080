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
// @MAN_SWITCHES@   the manual page's entry for each switch of the options menu, group
//                  by group: menu text, what it does, its default
// @MAN_FLAGS@      the manual page's entry for each command-line flag pair: what it
//                  does, its key in the settings file and its default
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

// Text for the manual page: its dashes and backslashes as roff writes them, the
// typographic quotes as roff's, a line break of the usage text as a blank.
std::string Roff(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '\n') {
            out += ' ';
        } else if (text.compare(i, 3, "\u201c") == 0) {
            out += "\\(lq";
            i += 2;
        } else if (text.compare(i, 3, "\u201d") == 0) {
            out += "\\(rq";
            i += 2;
        } else {
            out += c;
        }
    }
    // A line starting with a dot or a quote would be read as a request.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

// What a switch does, then its default: "... Default: on."
std::string WithDefault(std::string text, const char* value) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text.back() != '.') text += '.';
    return text + " Default: " + value + ".";
}

std::string ManSwitches() {
    const Translator english;
    std::string out;
    for (const MenuGroup group : {MenuGroup::Fields, MenuGroup::Time, MenuGroup::Window}) {
        for (const SwitchRow& row : Switches()) {
            if (row.group != group) continue;
            std::string menu = Shown(row.menuText);
            menu.erase(0, menu.find_first_not_of(' '));  // the menu's indent
            out += ".TP\n.B " + Roff(menu) + "\n" +
                   WithDefault(Roff(english("Switches", row.description)), row.defaultValue ? "on" : "off") + "\n";
        }
    }
    out.pop_back();
    return out;
}

std::string ManFlags() {
    const Translator english;
    std::string out;
    for (const SwitchRow& row : Switches()) {
        if (!row.flag) continue;
        std::string help = Roff(english("Switches", row.help));
        if (!help.empty() && help.front() >= 'a' && help.front() <= 'z') {
            help.front() = static_cast<char>(help.front() - 'a' + 'A');
        }
        out += ".TP\n.BR \\-\\-" + Roff(row.flag) + " \", \" \\-\\-no\\-" + Roff(row.flag) + "\n" + help + " \\%(" +
               Roff(row.iniKey) + "; " + (row.defaultValue ? "on" : "off") + ").\n";
    }
    out.pop_back();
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
          std::pair{"@MAN_SWITCHES@", ManSwitches()}, std::pair{"@MAN_FLAGS@", ManFlags()},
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
