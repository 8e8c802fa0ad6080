// Movies read and refused: which first bytes are a movie's, the dates read from the
// samples, damaged boxes refused with the file left byte for byte, the index behind
// the first read, and the XMP packet that grows in front of the pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "filesafety/photo_save.h"
#include "formats/format_registry.h"
#include "formats/mp4/movie_format.h"
#include "photos/photo_date.h"
#include "support/stamp_one.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "movie_samples.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kZone = "Europe/Berlin";

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// A box: its size, its type, its content.
Bytes Box(const std::string& type, const Bytes& content = {}) {
    Bytes box(8);
    PutU32(box, 0, static_cast<std::uint32_t>(8 + content.size()));
    std::memcpy(box.data() + 4, type.data(), 4);
    box.insert(box.end(), content.begin(), content.end());
    return box;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Where the first box of that type stands among the boxes from `begin` to `end`.
std::size_t Find(const Bytes& bytes, const std::string& type, std::size_t begin = 0, std::size_t end = 0) {
    if (end == 0) end = bytes.size();
    for (std::size_t at = begin; at + 8 <= end;) {
        if (std::memcmp(bytes.data() + at + 4, type.data(), 4) == 0) return at;
        const std::uint32_t size = U32(bytes, at);
        if (size < 8) break;
        at += size;
    }
    ADD_FAILURE() << "no " << type << " box";
    return 0;
}

struct SniffCase {
    const char* name;
    Bytes first;
    bool movie;
};

const SniffCase kSniffCases[] = {
    {"an MP4", Box("ftyp", Text("isomxxxxisomavc1")), true},
    {"a QuickTime movie", Box("ftyp", Text("qt  xxxxqt  ")), true},
    {"a 3GP movie", Box("ftyp", Text("3gp4xxxxisom3gp4")), true},
    {"an M4V movie", Box("ftyp", Text("M4V xxxxM4V M4A mp42")), true},
    {"a brand of its own, compatible with MP4", Box("ftyp", Text("abcdxxxxmp42")), true},
    {"a brand of its own, compatible with nothing known", Box("ftyp", Text("abcdxxxxwxyz")), false},
    {"a HEIF picture", Box("ftyp", Text("heicxxxxmif1heic")), false},
    {"a HEIF picture that names MP4 among its brands", Box("ftyp", Text("mif1xxxxmif1isom")), false},
    {"an AVIF picture", Box("ftyp", Text("avifxxxxavifmif1miaf")), false},
    {"sound alone", Box("ftyp", Text("M4A xxxxM4A isommp42")), false},
    {"an old QuickTime movie, its index first", Joined({Box("moov", Box("mvhd", Bytes(100)))}), true},
    {"an index of something else", Joined({Box("moov", Box("abcd", Bytes(100)))}), false},
    {"an old QuickTime movie, its data first", Joined({Box("wide"), Box("mdat", Bytes(40))}), true},
    {"a short box before something no movie has", Joined({Box("free"), Box("zzzz", Bytes(40))}), false},
    {"data to the end of the file", Joined({Bytes{0, 0, 0, 0}, Text("mdat"), Bytes(40)}), true},
    {"four letters of a movie with a size no box has", Joined({Bytes{0, 0, 0, 5}, Text("mdat"), Bytes(40)}), false},
    {"a JPEG photo", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42}, false},
};

TEST(AMovie, isToldByItsFirstBytes) {
    const MovieFormat format;
    for (const SniffCase& c : kSniffCases) {
        SCOPED_TRACE(c.name);
        const Bytes first(c.first.begin(), c.first.begin() + static_cast<std::ptrdiff_t>(
                                                                 std::min(c.first.size(), PhotoFormat::kSniffBytes)));
        EXPECT_EQ(format.Recognises(first), c.movie);
        EXPECT_EQ(FormatOf(first) != nullptr && FormatOf(first)->DecoderName() == "video", c.movie);
    }
}

struct DayCase {
    const char* sample;
    DateKind kind;
    std::optional<MetadataDay> day;
    std::optional<MetadataClock> time;
};

