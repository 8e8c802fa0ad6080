// Real camera files, read back by exiftool after the engine stamped copies of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"
#include "jpeg_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr const char* kNewDate = "2007:10:23   :  :";  // as exiftool prints it, trailing blanks dropped

// Runs exiftool with the arguments as given (no shell) and returns its standard output.
std::string ExifTool(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> all = {"exiftool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "exiftool", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (rc != 0) throw std::runtime_error("exiftool cannot be run (libimage-exiftool-perl must be installed)");
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error("exiftool failed");
    return text;
}

struct Tag {
    std::string group, name, value;
    std::string Line() const { return "[" + group + "] " + name + " = " + value; }
};

// `exiftool -a -G1 -s` of one file, as tags.
std::vector<Tag> ReadTags(const fs::path& file, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"-a", "-G1", "-s"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(file.string());
    std::vector<Tag> tags;
    std::istringstream in(ExifTool(args));
    for (std::string line; std::getline(in, line);) {
        const auto close = line.find(']');
        const auto colon = line.find(": ", close);
        if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
        Tag t{line.substr(1, close - 1), line.substr(close + 1, colon - close - 1), line.substr(colon + 2)};
        t.name.erase(std::remove(t.name.begin(), t.name.end(), ' '), t.name.end());
        while (!t.value.empty() && t.value.back() == ' ') t.value.pop_back();
        tags.push_back(t);
    }
    return tags;
}

std::optional<std::string> ValueOf(const std::vector<Tag>& tags, const std::string& group, const std::string& name) {
    for (const Tag& t : tags) {
        if (t.group == group && t.name == name) return t.value;
    }
    return std::nullopt;
}

bool IsDateField(const Tag& t) {
    return (t.group == "IFD0" && t.name == "ModifyDate") || (t.group == "ExifIFD" && t.name == "DateTimeOriginal");
}

// Everything but the file system's view, the values exiftool derives, and the written dates.
std::vector<std::string> Comparable(const std::vector<Tag>& tags, const std::function<bool(const Tag&)>& skip) {
    std::vector<std::string> lines;
    for (const Tag& t : tags) {
        if (t.group == "System" || t.group == "File" || t.group == "Composite" || t.name == "ExifToolVersion") continue;
        if (IsDateField(t) || skip(t)) continue;
        lines.push_back(t.Line());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The bytes from the first start-of-scan marker to the end.
Bytes ScanOf(const Bytes& jpeg) {
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        while (pos < jpeg.size() && jpeg[pos] == 0xFF) ++pos;
        if (pos >= jpeg.size() || jpeg[pos] == 0xDA) break;
        pos += 1 + testing::Get16(jpeg, pos + 1, true);
    }
    return pos < jpeg.size() ? Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(pos - 1), jpeg.end()) : Bytes{};
}

// A copy of the JPEG without any APPn segment.
Bytes WithoutMetadata(const Bytes& jpeg) {
    Bytes out = {0xFF, 0xD8};
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const std::size_t end = pos + 2 + testing::Get16(jpeg, pos + 2, true);
        if (jpeg[pos + 1] < 0xE0 || jpeg[pos + 1] > 0xEF) out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end());
    return out;
}

