#include "cli/stamp_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::CorpusDir;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteText;

struct Outcome {
    int code;
    std::string out, err;
};

Outcome Stamp(const std::vector<std::string>& args, const Options& defaults = Options{}) {
    std::ostringstream out, err;
    const int code = RunStampCommand(args, defaults, out, err);
    return {code, out.str(), err.str()};
}

// Runs a program with arguments (no shell) and returns its exit code and standard output.
Outcome Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {-1, "", ""};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    std::array<char, 4096> buf{};
    ssize_t n;
    while ((n = read(pipefd[0], buf.data(), buf.size())) > 0) out.append(buf.data(), static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

std::string ExiftoolTag(const fs::path& file, const std::string& tag) {
    const Outcome r = Spawn({"/usr/bin/exiftool", "-s3", "-" + tag, file.string()}, {"PATH=/usr/bin:/bin"});
    std::string v = r.out;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

TEST(TheStampCommand, refusesBadUsageWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a.jpg"},
        {"--date"},
        {"--date", "2007-02-29", "a.jpg"},
        {"--date", "1969-12-31", "a.jpg"},
        {"--date", "3001-01-01", "a.jpg"},
        {"--date", "2007-2-3", "a.jpg"},
        {"--date", "2007-03-1x", "a.jpg"},
        {"--date", "+007-03-10", "a.jpg"},
        {"--date", "2007-03-10"},
        {"--date", "2007-03-10", "--frobnicate", "a.jpg"},
    };
    for (const auto& args : cases) {
        const Outcome r = Stamp(args);
        EXPECT_EQ(r.code, kStampUsageError) << ::testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(Stamp({"--help"}).code, kStampAllUpdated);
    EXPECT_NE(Stamp({"--version"}).out.find("veltrin "), std::string::npos);
}

TEST(TheStampCommand, reportsEachFileAndTheBatchSummary) {
    TempDir dir;
    const fs::path good = dir / "good.jpg", broken = dir / "broken.jpg", text = dir / "notes.txt";
    fs::copy_file(CorpusDir() / "canon-ixus.jpg", good);
    WriteText(broken, "definitely not a JPEG");
    WriteText(text, "x");
    const auto brokenBefore = ReadBytes(broken);

    const Outcome r = Stamp({"--date=2007-03-15", "--no-backup", good.string(), broken.string(), text.string()});
    EXPECT_EQ(r.code, kStampSomeFailed);
    EXPECT_EQ(r.out, good.string() + ": updated\n" + broken.string() + ": Not a jpg file.\nError: Not a jpg file..\n");
    EXPECT_NE(r.err.find("notes.txt: skipped"), std::string::npos);
    EXPECT_EQ(ReadBytes(broken), brokenBefore);
    EXPECT_EQ(ExiftoolTag(good, "DateTimeOriginal"), "2007:03:15   :  :");
    EXPECT_FALSE(fs::exists(dir / "good.jpg.1"));
}

TEST(TheStampCommand, takesItsSwitchesFromTheSettingsAndLetsFlagsOverrideThem) {
    TempDir dir;
    const fs::path a = dir / "a.jpg", b = dir / "b.JPEG";
    fs::copy_file(CorpusDir() / "nikon-e950.jpg", a);
    fs::copy_file(CorpusDir() / "nikon-e950.jpg", b);

    Options fromFile;
    fromFile.update_datetime = false;
    fromFile.backup = false;
    Outcome r = Stamp({"--date", "2010-10-20", a.string()}, fromFile);
    EXPECT_EQ(r.code, kStampAllUpdated) << r.out;
    EXPECT_EQ(r.out, a.string() + ": updated\n1 file(s) updated.\n");
    EXPECT_NE(ExiftoolTag(a, "ModifyDate"), "2010:10:20   :  :");
    EXPECT_EQ(ExiftoolTag(a, "DateTimeOriginal"), "2010:10:20   :  :");
    EXPECT_FALSE(fs::exists(dir / "a.jpg.1"));

    r = Stamp({"--date", "2010-10-20", "--datetime", "--backup", "--digitized", b.string()}, fromFile);
    EXPECT_EQ(r.code, kStampAllUpdated);
    EXPECT_EQ(ExiftoolTag(b, "ModifyDate"), "2010:10:20   :  :");
    EXPECT_EQ(ExiftoolTag(b, "CreateDate"), "2010:10:20   :  :");
    EXPECT_TRUE(fs::exists(dir / "b.JPEG.1"));

    Options nothing;
    nothing.update_datetime = nothing.update_datetime_original = false;
    r = Stamp({"--date", "2010-10-20", a.string()}, nothing);
    EXPECT_EQ(r.code, kStampSomeFailed);
    EXPECT_NE(r.out.find("Error: Nothing to do - no fields specified for update! Right-click to set options.."),
              std::string::npos);
}

TEST(TheStampCommand, runsWithoutADisplayAndReadsTheSettingsFile) {
    TempDir dir;
    const fs::path photo = dir / "p.jpg";
    fs::copy_file(CorpusDir() / "fujifilm-dx10.jpg", photo);
    fs::create_directories(dir / "config" / "veltrin");
    WriteText(dir / "config" / "veltrin" / "veltrin.ini", "[config]\nbackup=false\n");

    const Outcome r = Spawn({VELTRIN_BINARY, "stamp", "--date", "1999-12-31", photo.string()},
                        {"XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + dir.path().string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, photo.string() + ": updated\n1 file(s) updated.\n");
    EXPECT_FALSE(fs::exists(dir / "p.jpg.1"));
    EXPECT_EQ(ExiftoolTag(photo, "DateTimeOriginal"), "1999:12:31   :  :");
    // The command line never writes the settings file.
    EXPECT_EQ(testing::ReadText(dir / "config" / "veltrin" / "veltrin.ini"), "[config]\nbackup=false\n");
}

}  // namespace
}  // namespace veltrin
