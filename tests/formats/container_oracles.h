// The tools that judge a stamped PNG or WebP file: exiftool reads every date back and
// finds no new warning, the picture decodes to the same pixels, exiv2 reads the Exif
// dates, the container's own checker finds nothing wrong. A tool that is missing skips
// the test, unless VELTRIN_ORACLES_REQUIRED is set (then it fails).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "filesafety/folder_sync_list.h"
#include "filesafety/stamp_pipeline.h"
#include "filesafety/undo_journal.h"
#include "support/exiftool.h"
#include "support/format_samples.h"
#include "support/process.h"
#include "support/stamp_one.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace veltrin::testing {

// The tool's run; nothing when it is not installed (the caller skips).
inline std::optional<ProcessResult> RunTool(const std::vector<std::string>& argv) {
    try {
        return Spawn(argv);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// Skips the test (or fails it, where oracles are required) when the tool is missing.
#define VELTRIN_TOOL_OR_SKIP(result, argv)                                                   \
    const std::optional<::veltrin::testing::ProcessResult> result = ::veltrin::testing::RunTool(argv); \
    if (!result) {                                                                           \
        if (::veltrin::testing::OraclesRequired()) FAIL() << (argv)[0] << " is not installed"; \
        GTEST_SKIP() << (argv)[0] << " is not installed";                                    \
    }

// exiftool's reading of the dates and warnings: "group:name" (a repeated one
// "group:name#2") to value, and the warnings of -validate.
using DateReading = ExifToolReading;

inline DateReading ReadDates(const std::filesystem::path& file) { return ReadWithExifTool(file, "-time:all"); }

// Every tag of `expected` reads as given afterwards ("(missing)" for none), every
// other date as before but those starting with one of `added` (the zone fields a
// stamp adds), and no warning is new.
inline void ExpectDates(const DateReading& before, const DateReading& after,
                        const std::map<std::string, std::string>& expected, const std::set<std::string>& added) {
    std::set<std::string> keys;
    for (const auto& [key, value] : before.tags) keys.insert(key);
    for (const auto& [key, value] : after.tags) keys.insert(key);
    for (const auto& [key, value] : expected) keys.insert(key);
    const auto text = [](const DateReading& r, const std::string& key) {
        const auto found = r.tags.find(key);
        return found == r.tags.end() ? std::string("(missing)") : found->second;
    };
    for (const std::string& key : keys) {
        if (const auto wanted = expected.find(key); wanted != expected.end()) {
            EXPECT_EQ(text(after, key), wanted->second) << key;
        } else if (!std::any_of(added.begin(), added.end(), [&](const std::string& a) { return key.starts_with(a); })) {
            EXPECT_EQ(text(after, key), text(before, key)) << key << " changed";
        }
    }
    for (const std::string& warning : after.warnings) {
        EXPECT_TRUE(before.warnings.contains(warning)) << "new warning: " << warning;
    }
}

// The picture's pixels as the decoder gives them: the same bytes before and after.
inline std::optional<std::string> Pixels(const std::filesystem::path& file) {
    const bool webp = file.extension() == ".webp";
    const std::vector<std::string> argv = webp ? std::vector<std::string>{"dwebp", file.string(), "-pam", "-o", "-"}
                                               : std::vector<std::string>{"convert", file.string(), "rgba:-"};
    const std::optional<ProcessResult> r = RunTool(argv);
    if (!r) return std::nullopt;
    if (r->status != 0 || r->out.empty()) return "(" + argv[0] + " failed: " + r->err + ")";
    return r->out;
}

// The value exiv2 reads for one key ("Exif.Photo.DateTimeOriginal"); "(missing)".
inline std::optional<std::string> Exiv2Value(const std::filesystem::path& file, const std::string& key) {
    const std::optional<ProcessResult> r = RunTool({"exiv2", "-q", "-K", key, "-Pv", "pr", file.string()});
    if (!r) return std::nullopt;
    std::string value = r->out;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value.empty() ? "(missing)" : value;
}

// The tags a stamp adds beside a time of day: the zone fields, and what exiftool
// composes of them.
inline const std::set<std::string> kZoneTags = {"ExifIFD:OffsetTime", "Composite:SubSec"};

// A case named after its sample ("png-plain.png": png_plain_png).
template <class Case>
std::string SampleTestName(const ::testing::TestParamInfo<Case>& tested) {
    std::string name = tested.param.sample;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// Options that write every date field, create DateTimeOriginal, follow the copies and
// keep a backup.
inline StampOptions AllFields() {
    StampOptions options;
    options.update_datetime = true;
    options.update_datetime_original = true;
    options.insert_datetime_original = true;
    options.update_datetime_digitized = true;
    options.update_xmp_iptc = true;
    options.update_file_timestamp = true;
    options.backup = true;
    return options;
}

// 15 March 2007, 12:34:56, one hour east of UTC whatever the machine's zone.
inline StampDate DropDay() { return StampDate{2007, 3, 15, TimeChoice::Exact, 12, 34, 56, 60}; }

// One photo stamped as a batch of its own with the undo journal of `dir`, so that the
// batch can be undone as the window undoes it.
struct JournaledStamp {
    explicit JournaledStamp(const TempDir& dir) : journal(dir / "cache" / "veltrin") {}

    StampResult Stamp(const std::filesystem::path& photo) {
        journal.BeginBatch();
        const StampResult result = StampOne(photo, DropDay(), AllFields(), SaveContext{&folders, &journal});
        folders.SyncAll();
        journal.EndBatch();
        return result;
    }

    UndoJournal journal;
    FolderSyncList folders;
};

// A damaged file, refused by the pipeline and left as it was, with no backup made.
inline void ExpectRefused(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes,
                          SaveError error = SaveError::InvalidExif) {
    SCOPED_TRACE(name);
    const std::filesystem::path photo = dir / name;
    WriteBytes(photo, bytes);
    const StampResult result = StampOne(photo, DropDay(), AllFields());
    EXPECT_FALSE(result.updated);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->code, error) << result.failure->Text();
    EXPECT_EQ(ReadBytes(photo), bytes);
    EXPECT_FALSE(std::filesystem::exists(photo.native() + ".1"));
}

}  // namespace veltrin::testing
