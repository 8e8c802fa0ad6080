// The TIFF engine's own rules: where what grows goes, which times and zones the fields
// get, and damaged files refused as they stand.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "exif/byte_reader.h"
#include "exif/exif_layout.h"
#include "formats/tiff/tiff_file.h"
#include "support/stamp_one.h"
#include "support/temp_dir.h"
#include "tiff_oracles.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

// Gives a copy in memory, so tests can change the bytes without touching the sample on disk.
std::vector<std::uint8_t> Sample(const char* name) { return testing::ReadBytes(testing::FormatSample(name)); }

// `retain` decides whether a field keeps its own time and zone where the stamp allows it; `insert`
// whether a missing DateTimeOriginal is added. Noon is switched on for stamps of unknown time.
StampOptions Options(bool retain, bool insert = true) {
    StampOptions options;
    options.update_datetime = true;
    options.update_datetime_original = true;
    options.insert_datetime_original = insert;
    options.update_datetime_digitized = true;
    options.update_xmp_iptc = true;
    options.retain_time = retain;
    options.noon_for_unknown_time = true;
    options.backup = false;
    return options;
}

// Cuts the value at its first zero byte, so a 20-byte date gives 19 characters; a value without a
// zero, such as the version "0232", is taken whole. A missing tag gives "(none)", which shows up
// readably in a failed comparison.
std::string ValueText(const TiffFile& file, std::uint32_t tag) {
    const std::optional<TiffFile::Field> f = file.FieldOf(tag);
    if (!f) return "(none)";
    const auto bytes = std::span(file.Bytes()).subspan(f->value, f->size);
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

TEST(TiffFileUpdate, writesInPlaceWhatKeepsItsLengthAndAddsBehindTheEndWhatGrows) {
    // DateTime alone: its 20 bytes change where they stand; the new Exif IFD and the
    // copy of IFD0 that points to it go behind the end, and the header leads there.
    const std::vector<std::uint8_t> before = Sample("tiff-be-strips-no-exif-ifd.tif");
    TiffFile file(before, Options(false));
    // Located before the update, since its position and size mark the bytes that may change.
    const TiffFile::Field dateTime = *file.FieldOf(TiffFile::kDateTime);
    // The sample must lack this field, or nothing would have to grow.
    ASSERT_FALSE(file.FieldOf(TiffFile::kDateTimeOriginal));
    // The last number is the zone in minutes east of UTC: 60 becomes "+01:00".
    ASSERT_EQ(file.UpdateDates(StampDate{2007, 3, 15, TimeChoice::Exact, 10, 20, 30, 60}),
              DatedFile::DateUpdate::DatesWritten);

    const std::vector<std::uint8_t>& after = file.Bytes();
    // Also guards the loop below, which indexes `after` up to the old size.
    ASSERT_GT(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Bytes 4 to 7 of a TIFF header hold the offset of IFD0, which has to change when IFD0 is
        // copied.
        const bool header = i >= 4 && i < 8;
        const bool date = i >= dateTime.value && i < dateTime.value + dateTime.size;
        if (!header && !date) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i << " moved or changed";
        }
    }
    EXPECT_GE(ByteReader(after, file.BigEndian()).u32(4), before.size()) << "IFD0's copy is behind the old end";

    // Parses the result afresh, so the checks see what the bytes say and not what `file`
    // remembers.
    const TiffFile again(after, Options(false));
    EXPECT_EQ(ValueText(again, TiffFile::kDateTime), "2007:03:15 10:20:30");
    EXPECT_EQ(ValueText(again, TiffFile::kDateTimeOriginal), "2007:03:15 10:20:30");
    EXPECT_EQ(ValueText(again, TiffFile::kOffsetTime), "+01:00");
    EXPECT_EQ(ValueText(again, TiffFile::kOffsetTimeOriginal), "+01:00");
    EXPECT_EQ(ValueText(again, kExifVersionTag), "0232");
}

