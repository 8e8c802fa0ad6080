// The walk over a JPEG's segments, which every reader of a file's segments shares:
// where it finds each marker, where it skips stray bytes, and where it stops. Then
// the readers on files with stray bytes, exiftool judging what a stamp made of them.
#include "formats/jpeg/jpeg_segments.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "formats/jpeg/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "exif/metadata_oracle.h"
#include "formats/jpeg/new_exif_segment.h"
#include "filesafety/photo_head.h"
#include "support/blank_time_options.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::Bytes;

Bytes Joined(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// FF <code>, a length counting itself, and `payloadSize` bytes of 0x11.
Bytes Segment(std::uint8_t code, std::size_t payloadSize) { return testing::Segment(code, Bytes(payloadSize, 0x11)); }

// The segment with another value in its length field.
Bytes WithLength(Bytes segment, std::uint16_t length) {
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length);
    return segment;
}

// What the walk meets from byte 2 on, as "E0@3" (a marker and its code's position),
// "SOS@n", then how it stops: "broken" or "cut" where a marker was sought, "skip:broken"
// or "skip:cut" where a segment was stepped over.
std::string Trace(const Bytes& file) {
    SegmentWalk walk(file, 2);
    std::string trace;
    for (;;) {
        const SegmentWalk::Step found = walk.FindMarker();
        if (!trace.empty()) trace += ' ';
        char code[16];
        switch (found) {
        case SegmentWalk::Step::StartOfScan:
            return trace + "SOS@" + std::to_string(walk.CodeAt());
        case SegmentWalk::Step::Broken:
            return trace + "broken";
        case SegmentWalk::Step::CutShort:
            return trace + "cut";
        case SegmentWalk::Step::Marker:
            std::snprintf(code, sizeof code, "%02X@%zu", walk.Code(), walk.CodeAt());
            trace += code;
            break;
        }
        switch (walk.SkipSegment()) {
        case SegmentWalk::Step::Broken:
            return trace + " skip:broken";
        case SegmentWalk::Step::CutShort:
            return trace + " skip:cut";
        default:
            break;
        }
    }
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kSos = {0xFF, 0xDA, 0x00, 0x02};
const Bytes kStray = {'a', 'b', 'c'};

TEST(ASegmentWalk, findsEachMarkerSkipsStrayBytesAndStopsAtDamage) {
    const struct {
        const char* name;
        Bytes file;
        std::string trace;
    } cases[] = {
        {"segments back to back", Joined({kSoi, Segment(0xE0, 4), Segment(0xE1, 2), kSos}), "E0@3 E1@11 SOS@17"},
        {"fill bytes, six FF in a row at most", Joined({kSoi, Bytes(5, 0xFF), Segment(0xE0, 4), kSos}),
         "E0@8 SOS@16"},
        {"a seventh FF in a row", Joined({kSoi, Bytes(6, 0xFF), Segment(0xE0, 4), kSos}), "broken"},
        {"stray bytes between segments", Joined({kSoi, Segment(0xE0, 4), kStray, Segment(0xE1, 2), kSos}),
         "E0@3 E1@14 SOS@20"},
        {"stray bytes right behind the start of image", Joined({kSoi, kStray, Segment(0xE1, 2), kSos}),
         "E1@6 SOS@12"},
        {"a length two short leaves the segment's last bytes stray",
         Joined({kSoi, WithLength(Segment(0xED, 20), 20), Segment(0xE1, 2), kSos}), "ED@3 E1@27 SOS@33"},
        {"a length one long swallows the next marker's FF: the code behind it is taken",
         Joined({kSoi, WithLength(Segment(0xED, 20), 23), Segment(0xE1, 2), Segment(0xE2, 2)}), "ED@3 E1@27 E2@33 cut"},
        {"a length one long whose next byte begins no segment: skipped to the next marker",
         Joined({kSoi, WithLength(Segment(0xED, 20), 23), Bytes{0xFF, 0x00, 0x12}, Segment(0xE2, 2)}),
         "ED@3 E2@30 cut"},
        {"a stuffed zero and restart markers among the stray bytes",
         Joined({kSoi, Segment(0xE0, 4), Bytes{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xFF, 0xD3, 0x56, 0xFF, 0x01},
                 Segment(0xE1, 2), kSos}),
         "E0@3 E1@21 SOS@27"},
        {"a seventh FF in a row among the stray bytes",
         Joined({kSoi, Segment(0xE0, 4), Bytes{0x12}, Bytes(7, 0xFF), Bytes{0x00}, Segment(0xE1, 2), kSos}),
         "E0@3 broken"},
        {"the start of scan behind stray bytes", Joined({kSoi, Segment(0xE0, 4), kStray, kSos}), "E0@3 SOS@14"},
        {"stray bytes up to the end", Joined({kSoi, Segment(0xE0, 4), kStray}), "E0@3 cut"},
        {"an FF at the very end", Joined({kSoi, Segment(0xE0, 4), Bytes{0xFF}}), "E0@3 cut"},
        {"as many stray bytes as a segment's length can leave",
         Joined({kSoi, Segment(0xE0, 4), Bytes(0xFFFF, 0x11), Segment(0xE1, 2), kSos}), "E0@3 E1@65546 SOS@65552"},
        {"one stray byte more", Joined({kSoi, Segment(0xE0, 4), Bytes(0x10000, 0x11), Segment(0xE1, 2), kSos}),
         "E0@3 broken"},
        {"a length below 2", Joined({kSoi, WithLength(Segment(0xE0, 4), 1), kSos}), "E0@3 skip:broken"},
        {"a segment running past the end", Joined({kSoi, WithLength(Segment(0xE0, 4), 9)}), "E0@3 skip:cut"},
        {"a length cut off", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, "E1@3 skip:cut"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trace(c.file), c.trace) << c.name;
}

TEST(ASegmentWalk, readsThePictureFactsOfAFrameHeaderBehindStrayBytes) {
    // SOF0: 1 byte precision, 2 bytes height, 2 bytes width, 1 byte components, ...
    const Bytes frame = testing::Segment(0xC0, Bytes{8, 0x01, 0x2C, 0x01, 0x90, 1, 1, 0x11, 0});
    const PictureFacts facts =
        ReadPictureFacts(testing::Jpeg({testing::JfifSegment(), kStray, WithLength(Segment(0xDB, 8), 6), frame}));
    EXPECT_EQ(facts.width, 400u);
    EXPECT_EQ(facts.height, 300u);
}

// The Exif segments of a file, counted by their identifier behind an APP1 marker.
int ExifSegments(const Bytes& file) {
    const Bytes marker = {0xFF, 0xE1};
    int count = 0;
    for (auto it = file.begin(); (it = std::search(it, file.end(), marker.begin(), marker.end())) != file.end(); ++it) {
        const auto at = static_cast<std::size_t>(it - file.begin());
        count += at + 8 <= file.size() && testing::Text(file, at + 4, 4) == "Exif";
    }
    return count;
}

TEST(ASegmentWalk, givesTheHeadReaderAnExifSegmentBehindStrayBytes) {
    testing::TempDir dir;
    Bytes bytes = testing::Jpeg({testing::JfifSegment(), kStray, testing::ExifSegment(testing::TypicalTiff(false))});
    const std::size_t head = bytes.size() - testing::ScanData().size() + 2;  // through FF DA
    bytes.insert(bytes.end() - 2, 1 << 20, 0x5A);
    testing::WriteBytes(dir / "a.jpg", bytes);
    const int fd = ::open((dir / "a.jpg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Result<std::vector<std::uint8_t>> read = ReadPhotoHead(fd);
    ::close(fd);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head)));
    const JpegExifFile image(std::move(*read), StampOptions{});
    EXPECT_EQ(testing::Text(image.Bytes(), *image.Tags().at(JpegExifFile::kDateTimeOriginal).value, 19),
              "2004:01:02 03:04:05");
}

// A photo whose segments hold stray bytes, stamped: the readers find the segments
// behind them, exiftool reads what it read before but the new dates, and the stray
// bytes stay where they were, behind the segment they followed.
struct StrayCase {
    const char* name;
    Bytes photo;
    Bytes kept;  // the stray bytes and the unchanged segment in front of them
    std::map<std::string, std::string> changed;
    std::set<std::string> added;  // a new Exif segment's tags: all new, whatever their values
    std::vector<FormatNote> notes;
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.name; }

const std::string kXmpDates = "exif:DateTimeOriginal='2004-01-02T03:04:05+02:00' xmp:CreateDate='2003-01-02T03:04:05'";
const std::vector<std::pair<std::uint8_t, std::string>> kIptc = {{55, "20040102"}, {60, "030405+0200"}};

// An APP13 segment whose length is 16 bytes short: its last 16 bytes are stray.
Bytes ShortIptcSegment() {
    const Bytes s = testing::IptcSegment(kIptc);
    return WithLength(s, static_cast<std::uint16_t>(s.size() - 2 - 16));
}

const std::map<std::string, std::string> kExifChanged = {{"IFD0:ModifyDate", "2007:03:15   :  :"},
                                                          {"ExifIFD:DateTimeOriginal", "2007:03:15   :  :"}};

std::map<std::string, std::string> With(std::map<std::string, std::string> base,
                                        const std::map<std::string, std::string>& more) {
    for (const auto& [key, value] : more) base[key] = value;
    return base;
}

class AStampOverStrayBytes : public ::testing::TestWithParam<StrayCase> {};

TEST_P(AStampOverStrayBytes, findsTheSegmentsBehindThemAndKeepsThem) {
    const StrayCase& c = GetParam();
    // The blank time writes in place: only the segments the walk finds change.
    JpegExifFile image(c.photo, testing::BlankTimeOptions());
    image.UpdateDates(StampDate{2007, 3, 15});
    const Bytes& after = image.Bytes();
    EXPECT_EQ(image.Notes(), c.notes);
    EXPECT_EQ(ExifSegments(after), 1);
    EXPECT_NE(std::search(after.begin(), after.end(), c.kept.begin(), c.kept.end()), after.end())
        << "the stray bytes and the segment they follow are kept as they were";
    testing::TempDir dir;
    // A date written with a blank time, as Exif allows it, is one exiftool warns of.
    std::set<std::string> derived = c.added;
    derived.insert("Composite:");
    testing::ExpectOnlyChanges(dir, c.photo, after, c.changed, derived, {"[minor] Invalid date/time format for EXIF:"});
}

const StrayCase kStrayCases[] = {
    {"XmpBehindAnIptcSegmentWhoseLengthIsShort",
     testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false)), ShortIptcSegment(),
                    testing::XmpSegmentWith(kXmpDates)}),
     ShortIptcSegment(), With(kExifChanged, {{"XMP-exif:DateTimeOriginal", "2007:03:15"}}), {},
     {FormatNote::IptcUnreadable}},
    {"ExifBehindStrayBytesIsTheOneWritten",
     testing::Jpeg({testing::JfifSegment(), kStray, testing::ExifSegment(testing::TypicalTiff(false)),
                    testing::XmpSegmentWith(kXmpDates)}),
     Joined({testing::JfifSegment(), kStray}), With(kExifChanged, {{"XMP-exif:DateTimeOriginal", "2007:03:15"}}),
     {}, {}},
    // exiftool names the segment that stray bytes follow: a new segment in front of
    // them would change its warning.
    {"ANewExifSegmentGoesBehindTheStrayBytes",
     testing::Jpeg({testing::JfifSegment(), kStray, Bytes{0xFF, 0xFF}, Segment(0xDB, 65)}),
     Joined({testing::JfifSegment(), kStray, Bytes{0xFF, 0xFF}}), {}, {"IFD0:", "ExifIFD:", "File:ExifByteOrder"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AStampOverStrayBytes, ::testing::ValuesIn(kStrayCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace veltrin
