/*
 * Tests how Exif and XMP blocks are dated while they sit in an envelope, a byte head from which
 * the blocks can be read back. A small container keeps that envelope in head_, and UpdateDates
 * reaches its Rebuild with the blocks before and after the change. The tests then read the head
 * with BlocksOf and compare it with what DayOf, XmpPacket and Notes report. They cover a plain
 * round trip, a dated pair of blocks, a missing Exif block, a refusal halfway and blocks that are
 * too large.
 */
#include "formats/metadata_blocks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/stamp_options.h"
#include "tests/support/temp_dir.h"

namespace veltrin {
namespace {

// A container that is nothing but its blocks laid end to end in the envelope, and
// that can be told to refuse the blocks it is given back.
class EnvelopeContainer : public BlocksDatedFile {
public:
    // The head must hold the blocks before any date is asked for; Rebuild plays no part in
    // construction.
    EnvelopeContainer(const MetadataBlocks& blocks, const StampOptions& options) : BlocksDatedFile(blocks, options) {
        head_ = EnvelopeOf(blocks);
    }
    bool refuse = false;
    // What the last Rebuild was given as the old blocks; empty until one has run.
    MetadataBlocks before;

private:
    void Rebuild(const MetadataBlocks& was, const MetadataBlocks& now) override {
        before = was;
        // Spoils the head before the throw, so a refusal passes its test only if the caller puts
        // the old head back.
        head_ = {0};  // half done when it refuses
        if (refuse) throw FormatFailure{FormatError::DamagedMetadata};
        head_ = EnvelopeOf(now);
    }
};

const std::string kXmp =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
    "exif:DateTimeOriginal='2001-02-03T04:05:06'/></rdf:RDF></x:xmpmeta>" +
    std::string(200, ' ');

MetadataBlocks CameraBlocks() {
    MetadataBlocks blocks = BlocksOf(testing::ReadBytes(testing::CorpusDir() / "canon-ixus.jpg"));
    EXPECT_TRUE(blocks.exif);
    blocks.xmp = kXmp;
    return blocks;
}

// The exact time of 09:30:00 is what the XMP check looks for behind the date, as in
// 1999-12-31T09:30:00.
StampDate Day(int year, int month, int day) { return StampDate{year, month, day, TimeChoice::Exact, 9, 30, 0}; }

TEST(MetadataBlocks, goThroughTheEnvelopeUnchanged) {
    const MetadataBlocks blocks = CameraBlocks();
    EXPECT_EQ(BlocksOf(EnvelopeOf(blocks)), blocks);
    EXPECT_EQ(BlocksOf(EnvelopeOf({})), MetadataBlocks{});
}

TEST(MetadataBlocks, areDatedAndPutBackByTheContainerCopiesIncluded) {
    StampOptions options;
    options.update_datetime = options.update_datetime_original = options.update_xmp_iptc = true;
    EnvelopeContainer file(CameraBlocks(), options);
    ASSERT_TRUE(file.DayOf(DateKind::Taken));
    EXPECT_EQ(file.DayOf(DateKind::Taken)->year, 2001);

    EXPECT_EQ(file.UpdateDates(Day(1999, 12, 31)), DatedFile::DateUpdate::DatesWritten);
    const MetadataBlocks now = BlocksOf(file.Head());
    EXPECT_NE(now.exif, file.before.exif);
    EXPECT_EQ(file.DayOf(DateKind::Taken)->year, 1999);
    EXPECT_EQ(file.DayOf(DateKind::Modified)->day, 31);
    ASSERT_TRUE(now.xmp);
    EXPECT_NE(now.xmp->find("1999-12-31T09:30:00"), std::string::npos);
    EXPECT_EQ(file.XmpPacket(), now.xmp);
    ASSERT_TRUE(file.FileTime());
    EXPECT_EQ(file.FileTime()->year, 1999);
}

TEST(MetadataBlocks, withoutAnExifBlockGainOneTheContainerIsToldOf) {
    StampOptions options;
    options.update_datetime_original = options.insert_datetime_original = true;
    EnvelopeContainer file({}, options);
    EXPECT_FALSE(file.DayOf(DateKind::Taken));
    file.UpdateDates(Day(2010, 6, 1));
    EXPECT_FALSE(file.before.exif);
    const MetadataBlocks now = BlocksOf(file.Head());
    ASSERT_TRUE(now.exif);
    // The block starts at the TIFF byte order mark, II or MM, with no Exif prefix ahead of it.
    EXPECT_TRUE(now.exif->at(0) == 'I' || now.exif->at(0) == 'M');
    EXPECT_EQ(file.DayOf(DateKind::Taken)->month, 6);
}

TEST(MetadataBlocks, refusedByTheContainerStayAsTheyWere) {
    StampOptions options;
    options.update_datetime_original = true;
    EnvelopeContainer file(CameraBlocks(), options);
    // A copy of the bytes, since head_ itself is overwritten during the update.
    const std::vector<std::uint8_t> head(file.Head().begin(), file.Head().end());
    file.refuse = true;
    EXPECT_THROW(file.UpdateDates(Day(1999, 12, 31)), FormatFailure);
    EXPECT_EQ(std::vector<std::uint8_t>(file.Head().begin(), file.Head().end()), head);
    EXPECT_EQ(file.DayOf(DateKind::Taken)->year, 2001);
}

TEST(MetadataBlocks, tooLargeForTheEnvelopeAreRefusedOrKeptAsTheyAre) {
    StampOptions options;
    options.update_datetime_original = options.update_xmp_iptc = true;
    MetadataBlocks huge = CameraBlocks();
    // One byte past the limit, and refused as early as construction.
    huge.exif->resize(kLargestExifBlock + 1);
    EXPECT_THROW(EnvelopeContainer(huge, options), FormatFailure);

    MetadataBlocks longXmp = CameraBlocks();
    longXmp.xmp = kXmp + std::string(70000, ' ');
    EnvelopeContainer file(longXmp, options);
    EXPECT_EQ(file.XmpPacket(), longXmp.xmp);
    file.UpdateDates(Day(1999, 12, 31));
    // The long packet is absent from the envelope, yet XmpPacket gave it whole above; the update
    // succeeds and leaves a single note about it.
    EXPECT_FALSE(BlocksOf(file.Head()).xmp);
    ASSERT_EQ(file.Notes().size(), 1u);
    EXPECT_EQ(file.Notes()[0], FormatNote::XmpNoRoom);
}

}  // namespace
}  // namespace veltrin
