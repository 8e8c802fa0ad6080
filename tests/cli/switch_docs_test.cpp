// Every switch of the table reaches what the user reads about it: the README's list of
// flags is written by hand and checked here; the manual page's entries are made from
// the table by make_docs and checked as it makes them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/switches.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::ReadText;
using testing::Spawn;
using testing::TempDir;

std::string Roff(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The line of the text that holds `part`; empty when none does.
std::string LineWith(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    if (at == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

TEST(TheReadme, listsEveryFlagWithItsKeyAndDefault) {
    const std::string readme = ReadText(VELTRIN_SOURCE_DIR "/README.md");
    for (const SwitchRow& row : Switches()) {
        if (!row.flag) continue;
        SCOPED_TRACE(row.iniKey);
        const std::string line =
            LineWith(readme, std::string("| `--") + row.flag + "` / `--no-" + row.flag + "` |");
        ASSERT_FALSE(line.empty()) << "no line of the flags' table names --" << row.flag;
        EXPECT_NE(line.find(std::string("`") + row.iniKey + "`"), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with(row.defaultValue ? "| on |" : "| off |")) << line;
    }
}

TEST(TheManualPage, getsAnEntryForEverySwitchAndFlagFromTheTable) {
    TempDir dir;
    const auto page = dir / "veltrin.1";
    const auto made = Spawn({MAKE_DOCS_PROGRAM, VELTRIN_SOURCE_DIR "/res/veltrin.1.in", page.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string text = ReadText(page);
    EXPECT_EQ(text.find('@'), std::string::npos) << "a marker left unfilled";
    for (const SwitchRow& row : Switches()) {
        SCOPED_TRACE(row.iniKey);
        std::string menuText;
        for (const char* c = row.menuText; *c; ++c) {
            if (*c != '&') menuText += *c;
        }
        menuText.erase(0, menuText.find_first_not_of(' '));
        const std::string entry = ".TP\n.B " + Roff(menuText) + "\n";
        const std::size_t at = text.find(entry);
        ASSERT_NE(at, std::string::npos) << text;
        // The entry ends saying the row's default.
        const std::size_t from = at + entry.size();
        const std::string described = text.substr(from, text.find("\n.", from) - from);
        EXPECT_TRUE(described.ends_with(row.defaultValue ? " Default: on." : " Default: off.")) << described;
        if (row.flag) {
            const std::string flags = std::string(".BR ") + Roff(std::string("--") + row.flag) + " \", \" " +
                                      Roff(std::string("--no-") + row.flag);
            ASSERT_NE(text.find(flags), std::string::npos) << text;
            const std::size_t next = text.find('\n', text.find(flags)) + 1;
            const std::string help = text.substr(next, text.find(".TP", next) - next);
            EXPECT_NE(help.find(std::string("\\%(") + row.iniKey + "; " + (row.defaultValue ? "on" : "off") + ")."),
                      std::string::npos)
                << help;
        }
    }
}

}  // namespace
}  // namespace veltrin