// The environment names the corpus under CTest; the build's setting serves when the
// test list is read without it, so every file becomes a test of its own.
fs::path Corpus() { return testing::CorpusDir(); }

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Corpus(), ec)) {
        if (e.path().extension() == ".jpg") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Outcome {
    int error = 0;   // message number of a rejection
    bool cut = false;  // the load cut out a JFIF segment
    bool hadExif = false;
};

Outcome Stamp(const fs::path& photo, const Options& options) {
    Outcome o;
    try {
        const auto before = fs::file_size(photo);
        JpegExifFile f(photo, options);
        o.cut = static_cast<std::uintmax_t>(f.size) < before;
        o.hadExif = f.tagIndex.contains(JpegExifFile::kExifSegment);
        f.year = 2007;
        f.month = 10;
        f.day = 23;
        if (!f.UpdateDates()) throw JpegExifFile::Error{-1};
        f.Save();
    } catch (const JpegExifFile::Error& e) {
        o.error = e.messageId;
    }
    return o;
}

// Stamps a copy and holds it against what exiftool read before: the dates are new,
// every other tag and the compressed image are as they were.
void CheckStamped(const fs::path& photo, const Options& options, bool expectOriginal) {
    const Bytes before = testing::ReadBytes(photo);
    const std::vector<Tag> tagsBefore = ReadTags(photo);
    TheErrorReport().Take();
    const Outcome o = Stamp(photo, options);
    const std::string report = TheErrorReport().Take();
    if (o.error != 0) {
        // A rejection names its reason and leaves the file as it was.
        EXPECT_TRUE(o.error == 134 || o.error == 135) << o.error;
        EXPECT_EQ(report, MessageText(o.error));
        EXPECT_EQ(testing::ReadBytes(photo), before);
        return;
    }
    EXPECT_EQ(report, "");
    const Bytes after = testing::ReadBytes(photo);
    EXPECT_EQ(ScanOf(after), ScanOf(before));
    EXPECT_FALSE(ScanOf(after).empty());

    const std::vector<Tag> tagsAfter = ReadTags(photo);
    if (!o.hadExif || ValueOf(tagsBefore, "IFD0", "ModifyDate")) {
        EXPECT_EQ(ValueOf(tagsAfter, "IFD0", "ModifyDate"), kNewDate);
    }
    if (!o.hadExif || expectOriginal || ValueOf(tagsBefore, "ExifIFD", "DateTimeOriginal")) {
        EXPECT_EQ(ValueOf(tagsAfter, "ExifIFD", "DateTimeOriginal"), kNewDate);
    }
    // A new segment brings its two thumbnail fields; a cut JFIF segment takes its tags along.
    const auto beforeLines = Comparable(tagsBefore, [&](const Tag& t) { return o.cut && t.group == "JFIF"; });
    const auto afterLines = Comparable(tagsAfter, [&](const Tag& t) {
        return !o.hadExif && t.group == "ExifIFD" && (t.name == "OtherImageStart" || t.name == "OtherImageLength");
    });
    EXPECT_EQ(afterLines, beforeLines);
}

class ACorpusFile : public ::testing::TestWithParam<fs::path> {
protected:
    testing::TempDir dir;
    fs::path Copy() {
        const fs::path copy = dir / GetParam().filename().string();
        fs::copy_file(GetParam(), copy);
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
        return copy;
    }
};

TEST_P(ACorpusFile, isStampedWithTheDefaultOptionsAndReadsBackUnchangedOtherwise) {
    CheckStamped(Copy(), Options{}, false);
}

TEST_P(ACorpusFile, getsDateTimeOriginalWhenItLacksOneAndInsertionIsOn) {
    const fs::path photo = Copy();
    Options options;
    options.insert_datetime_original = true;
    const bool lacks = !ValueOf(ReadTags(photo), "ExifIFD", "DateTimeOriginal");
    if (!lacks) GTEST_SKIP() << "has DateTimeOriginal";
    CheckStamped(photo, options, true);
}

TEST_P(ACorpusFile, getsANewExifSegmentAsJfifOnlyAndWithoutMetadata) {
    const Bytes bare = WithoutMetadata(testing::ReadBytes(GetParam()));
    Bytes jfif = {0xFF, 0xD8};
    const Bytes app0 = testing::JfifSegment();
    jfif.insert(jfif.end(), app0.begin(), app0.end());
    jfif.insert(jfif.end(), bare.begin() + 2, bare.end());
    for (const auto& [name, bytes] : {std::pair{"bare.jpg", bare}, std::pair{"jfif.jpg", jfif}}) {
        SCOPED_TRACE(name);
        const fs::path photo = dir / name;
        testing::WriteBytes(photo, bytes);
        ASSERT_EQ(Stamp(photo, Options{}).error, 0);
        const Bytes after = testing::ReadBytes(photo);
        EXPECT_EQ(after.size(), bare.size() + 130);
        EXPECT_EQ(ScanOf(after), ScanOf(bare));
        const std::vector<Tag> tags = ReadTags(photo);
        EXPECT_EQ(ValueOf(tags, "IFD0", "ModifyDate"), kNewDate);
        EXPECT_EQ(ValueOf(tags, "ExifIFD", "DateTimeOriginal"), kNewDate);
        EXPECT_FALSE(ValueOf(tags, "ExifTool", "Warning")) << *ValueOf(tags, "ExifTool", "Warning");
        EXPECT_FALSE(ValueOf(tags, "ExifTool", "Error"));
    }
}

TEST_P(ACorpusFile, keepsItsThumbnailAndDirectoriesWhenDateTimeOriginalIsInserted) {
    // exiftool itself makes the variant without DateTimeOriginal.
    const fs::path photo = dir / "stripped.jpg";
    ExifTool({"-q", "-q", "-DateTimeOriginal=", "-o", photo.string(), GetParam().string()});
    ASSERT_TRUE(fs::exists(photo));
    const std::vector<std::string> noMakerNotes = {"--MakerNotes:all"};
    const std::vector<Tag> before = ReadTags(photo, noMakerNotes);
    if (std::none_of(before.begin(), before.end(), [](const Tag& t) { return t.group == "ExifIFD"; })) {
        GTEST_SKIP() << "no Exif IFD";
    }
    const std::string thumbnail = ExifTool({"-b", "-ThumbnailImage", photo.string()});

    Options options;
    options.insert_datetime_original = true;
    ASSERT_EQ(Stamp(photo, options).error, 0);
    const std::vector<Tag> after = ReadTags(photo, noMakerNotes);
    EXPECT_EQ(ValueOf(after, "ExifIFD", "DateTimeOriginal"), kNewDate);
    EXPECT_EQ(ExifTool({"-b", "-ThumbnailImage", photo.string()}), thumbnail);
    // Maker notes that count their offsets from the TIFF header move with the
    // insertion; exiftool notices and says so in minor warnings.
    const auto movedOnly = [](const Tag& t) {
        return (t.group == "IFD1" && t.name == "ThumbnailOffset") ||
               (t.group == "ExifTool" && t.value.starts_with("[minor]") &&
                (t.value.find("aker") != std::string::npos || t.value.find("MakerNotes") != std::string::npos));
    };
    EXPECT_EQ(Comparable(after, movedOnly), Comparable(before, movedOnly));
    for (const Tag& t : after) EXPECT_NE(t.name, "Error") << t.value;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ACorpusFile, ::testing::ValuesIn(CorpusFiles()), [](const auto& test) {
    std::string name = test.param.stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST(TheCorpus, isThere) { EXPECT_GE(CorpusFiles().size(), 10u) << Corpus(); }

}  // namespace
}  // namespace veltrin
