/*
 * Tests how the help page is found, installed and filled. The lookup tests build a throwaway
 * folder tree, steer the search through environment variables and the working folder, and compare
 * the path that FindHelpPage returns. The remaining tests read what the build and its install step
 * produced, so they need a finished build folder, and they hold the generated HTML and manual page
 * against the live switch table. The guards change state of the whole process, so these tests must
 * not run beside others in threads of one process.
 */
#include "app/help_page.h"

#include "core/switches.h"
#include "core/translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/app/qt_printers.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// Sets an environment variable for the life of the guard, then puts back what was there.
class EnvGuard {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the guard; the tests
    // pass literals.
    EnvGuard(const char* name, const std::string& value) : name_(name) {
        // Copied before setenv runs, because the pointer from getenv may no longer hold the old
        // value afterwards.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was unset is unset again, not left as an empty string, which programs can
    // treat differently.
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the wrong moment.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Moves the process into a folder and back again at the end of the scope. Declare it after the
// TempDir that holds the folder: destruction runs in reverse, so the process has left the folder
// before the TempDir ends.
class CurrentFolderGuard {
public:
    explicit CurrentFolderGuard(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }
    ~CurrentFolderGuard() { fs::current_path(old_); }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    fs::path old_;
};

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The content is a stub, since the lookup tests compare paths only.
void PutPage(const fs::path& folder) {
    fs::create_directories(folder);
    WriteText(folder / "veltrin.html", "<html></html>");
}

TEST(TheHelpPageLookup, triesBesideTheProgramThenItsPrefixThenTheDataFoldersButNeverTheCurrentFolder) {
    enum Place { kBesideProgram, kPrefixShare, kDataHome, kDataDirs, kCurrentFolder };
    // `pages` lists where a page is put and `found` the place that must win; nullopt means the
    // lookup must return an empty string. The last two fields have defaults, so that only the
    // cases about unknown or relative folders need to name them.
    struct Case {
        const char* name;
        std::vector<Place> pages;
        std::optional<Place> found;
        bool programDirKnown = true;
        bool relativeDataFolders = false;
    };
    // Each of the first four cases drops the winner of the one before, which proves the order step
    // by step. The next three put a page only where the current folder could offer it, each by a
    // different way in.
    const Case cases[] = {
        {"beside the program first", {kBesideProgram, kPrefixShare, kDataHome, kDataDirs}, kBesideProgram},
        {"the program's own prefix next", {kPrefixShare, kDataHome, kDataDirs}, kPrefixShare},
        {"the user's data folder", {kDataHome, kDataDirs}, kDataHome},
        {"the system's data folders", {kDataDirs}, kDataDirs},
        {"only in the current folder", {kCurrentFolder}, std::nullopt},
        {"only in the current folder, program folder unknown", {kCurrentFolder}, std::nullopt, false},
        {"only in the current folder, data folders relative", {kCurrentFolder}, std::nullopt, true, true},
        {"nowhere", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        // Deep enough that the relative way from the program to its data, which climbs out of
        // libexec/veltrin, still ends inside the temporary folder.
        const fs::path bin = root / "prefix/libexec/veltrin";
        fs::create_directories(bin);
        const fs::path cwd = root / "cwd";
        // The prefix path is normalised because the result is compared as text, where a leftover
        // ".." would count as a difference.
        const std::map<Place, fs::path> folders = {
            {kBesideProgram, bin},
            {kPrefixShare, (bin / VELTRIN_PROGRAM_TO_DATA / "veltrin").lexically_normal()},
            {kDataHome, root / "home-data/veltrin"},
            {kDataDirs, root / "system-data/veltrin"},
            {kCurrentFolder, cwd},
        };
        for (Place p : c.pages) PutPage(folders.at(p));
        // A relative data folder "." would name the current folder.
        if (c.relativeDataFolders) PutPage(cwd / "veltrin");
        // Needed even when no page was put there: entering a missing folder throws.
        fs::create_directories(cwd);
        CurrentFolderGuard inCwd(cwd);
        EnvGuard home("XDG_DATA_HOME", c.relativeDataFolders ? "." : (root / "home-data").string());
        // With "." taken at its word, the page at cwd/veltrin/veltrin.html would be found. The
        // empty result expected in that case shows that relative entries are passed over.
        EnvGuard dirs("XDG_DATA_DIRS", c.relativeDataFolders ? ".:veltrin" : (root / "system-data").string());
        // Keeps a page in the real user's home from answering when XDG_DATA_HOME is relative and
        // the default below HOME applies.
        EnvGuard user("HOME", (root / "no-home").string());

        // An empty program folder joined with the file name could turn into a relative path, which
        // the page in the current folder would satisfy.
        const QString page = FindHelpPage(c.programDirKnown ? Q(bin) : QString());
        EXPECT_EQ(page, c.found ? Q(folders.at(*c.found) / "veltrin.html") : QString());
    }
}

TEST(TheHelpPageLookup, takesThePageInTheWindowsLanguageFirstButNeverFromALaterFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> besideProgram, inPrefix;
        const char* language;
        std::string found;  // relative to the temporary folder
    };
    // The folder is settled first and the language only within it. In the fifth case the program's
    // folder has just the English page, and it wins over the German one in the prefix, so a build
    // never shows the page of an older installation.
    const Case cases[] = {
        {"the German page beside the English one",
         {"veltrin.html", "veltrin.de.html"},
         {},
         "de",
         "libexec/veltrin/veltrin.de.html"},
        {"English asked for", {"veltrin.html", "veltrin.de.html"}, {}, "", "libexec/veltrin/veltrin.html"},
        {"no page in the language", {"veltrin.html"}, {}, "fr", "libexec/veltrin/veltrin.html"},
        {"only the German page", {"veltrin.de.html"}, {}, "de", "libexec/veltrin/veltrin.de.html"},
        {"a build folder's English page over an installed German one",
         {"veltrin.html"},
         {"veltrin.de.html"},
         "de",
         "libexec/veltrin/veltrin.html"},
        {"the installed German page", {}, {"veltrin.html", "veltrin.de.html"}, "de", "share/veltrin/veltrin.de.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path bin = root / "libexec/veltrin";
        const fs::path prefix = (bin / VELTRIN_PROGRAM_TO_DATA / "veltrin").lexically_normal();
        fs::create_directories(bin);
        fs::create_directories(prefix);
        for (const auto& name : c.besideProgram) WriteText(bin / name, "<html></html>");
        for (const auto& name : c.inPrefix) WriteText(prefix / name, "<html></html>");
        // Both data folder variables name a folder that is never created, so a page installed on
        // the machine cannot answer.
        EnvGuard home("XDG_DATA_HOME", (root / "nothing").string());
        EnvGuard dirs("XDG_DATA_DIRS", (root / "nothing").string());
        const QString page = FindHelpPage(Q(bin), QString::fromUtf8(c.language));
        // Cuts off the temporary folder's changing name, so that the table can hold fixed paths.
        // An empty result stays different from every expected path and fails.
        EXPECT_EQ(fs::path(page.toStdString()).lexically_relative(root.path()), fs::path(c.found).lexically_normal());
    }
}

TEST(TheHelpPage, liesBesideTheProgramInTheBuildFolder) {
    const QString page = FindHelpPage(VELTRIN_PROGRAM_DIR);
    EXPECT_EQ(page, QDir(VELTRIN_PROGRAM_DIR).filePath("veltrin.html"));
    // The right path could still hold an outdated copy, so the text is compared with the page
    // generated in the build folder too.
    EXPECT_EQ(ReadText(page.toStdString()), ReadText(VELTRIN_BUILD_DIR "/res/veltrin.html"));
}

TEST(TheHelpPage, isInstalledWhereTheInstalledProgramFindsIt) {
    TempDir prefix;
    QProcess install;
    // Puts error output into the same stream, so that the message of a failed install shows the
    // reason.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(VELTRIN_CMAKE_COMMAND, {"--install", VELTRIN_BUILD_DIR, "--prefix", Q(prefix.path())});
    ASSERT_TRUE(install.waitForFinished(120'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    // Checked without stopping, so one run names every missing file.
    for (const char* file : {"bin/veltrin", "libexec/veltrin/veltrin-window",
                             "share/applications/io.github.veltrin.Veltrin.desktop",
                             "share/metainfo/io.github.veltrin.Veltrin.metainfo.xml",
                             "share/icons/hicolor/scalable/apps/veltrin.svg",
                             "share/icons/hicolor/48x48/apps/veltrin.png",
                             "share/icons/hicolor/128x128/apps/veltrin.png", "share/man/man1/veltrin.1.gz",
                             "share/bash-completion/completions/veltrin"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    }
    // With the data folders pointing nowhere, only the way from the installed program to its own
    // prefix can lead to the page.
    EnvGuard home("XDG_DATA_HOME", (prefix / "nothing").string());
    EnvGuard dirs("XDG_DATA_DIRS", (prefix / "nothing").string());
    EXPECT_EQ(FindHelpPage(Q(prefix / "libexec/veltrin")), Q(prefix / "share/veltrin/veltrin.html"));
    EXPECT_EQ(FindHelpPage(Q(prefix / "libexec/veltrin"), "de"), Q(prefix / "share/veltrin/veltrin.de.html"));

    // The installed veltrin hands a command line that is not its own to the installed
    // window program, which says it has no display to open on.
    QProcess program;
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well: a test run that sets it, for example to "offscreen", would let
    // the window program start without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) noDisplay.remove(name);
    noDisplay.insert("LC_ALL", "C.UTF-8");  // the message in English, whatever the user's language
    program.setProcessEnvironment(noDisplay);
    program.start(Q(prefix / "bin/veltrin"), {});
    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("no display")) << "the window program did not start";
}

TEST(TheHelpPage, coversEverySwitchAndTheCommandLineInEnglishAndInGerman) {
    struct Case {
        const char* page;
        const char* language;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {"veltrin.html",
         "",
         {"veltrin/veltrin.ini", "IMG_0042.jpg.1", "veltrin stamp", "--time HH:MM:SS", "<kbd>Home</kbd>",
          "<kbd>Ctrl</kbd>+<kbd>G</kbd>"}},
        {"veltrin.de.html",
         "de",
         {"veltrin/veltrin.ini", "IMG_0042.jpg.1", "veltrin stamp", "--time HH:MM:SS", "<html lang=\"de\">",
          "Sicherungskopie", "<td>an</td>", "<td>aus</td>", "<kbd>Pos1</kbd>", "<kbd>Strg</kbd>+<kbd>G</kbd>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const Translator language(c.language);
        const std::string page = ReadText(std::string(VELTRIN_BUILD_DIR "/res/") + c.page);
        // No '@' at all may stand in the page, so the template cannot use one in its ordinary text
        // either.
        EXPECT_EQ(page.find('@'), std::string::npos) << "a marker was left unfilled";
        for (const SwitchRow& row : Switches()) {
            std::string menuText;
            for (const char c2 : language("Switches", row.menuText)) {
                if (c2 != '&') menuText += c2;
            }
            // Repeats the escaping of the page for an indented item: " -> Text" loses its first
            // four characters and becomes "&nbsp;-&gt; Text". A menu text with a '<' or '>'
            // elsewhere would need the same treatment here.
            if (menuText.starts_with(" -> ")) menuText = "&nbsp;-&gt; " + menuText.substr(4);
            // Once in the menu's picture, once in the table that explains it.
            EXPECT_NE(page.find(menuText), page.rfind(menuText)) << menuText;
            if (row.flag) {
                EXPECT_NE(page.find(std::string("<code>--") + row.flag + "</code>"), std::string::npos) << row.flag;
                EXPECT_NE(page.find(std::string("<code>--no-") + row.flag + "</code>"), std::string::npos) << row.flag;
            }
        }
        // The menu's other items that move the calendar: in the menu's picture and in the table.
        for (const char* item : {"Show today", "Go to date..."}) {
            const std::string text = language("veltrin::FrameActions", item);
            // One check covers two failures: a text found once has the same first and last
            // position, and a missing one gives npos both times.
            EXPECT_NE(page.find(text), page.rfind(text)) << text;
        }
        for (const char* words : c.words) EXPECT_NE(page.find(words), std::string::npos) << words;
        EXPECT_EQ(page.find("<script"), std::string::npos);
    }
}

// The manual page as built: its entries of the switches come from the switch table.
TEST(TheManualPage, describesEverySwitchOfTheMenuAndEveryFlagOfTheCommandLine) {
    const std::string page = ReadText(VELTRIN_BUILD_DIR "/res/veltrin.1");
    EXPECT_EQ(page.find('@'), std::string::npos) << "a marker left unfilled";
    // In roff a '-' that is no hyphen is written "\-".
    const auto roff = [](const std::string& text) {
        std::string out;
        // Only dashes are turned; a menu text with a backslash or typographic quotes would need
        // the generator's other replacements as well.
        for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    // Uses the table's texts untranslated, because the manual page is generated in English only.
    for (const SwitchRow& row : Switches()) {
        std::string menuText;
        for (const char* c = row.menuText; *c; ++c) {
            if (*c != '&') menuText += *c;
        }
        if (menuText.starts_with(" ")) menuText.erase(0, 1);
        // The line break ties the match to the whole line, so a longer item with the same
        // beginning does not count.
        EXPECT_NE(page.find(".B " + roff(menuText) + "\n"), std::string::npos) << menuText;
        if (row.flag) {
            for (const std::string& flag : {std::string("--") + row.flag, std::string("--no-") + row.flag})
                EXPECT_NE(page.find(roff(flag)), std::string::npos) << flag;
            // The semicolon ends the key, so a key that merely begins with this one does not
            // match.
            EXPECT_NE(page.find(std::string("\\%(") + row.iniKey + ";"), std::string::npos) << row.iniKey;
        }
    }
    // What the loop over the switches does not reach: section headings, paths and the options that
    // take a value.
    for (const char* words : {".SH EXIT STATUS", ".SH FILES", ".SH ENVIRONMENT", "veltrin/veltrin.ini",
                              "XDG_CACHE_HOME", "FILE_OR_FOLDER", "\\-\\-date", "\\-\\-time"}) {
        EXPECT_NE(page.find(words), std::string::npos) << words;
    }
}

}  // namespace
}  // namespace veltrin