TEST(TiffFileUpdate, givesEachFieldTheTimeAndZoneTheSwitchesChoose) {
    // The sample: DateTime and DateTimeOriginal at 07:08:09, the latter zoned +02:00;
    // DateTimeDigitized at 07:08:10 without a zone.
    struct Case {
        const char* name;
        TimeChoice time;
        bool retain;
        const char* dateTime;
        const char* original;
        const char* originalZone;
        const char* digitized;
        const char* digitizedZone;
    };
    // With FromFile the original keeps its +02:00, while the digitized date has no zone and gets
    // the stamp's 60 minutes. With Unknown noon replaces the time despite `retain`, and the old
    // +02:00 goes with it.
    const Case cases[] = {
        {"exact", TimeChoice::Exact, false, "2007:03:15 10:20:30", "2007:03:15 10:20:30", "+01:00",
         "2007:03:15 10:20:30", "+01:00"},
        {"own times, own zone kept", TimeChoice::FromFile, true, "2007:03:15 07:08:09", "2007:03:15 07:08:09", "+02:00",
         "2007:03:15 07:08:10", "+01:00"},
        {"unknown time: noon, zoned", TimeChoice::Unknown, true, "2007:03:15 12:00:00", "2007:03:15 12:00:00", "+01:00",
         "2007:03:15 12:00:00", "+01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFile file(Sample("tiff-le-strips-exif.tif"), Options(c.retain));
        // Every case is handed 10:20:30, so a clock that leaks into the FromFile or Unknown case
        // shows up as a wrong time.
        file.UpdateDates(StampDate{2007, 3, 15, c.time, 10, 20, 30, 60});
        const TiffFile again(file.Bytes(), Options(c.retain));
        EXPECT_EQ(ValueText(again, TiffFile::kDateTime), c.dateTime);
        EXPECT_EQ(ValueText(again, TiffFile::kDateTimeOriginal), c.original);
        EXPECT_EQ(ValueText(again, TiffFile::kOffsetTimeOriginal), c.originalZone);
        EXPECT_EQ(ValueText(again, TiffFile::kDateTimeDigitized), c.digitized);
        EXPECT_EQ(ValueText(again, TiffFile::kOffsetTimeDigitized), c.digitizedZone);
        ASSERT_TRUE(file.FileTime());
        // Characters 11 and 12 are the hour: "2007:03:15 07:08:09" gives 7. The file time is thus
        // held to DateTime's expected hour.
        EXPECT_EQ(file.FileTime()->hour, std::stoi(std::string(c.dateTime).substr(11, 2)));
    }
}

TEST(TiffFileRead, readsTheDaysOfEveryFieldAndCopy) {
    const TiffFile file(Sample("tiff-be-tiles-iptc.tif"), Options(false));
    EXPECT_EQ(file.DayOf(DateKind::Taken), (MetadataDay{2014, 8, 9}));
    EXPECT_EQ(file.OwnTime(DateKind::Taken), (MetadataClock{10, 11, 12}));
    // DateTime is absent here, so the day taken cannot have come from it.
    EXPECT_FALSE(file.DayOf(DateKind::Modified));
    std::vector<std::string> names;
    for (const MetadataDateField& f : file.DateFields()) {
        names.push_back(f.name);
        EXPECT_EQ(f.day, (MetadataDay{2014, 8, 9})) << f.name;
    }
    // Compares the order as well as the names: the Exif field first, then XMP, then IPTC.
    EXPECT_EQ(names, (std::vector<std::string>{"DateTimeOriginal", "XMP photoshop:DateCreated", "IPTC DateCreated",
                                               "IPTC DigitalCreationDate"}));
    EXPECT_EQ(file.DateTakenFromCopies(), (MetadataDay{2014, 8, 9}));
}

// A little-endian TIFF of one 1x1 grey strip whose IFD0 holds DateTime and `fillers`
// entries more (a private tag, one SHORT each).
std::vector<std::uint8_t> TiffWithEntries(std::uint32_t fillers) {
    // Seven is the number of fixed entries written below; it must change with them, or the table
    // and its count disagree.
    const std::uint32_t count = 7 + fillers;
    // The 8-byte header is followed by a 2-byte count, 12 bytes per entry and the 4-byte offset of
    // the next IFD. With 65 535 entries, `values` is 8 + 2 + 786 420 + 4 = 786 434.
    const std::size_t ifd = 8, values = ifd + 2 + 12 * count + 4;
    // Room for the 20-byte date, one pixel and a padding byte. The zero fill leaves the next-IFD
    // offset at 0, which ends the chain.
    std::vector<std::uint8_t> bytes(values + 20 + 2);
    ByteWriter put(bytes, false);
    bytes[0] = bytes[1] = 'I';
    put.u16(2, 42);
    put.u32(4, ifd);
    put.u16(ifd, count);
    std::size_t at = ifd + 2;
    // Appends one entry and moves on by 12 bytes. Writing a SHORT as a 32-bit number works because
    // the file is little-endian: the value lands in the first two bytes of the field. Calls must
    // come in ascending tag order, as TIFF asks.
    const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t n, std::uint32_t value) {
        put.u16(at, tag);
        put.u16(at + 2, type);
        put.u32(at + 4, n);
        put.u32(at + 8, value);
        at += 12;
    };
    entry(256, 3, 1, 1);    // ImageWidth
    entry(257, 3, 1, 1);    // ImageLength
    entry(258, 3, 1, 8);    // BitsPerSample
    entry(262, 3, 1, 1);    // PhotometricInterpretation: black is zero
    entry(273, 4, 1, static_cast<std::uint32_t>(values + 20));  // StripOffsets
    entry(279, 4, 1, 1);    // StripByteCounts
    // Twenty bytes do not fit the entry's 4-byte value field, so it holds their offset.
    entry(0x0132, 2, 20, static_cast<std::uint32_t>(values));
    for (std::uint32_t i = 0; i < fillers; ++i) entry(0xC000, 3, 1, 0);
    // Copies the 19 characters and the literal's terminating zero.
    std::memcpy(bytes.data() + values, "2001:02:03 04:05:06", 20);
    bytes[values + 20] = 0x80;
    return bytes;
}

