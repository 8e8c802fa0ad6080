// WebP files: "RIFF", a size, "WEBP" at the start; their dates in the EXIF chunk
// (TIFF data) and the XMP chunk behind the picture, so the whole file is the head. A
// simple file (its picture alone) that gains an EXIF chunk becomes an extended one:
// a VP8X chunk in front tells readers of the chunks behind the picture.
#pragma once

#include "formats/metadata_blocks.h"
#include "formats/webp/webp_chunks.h"

namespace veltrin {

class WebpFormat : public PhotoFormat {
public:
    std::string_view Name() const override { return "WebP"; }
    std::vector<std::string> Extensions() const override { return {".webp"}; }
    bool Recognises(std::span<const std::uint8_t> first) const override;
    HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const override;
    std::string_view DecoderName() const override { return "webp"; }
    std::optional<std::vector<std::uint8_t>> ExifData(std::span<const std::uint8_t> head) const override;
};

// Where a WebP file's metadata stands, and the blocks it holds.
struct WebpMetadata {
    WebpChunks riff;
    std::optional<std::size_t> vp8x;      // index of the VP8X chunk, the first when there is one
    std::optional<std::size_t> exif;      // of the first EXIF chunk
    std::optional<std::size_t> xmp;       // of the first XMP chunk
    std::size_t lastPicture = 0;          // of the last chunk of the picture: a new EXIF chunk goes behind it
    bool exifIdentifier = false;          // the EXIF chunk starts "Exif" 00 00, as some writers have it
    MetadataBlocks blocks;

    // Throws NotAPhoto without the RIFF header, DamagedMetadata for a damaged chunk
    // list, a file without picture data, or an EXIF chunk that holds no TIFF data.
    static WebpMetadata Of(std::span<const std::uint8_t> webp);
};

class WebpFile : public BlocksDatedFile {
public:
    // Takes the whole file.
    WebpFile(std::vector<std::uint8_t> webp, const StampOptions& options);

private:
    WebpFile(WebpMetadata metadata, std::vector<std::uint8_t>&& webp, const StampOptions& options);
    void Rebuild(const MetadataBlocks& before, const MetadataBlocks& after) override;

    WebpMetadata metadata_;
};

}  // namespace veltrin