const DayCase kDayCases[] = {
    // Keys CreationDate, local time as written: "2019-04-12T15:30:12+0200"
    {"mov-keys-xmp.mov", DateKind::Taken, MetadataDay{2019, 4, 12}, MetadataClock{15, 30, 12}},
    // the movie's header, 13:30:12 UTC, two hours later in Berlin
    {"mov-keys-xmp.mov", DateKind::Modified, MetadataDay{2019, 4, 12}, MetadataClock{15, 30, 12}},
    {"mp4-moov-at-end.mp4", DateKind::Taken, MetadataDay{2019, 4, 12}, MetadataClock{15, 30, 12}},
    // 64-bit times: 2062-06-10 08:53:20 UTC
    {"mp4-v1-times.mp4", DateKind::Digitized, MetadataDay{2062, 6, 10}, MetadataClock{10, 53, 20}},
    // no ftyp, the index first: 2012-07-01 10:00:00 UTC
    {"mov-no-ftyp.mov", DateKind::Taken, MetadataDay{2012, 7, 1}, MetadataClock{12, 0, 0}},
};

TEST(AMovie, givesTheDayAndTimeOfItsFieldsInLocalTime) {
    const testing::ScopedTimeZone zone(kZone);
    for (const DayCase& c : kDayCases) {
        SCOPED_TRACE(std::string(c.sample) + " kind " + std::to_string(static_cast<int>(c.kind)));
        const Bytes bytes = testing::ReadBytes(testing::FormatSamplesDir() / c.sample);
        const std::unique_ptr<DatedFile> movie = OpenDatedFile(bytes, StampOptions{});
        EXPECT_EQ(movie->DayOf(c.kind), c.day);
        EXPECT_EQ(movie->OwnTime(c.kind), c.time);
    }
}

TEST(AMovie, listsEveryDateItHoldsUnderTheNamesReadersGiveThem) {
    const testing::ScopedTimeZone zone(kZone);
    const Bytes bytes = testing::ReadBytes(testing::FormatSamplesDir() / "mov-keys-xmp.mov");
    std::vector<std::string> names;
    for (const MetadataDateField& f : OpenDatedFile(bytes, StampOptions{})->DateFields()) {
        EXPECT_EQ(f.day, (MetadataDay{2019, 4, 12})) << f.name;
        names.push_back(f.name);
    }
    const std::vector<std::string> expected = {
        "CreateDate",      "ModifyDate",      "TrackCreateDate",   "TrackModifyDate",
        "MediaCreateDate", "MediaModifyDate", "TrackCreateDate",   "TrackModifyDate",
        "MediaCreateDate", "MediaModifyDate", "ContentCreateDate", "CreationDate",
        "XMP exif:DateTimeOriginal", "XMP xmp:CreateDate"};
    EXPECT_EQ(names, expected);
}

// Damage done to a sample's bytes.
struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    SaveError error;
};

const Damage kDamages[] = {
    {"the index claims more than the file holds",
     [](Bytes& b) { PutU32(b, Find(b, "moov"), U32(b, Find(b, "moov")) + 1000); }, SaveError::InvalidExif},
    {"a track claims more than the index holds",
     [](Bytes& b) {
         const std::size_t moov = Find(b, "moov");
         const std::size_t trak = Find(b, "trak", moov + 8, moov + U32(b, moov));
         PutU32(b, trak, U32(b, moov) * 2);
     },
     SaveError::InvalidExif},
    {"the movie header of a version no one knows",
     [](Bytes& b) { b[Find(b, "mvhd", Find(b, "moov") + 8) + 8] = 2; }, SaveError::InvalidExif},
    {"no index", [](Bytes& b) { std::memcpy(b.data() + Find(b, "moov") + 4, "free", 4); }, SaveError::InvalidExif},
    {"no movie header", [](Bytes& b) { std::memcpy(b.data() + Find(b, "mvhd", Find(b, "moov") + 8) + 4, "abcd", 4); },
     SaveError::InvalidExif},
    {"a box smaller than its header", [](Bytes& b) { PutU32(b, Find(b, "mdat"), 4); }, SaveError::InvalidExif},
    {"cut short in the index", [](Bytes& b) { b.resize(b.size() - 100); }, SaveError::InvalidExif},
    {"two indexes",
     [](Bytes& b) {
         const std::size_t moov = Find(b, "moov");
         const Bytes index(b.begin() + static_cast<std::ptrdiff_t>(moov), b.end());
         b.insert(b.end(), index.begin(), index.end());
     },
     SaveError::InvalidExif},
};

