// exiftool's reading of a photo before and after one of its metadata segments was
// replaced: only the expected tags changed, and no new warning appeared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "exif/metadata_dates.h"
#include "exif/jpeg_fixture.h"
#include "support/exiftool.h"
#include "support/temp_dir.h"

namespace veltrin {

inline void PrintTo(const MetadataDay& d, std::ostream* os) { *os << d.year << "-" << d.month << "-" << d.day; }
inline void PrintTo(const MetadataClock& c, std::ostream* os) { *os << c.hour << ":" << c.minute << ":" << c.second; }

}  // namespace veltrin

namespace veltrin::testing {

// Writes both photos and compares what exiftool reads: every tag of `changed` has
// the value given there afterwards (and had another one before), every other tag
// is as it was (but those whose keys start with one of `derived`), and no warning is
// new (but those that start with one of `expectedWarnings`).
inline void ExpectOnlyChanges(const TempDir& dir, const Bytes& before, const Bytes& after,
                              const std::map<std::string, std::string>& changed,
                              const std::set<std::string>& derived = {},
                              const std::set<std::string>& expectedWarnings = {}) {
    const auto startsWithOneOf = [](const std::string& text, const std::set<std::string>& starts) {
        return std::any_of(starts.begin(), starts.end(), [&](const std::string& s) { return text.starts_with(s); });
    };
    WriteBytes(dir / "before.jpg", before);
    WriteBytes(dir / "after.jpg", after);
    const ExifToolReading old = ReadWithExifTool(dir / "before.jpg");
    const ExifToolReading now = ReadWithExifTool(dir / "after.jpg");
    std::set<std::string> keys;
    for (const auto& [key, value] : old.tags) keys.insert(key);
    for (const auto& [key, value] : now.tags) keys.insert(key);
    for (const std::string& key : keys) {
        const auto was = old.tags.find(key), is = now.tags.find(key);
        const std::string wasText = was == old.tags.end() ? "(missing)" : was->second;
        const std::string isText = is == now.tags.end() ? "(missing)" : is->second;
        if (const auto expected = changed.find(key); expected != changed.end()) {
            EXPECT_EQ(isText, expected->second) << key;
            EXPECT_NE(wasText, expected->second) << key << " did not change";
        } else if (!startsWithOneOf(key, derived)) {
            EXPECT_EQ(isText, wasText) << key;
        }
    }
    for (const auto& [key, value] : changed) EXPECT_TRUE(keys.contains(key)) << key << " is not read at all";
    for (const std::string& w : now.warnings) {
        EXPECT_TRUE(old.warnings.contains(w) || startsWithOneOf(w, expectedWarnings)) << "new warning: " << w;
    }
}

// The requests the tests make: the drop day, 15 March 2007, with each kind of time.
inline MetadataDate Day(MetadataDate::Time time = MetadataDate::Time::DateOnly) {
    MetadataDate d;
    d.year = 2007;
    d.month = 3;
    d.day = 15;
    d.time = time;
    return d;
}

inline MetadataDate At(int hour, int minute, int second) {
    MetadataDate d = Day(MetadataDate::Time::Exact);
    d.hour = hour;
    d.minute = minute;
    d.second = second;
    return d;
}

inline MetadataDate KeepOwn(std::optional<std::array<int, 3>> fallback = std::nullopt) {
    MetadataDate d = Day(MetadataDate::Time::KeepOwn);
    d.fallback = fallback;
    return d;
}

inline MetadataDates All(const MetadataDate& d) { return {d, d, d}; }

}  // namespace veltrin::testing
