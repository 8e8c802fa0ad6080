#include "app/help_page.h"

#include "core/messages.h"
#include "core/switches.h"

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
    EnvGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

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

void PutPage(const fs::path& folder) {
    fs::create_directories(folder);
    WriteText(folder / "veltrin.html", "<html></html>");
}

TEST(TheHelpPageLookup, triesBesideTheProgramThenItsPrefixThenTheDataFoldersButNeverTheCurrentFolder) {
    enum Place { kBesideProgram, kPrefixShare, kDataHome, kDataDirs, kCurrentFolder };
    struct Case {
        const char* name;
        std::vector<Place> pages;
        std::optional<Place> found;
        bool programDirKnown = true;
        bool relativeDataFolders = false;
    };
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
        const fs::path bin = root / "prefix/libexec/veltrin";
        fs::create_directories(bin);
        const fs::path cwd = root / "cwd";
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
        fs::create_directories(cwd);
        CurrentFolderGuard inCwd(cwd);
        EnvGuard home("XDG_DATA_HOME", c.relativeDataFolders ? "." : (root / "home-data").string());
        EnvGuard dirs("XDG_DATA_DIRS", c.relativeDataFolders ? ".:veltrin" : (root / "system-data").string());
        EnvGuard user("HOME", (root / "no-home").string());

        const QString page = FindHelpPage(c.programDirKnown ? Q(bin) : QString());
        EXPECT_EQ(page, c.found ? Q(folders.at(*c.found) / "veltrin.html") : QString());
    }
}

TEST(TheHelpPage, liesBesideTheProgramInTheBuildFolder) {
    const QString page = FindHelpPage(VELTRIN_PROGRAM_DIR);
    EXPECT_EQ(page, QDir(VELTRIN_PROGRAM_DIR).filePath("veltrin.html"));
    EXPECT_EQ(ReadText(page.toStdString()), ReadText(VELTRIN_BUILD_DIR "/res/veltrin.html"));
}

TEST(TheHelpPage, isInstalledWhereTheInstalledProgramFindsIt) {
    TempDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(VELTRIN_CMAKE_COMMAND, {"--install", VELTRIN_BUILD_DIR, "--prefix", Q(prefix.path())});
    ASSERT_TRUE(install.waitForFinished(120'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    for (const char* file : {"bin/veltrin", "libexec/veltrin/veltrin-window", "share/applications/veltrin.desktop",
                             "share/icons/hicolor/scalable/apps/veltrin.svg",
                             "share/icons/hicolor/48x48/apps/veltrin.png"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    }
    EnvGuard home("XDG_DATA_HOME", (prefix / "nothing").string());
    EnvGuard dirs("XDG_DATA_DIRS", (prefix / "nothing").string());
    EXPECT_EQ(FindHelpPage(Q(prefix / "libexec/veltrin")), Q(prefix / "share/veltrin/veltrin.html"));

    // The installed veltrin hands a command line that is not its own to the installed
    // window program, which says it has no display to open on.
    QProcess program;
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) noDisplay.remove(name);
    program.setProcessEnvironment(noDisplay);
    program.start(Q(prefix / "bin/veltrin"), {});
    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("no display")) << "the window program did not start";
}

TEST(TheHelpPage, coversEverySwitchAndTheCommandLine) {
    const std::string page = ReadText(VELTRIN_BUILD_DIR "/res/veltrin.html");
    EXPECT_EQ(page.find('@'), std::string::npos) << "a marker was left unfilled";
    for (const SwitchRow& row : Switches()) {
        std::string menuText;
        for (const char* c = row.menuText; *c; ++c) {
            if (*c != '&') menuText += *c;
        }
        if (menuText.starts_with(" -> ")) menuText = "&nbsp;-&gt; " + menuText.substr(4);
        // Once in the menu's picture, once in the table that explains it.
        EXPECT_NE(page.find(menuText), page.rfind(menuText)) << menuText;
        if (row.flag) {
            EXPECT_NE(page.find(std::string("<code>--") + row.flag + "</code>"), std::string::npos) << row.flag;
            EXPECT_NE(page.find(std::string("<code>--no-") + row.flag + "</code>"), std::string::npos) << row.flag;
        }
    }
    // The menu's other items that move the calendar, with their keys.
    for (const int item : {kMsgShowToday, kMsgGoToDate}) {
        const std::string text = MessageText(item);
        EXPECT_NE(page.find(text), page.rfind(text)) << text;
    }
    for (const char* words : {"veltrin/veltrin.ini", "IMG_0042.jpg.1", "veltrin stamp", "--time HH:MM:SS",
                              "<kbd>Home</kbd>", "<kbd>Ctrl</kbd>+<kbd>G</kbd>"}) {
        EXPECT_NE(page.find(words), std::string::npos) << words;
    }
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace veltrin