TEST(ADamagedMovie, isRefusedAndLeftByteForByte) {
    const Bytes sample = testing::ReadBytes(testing::FormatSamplesDir() / "mp4-moov-at-end.mp4");
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        Bytes bytes = sample;
        d.apply(bytes);
        testing::TempDir dir;
        const fs::path movie = dir / "damaged.mp4";
        testing::WriteBytes(movie, bytes);
        const StampResult result = testing::StampOne(movie, StampDate{2021, 7, 14}, StampOptions{});
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->code, d.error);
        EXPECT_EQ(testing::ReadBytes(movie), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no backup";
    }
}

TEST(AMovie, whoseTimesHold32BitsRefusesADayPastThemAndOneOf64BitsTakesIt) {
    const testing::ScopedTimeZone zone(kZone);
    for (const auto& [sample, takes] : {std::pair{"mp4-moov-at-end.mp4", false}, std::pair{"mp4-v1-times.mp4", true}}) {
        SCOPED_TRACE(sample);
        testing::TempDir dir;
        const fs::path movie = dir / sample;
        fs::copy_file(testing::FormatSamplesDir() / sample, movie);
        const Bytes before = testing::ReadBytes(movie);
        const StampResult result = testing::StampOne(movie, StampDate{2050, 1, 2, TimeChoice::Exact}, StampOptions{});
        EXPECT_EQ(result.updated, takes);
        if (takes) {
            EXPECT_EQ(OpenDatedFile(testing::ReadBytes(movie), StampOptions{})->DayOf(DateKind::Digitized),
                      (MetadataDay{2050, 1, 2}));
        } else {
            EXPECT_EQ(result.failure->code, SaveError::InvalidExif);
            EXPECT_EQ(testing::ReadBytes(movie), before);
        }
    }
}

// A sample behind a large box of free space, so that its index stands far behind what
// a first read takes of a file: the chunk offsets point in front of it and stay right.
Bytes FarIndex(const Bytes& sample, std::size_t free) {
    const std::size_t moov = Find(sample, "moov");
    Bytes bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(moov));
    const Bytes gap = Box("free", Bytes(free, 0x5A));
    bytes.insert(bytes.end(), gap.begin(), gap.end());
    bytes.insert(bytes.end(), sample.begin() + static_cast<std::ptrdiff_t>(moov), sample.end());
    return bytes;
}

TEST(AMovieWhoseIndexStandsBehindItsData, isPlacedAndStampedWithOnlyItsIndexWritten) {
    const testing::ScopedTimeZone zone(kZone);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "another name: written in its own file" : "one name: replaced");
        testing::TempDir dir;
        const fs::path movie = dir / "far.mp4";
        const Bytes before = FarIndex(testing::ReadBytes(testing::FormatSamplesDir() / "mp4-moov-at-end.mp4"), 1 << 20);
        testing::WriteBytes(movie, before);
        if (linked) fs::create_hard_link(movie, dir / "other.mp4");
        struct stat old {};
        ASSERT_EQ(::stat(movie.c_str(), &old), 0);

        const std::optional<PhotoDate> placed = ReadPhotoDate(movie);
        ASSERT_TRUE(placed);
        EXPECT_EQ((std::array{placed->year, placed->month, placed->day}), (std::array{2019, 4, 12}));

        StampOptions options;
        options.backup = false;
        const StampResult result = testing::StampOne(movie, StampDate{2021, 7, 14, TimeChoice::Exact, 9, 30, 5}, options);
        ASSERT_TRUE(result.updated) << result.failure->Text();
        const Bytes after = testing::ReadBytes(movie);
        ASSERT_EQ(after.size(), before.size());
        const std::size_t moov = Find(before, "moov");
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(moov), after.begin()));
        EXPECT_NE(after, before);
        const std::optional<PhotoDate> now = ReadPhotoDate(movie);
        ASSERT_TRUE(now);
        EXPECT_EQ((std::array{now->year, now->month, now->day}), (std::array{2021, 7, 14}));
        struct stat written {};
        ASSERT_EQ(::stat(movie.c_str(), &written), 0);
        EXPECT_EQ(written.st_ino == old.st_ino, linked);
        if (linked) {
            EXPECT_EQ(testing::ReadBytes(dir / "other.mp4"), after);
        }
    }
}