TEST(TiffFileUpdate, handlesTheLargestDirectoryAndRefusesToOutgrowIt) {
    // 65 535 entries: DateTime is written where it stands; an Exif pointer cannot join them.
    const std::vector<std::uint8_t> largest = TiffWithEntries(0xFFFF - 7);
    // The seven fixed entries and 65 528 fillers make 65 535, the most a 16-bit count can hold.
    TiffFile inPlace(largest, Options(false, /*insert=*/false));
    EXPECT_EQ(inPlace.UpdateDates(StampDate{2007, 3, 15, TimeChoice::Exact, 10, 20, 30, 60}),
              DatedFile::DateUpdate::DatesWritten);
    // No entry could be added for the zone, so the update succeeds without one and the size stays.
    EXPECT_EQ(inPlace.Bytes().size(), largest.size()) << "the zone gave way";
    EXPECT_EQ(ValueText(TiffFile(inPlace.Bytes(), Options(false)), TiffFile::kDateTime), "2007:03:15 10:20:30");

    TiffFile full(largest, Options(false, /*insert=*/true));
    try {
        // A new DateTimeOriginal needs an Exif IFD and a pointer to it in IFD0, which would be
        // entry 65 536.
        full.UpdateDates(StampDate{2007, 3, 15});
        ADD_FAILURE() << "a DateTimeOriginal was inserted into a full directory";
    } catch (const FormatFailure& refused) {
        EXPECT_EQ(refused.error, FormatError::DamagedMetadata);
    }
    // The object's own bytes must be untouched after the throw, not just the file's.
    EXPECT_EQ(full.Bytes(), largest) << "refused as it was";
}

// A change made to a sample's bytes: IFD0's position, its entry count and where an
// entry with a tag lies are the sample's own.
struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    SaveError error;
};

// Reads little-endian, so it suits the "II" sample used below and no big-endian one.
std::size_t Ifd0(const std::vector<std::uint8_t>& b) { return ByteReader(b, false).u32(4); }

// Returns where the 12-byte entry starts in IFD0; adding 8 gives its value or offset field.
std::size_t EntryOf(const std::vector<std::uint8_t>& b, std::uint32_t tag) {
    const ByteReader in(b, false);
    const std::size_t ifd = Ifd0(b);
    for (std::size_t i = 0; i < in.u16(ifd); ++i) {
        if (in.u16(ifd + 2 + 12 * i) == tag) return ifd + 2 + 12 * i;
    }
    // Stops the test if the sample lacks the tag, instead of damaging some other byte.
    throw std::runtime_error("no such entry");
}

TEST(TiffFileRefusal, leavesDamagedFilesByteForByte) {
    const auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::size_t v) {
        ByteWriter(b, false).u32(at, static_cast<std::uint32_t>(v));
    };
    // Each change breaks one thing. The loop writes IFD0's own offset into the next-IFD field,
    // which follows the count and its 12-byte entries; the moved values overwrite the offset field
    // at entry + 8; BigTIFF turns the header's 42 into 43 and is refused as Unsupported, not as
    // damaged.
    const Damage damages[] = {
        {"IFD loop", [&](auto& b) { put32(b, Ifd0(b) + 2 + 12 * ByteReader(b, false).u16(Ifd0(b)), Ifd0(b)); },
         SaveError::InvalidExif},
        {"IFD0 past the end", [&](auto& b) { put32(b, 4, static_cast<std::uint32_t>(b.size() + 10)); },
         SaveError::InvalidExif},
        {"entry's value past the end", [&](auto& b) { put32(b, EntryOf(b, 0x0132) + 8, static_cast<std::uint32_t>(b.size())); },
         SaveError::InvalidExif},
        {"65 535 entries claimed", [&](auto& b) { ByteWriter(b, false).u16(Ifd0(b), 0xFFFF); }, SaveError::InvalidExif},
        {"date laid over IFD0", [&](auto& b) { put32(b, EntryOf(b, 0x0132) + 8, static_cast<std::uint32_t>(Ifd0(b))); },
         SaveError::InvalidExif},
        {"Exif IFD inside IFD0", [&](auto& b) { put32(b, EntryOf(b, 0x8769) + 8, static_cast<std::uint32_t>(Ifd0(b) + 12)); },
         SaveError::InvalidExif},
        {"BigTIFF", [](auto& b) { b[2] = 43; }, SaveError::Unsupported},
    };
    testing::TempDir dir;
    const fs::path photo = dir / "damaged.tif";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // A fresh copy each round, so damages do not add up and each refusal has a single cause.
        std::vector<std::uint8_t> bytes = Sample("tiff-le-strips-exif.tif");
        d.apply(bytes);
        testing::WriteBytes(photo, bytes);
        const StampResult result = testing::StampOne(photo, StampDate{2007, 3, 15}, Options(false));
        EXPECT_FALSE(result.updated);
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->code, d.error);
        // Compared with the damaged bytes, not the sample: the file must be neither stamped nor
        // repaired.
        EXPECT_EQ(testing::ReadBytes(photo), bytes);
    }
}

}  // namespace
}  // namespace veltrin
