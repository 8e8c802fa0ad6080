// PNG files: the 8-byte signature at the start, their dates in the chunks that carry
// metadata, wherever they stand among the others, so the whole file is the head.
//
//   eXIf                                   the Exif block: TIFF data
//   zTXt/iTXt/tEXt "Raw profile type exif"  the Exif block as other programs write it, in
//                                          hexadecimal ("Exif" 00 00 and TIFF data); read
//                                          where there is no eXIf, kept in step where both are
//   zTXt/iTXt/tEXt "Raw profile type iptc"  Photoshop resources holding the IPTC record
//   iTXt "XML:com.adobe.xmp"                the XMP packet
//   tEXt/iTXt "Creation Time"               PNG's own date taken, in free text
#pragma once

#include "formats/metadata_blocks.h"
#include "formats/png/png_chunks.h"

namespace veltrin {

class PngFormat : public PhotoFormat {
public:
    std::string_view Name() const override { return "PNG"; }
    std::vector<std::string> Extensions() const override { return {".png"}; }
    bool Recognises(std::span<const std::uint8_t> first) const override;
    HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const override;
    std::string_view DecoderName() const override { return "png"; }
    std::optional<std::vector<std::uint8_t>> ExifData(std::span<const std::uint8_t> head) const override;
};

// Where a PNG file's metadata stands: the chunks that carry it (the first of each
// kind), and the blocks they hold.
struct PngMetadata {
    std::vector<PngChunk> chunks;
    std::optional<std::size_t> exif;         // index of the eXIf chunk
    std::optional<std::size_t> rawExif;      // of the raw Exif profile
    std::optional<std::size_t> rawIptc;      // of the raw IPTC profile
    std::optional<std::size_t> xmp;          // of the XMP chunk
    std::optional<std::size_t> creationTime; // of the Creation Time text
    std::size_t firstImageData = 0;          // of the first IDAT chunk
    MetadataBlocks blocks;

    // Throws NotAPhoto without the signature, DamagedMetadata for a damaged chunk
    // list or a damaged chunk the dates are read from or written to (a wrong CRC
    // included; a wrong CRC elsewhere is the picture's business and stays).
    static PngMetadata Of(std::span<const std::uint8_t> png);
};

class PngFile : public BlocksDatedFile {
public:
    // Takes the whole file.
    PngFile(std::vector<std::uint8_t> png, const StampOptions& options);

    // The blocks' dates, then the Creation Time text where the file has one.
    std::vector<MetadataDateField> DateFields() const override;
    // The copies' day taken, else the Creation Time text's (without its time of day).
    std::optional<MetadataDay> DateTakenFromCopies() const override;
    std::optional<MetadataClock> TimeTakenFromCopies() const override;
    DateUpdate UpdateDates(const StampDate& date) override;

private:
    PngFile(PngMetadata metadata, std::vector<std::uint8_t>&& png, const StampOptions& options);
    void Rebuild(const MetadataBlocks& before, const MetadataBlocks& after) override;
    std::optional<MetadataDay> CreationTimeDay() const;
    // The Creation Time text the stamp gives, in the form the PNG standard recommends,
    // RFC 1123 ("Thu, 15 Mar 2007 12:00:00 +0100"); the date alone in ISO 8601 for a
    // blank time.
    std::string CreationTimeFor(const MetadataBlocks& after) const;

    PngMetadata metadata_;
    StampOptions options_;
    StampDate date_;  // of the update being made
};

}  // namespace veltrin