TEST(AMovieWhoseXmpMustGrow, movesItsPicturesAndSoundAndTheirOffsetsFollow) {
    VELTRIN_NEED_TOOLS("ffmpeg");
    // The packet has no padding and gives dates alone; an exact time makes it longer.
    // It stands in front of the pictures and the sound: every chunk offset moves.
    const fs::path sample = testing::FormatSamplesDir() / "mp4-xmp-no-padding.mp4";
    const Bytes original = testing::ReadBytes(sample);
    ASSERT_LT(Find(original, "uuid"), Find(original, "mdat"));
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "another name: written in its own file" : "one name: replaced");
        testing::TempDir dir;
        const fs::path movie = dir / "grows.mp4";
        fs::copy_file(sample, movie);
        if (linked) fs::create_hard_link(movie, dir / "other.mp4");
        const std::string streams = testing::StreamsChecksum(movie);
        StampOptions options;
        options.backup = false;
        const StampResult result = testing::StampOne(movie, StampDate{2021, 7, 14, TimeChoice::Exact, 9, 30, 5}, options);
        ASSERT_TRUE(result.updated) << result.failure->Text();
        EXPECT_TRUE(result.notes.empty());
        EXPECT_GT(fs::file_size(movie), original.size());
        EXPECT_EQ(testing::StreamsChecksum(movie), streams);
        const auto packet = OpenDatedFile(testing::ReadBytes(movie), StampOptions{})->XmpPacket();
        ASSERT_TRUE(packet);
        EXPECT_NE(packet->find("2021-07-14T09:30:05"), std::string::npos) << *packet;
    }
}

TEST(AMovieWithFragments, keepsAnXmpPacketThatWouldGrowAsItIsAndSaysSo) {
    // Fragments find their data by offsets of their own, which a longer packet in front
    // of them would break: the packet stays, the other dates are written.
    const testing::ScopedTimeZone zone(kZone);
    const Bytes sample = testing::ReadBytes(testing::FormatSamplesDir() / "mp4-xmp-no-padding.mp4");
    const Bytes fragments = Joined({sample, Box("moof", Box("mfhd", Bytes(8)))});
    testing::TempDir dir;
    const fs::path movie = dir / "fragments.mp4";
    testing::WriteBytes(movie, fragments);
    const auto packetOf = [](const Bytes& bytes) { return OpenDatedFile(bytes, StampOptions{})->XmpPacket(); };
    StampOptions options;
    options.backup = false;
    const StampResult result = testing::StampOne(movie, StampDate{2021, 7, 14, TimeChoice::Exact, 9, 30, 5}, options);
    ASSERT_TRUE(result.updated) << result.failure->Text();
    EXPECT_EQ(result.notes, std::vector<StampNote>{StampNote::XmpNoRoom});
    const Bytes after = testing::ReadBytes(movie);
    EXPECT_EQ(after.size(), fragments.size());
    EXPECT_EQ(packetOf(after), packetOf(fragments));
    EXPECT_EQ(OpenDatedFile(after, StampOptions{})->DayOf(DateKind::Taken), (MetadataDay{2021, 7, 14}));
}

}  // namespace
}  // namespace veltrin
