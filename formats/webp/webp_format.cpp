/*
 * Finds the EXIF and XMP chunks of a WebP file and rebuilds the file in memory when their contents
 * change. WebpMetadata::Of parses the bytes into chunk indices and copies of the two blocks; a
 * WebpFile keeps that result beside the bytes in head_. The indices and offsets describe exactly
 * those bytes, so the two must be replaced together, as the end of Rebuild does.
 */
#include "formats/webp/webp_format.h"

#include <algorithm>
#include <utility>

#include "exif/exif_layout.h"

namespace veltrin {

namespace {

bool IsTiff(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                                 (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

bool IsPicture(const RiffChunk& chunk) {
    return chunk.Is("VP8 ") || chunk.Is("VP8L") || chunk.Is("ALPH") || chunk.Is("ANMF");
}

// The chunk's bytes with its padding, the pad a last chunk lacked added: it no longer
// stands last once a chunk follows it.
void AppendChunk(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> webp, const RiffChunk& chunk) {
    out.insert(out.end(), webp.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
               webp.begin() + static_cast<std::ptrdiff_t>(chunk.end));
    // An odd chunk of size 5 whose end is offset + 13 came without its pad, so 13 bytes are copied
    // and a zero makes 14. This happens even if the chunk stays last.
    if ((chunk.size & 1) && chunk.end == chunk.DataOffset() + chunk.size) out.push_back(0);
}

}  // namespace

bool WebpFormat::Recognises(std::span<const std::uint8_t> first) const {
    constexpr std::string_view kRiff = "RIFF", kWebp = "WEBP";
    return first.size() >= 12 && std::equal(kRiff.begin(), kRiff.end(), first.begin()) &&
           std::equal(kWebp.begin(), kWebp.end(), first.begin() + 8);
}

HeadExtent WebpFormat::HeadIn(std::span<const std::uint8_t>) const {
    // The EXIF and XMP chunks follow the picture: the whole file is read.
    return {};
}

std::unique_ptr<DatedFile> WebpFormat::Open(std::vector<std::uint8_t> head, const StampOptions& options) const {
    return std::make_unique<WebpFile>(std::move(head), options);
}

std::optional<std::vector<std::uint8_t>> WebpFormat::ExifData(std::span<const std::uint8_t> head) const {
    try {
        // A damaged file and one without an EXIF chunk give the same answer here: no Exif data.
        return WebpMetadata::Of(head).blocks.exif;
    } catch (const FormatFailure&) {
        return std::nullopt;
    }
}

WebpMetadata WebpMetadata::Of(std::span<const std::uint8_t> webp) {
    WebpMetadata m;
    m.riff = ReadWebpChunks(webp);
    const std::vector<RiffChunk>& chunks = m.riff.chunks;
    std::optional<std::size_t> lastPicture;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Ends up as the last picture chunk, so in an animation a new EXIF chunk goes behind the
        // final frame.
        if (IsPicture(chunks[i])) lastPicture = i;
        if (chunks[i].Is("VP8X") && i == 0) m.vp8x = i;
        // The first EXIF and the first XMP chunk count; later duplicates are not read, and Rebuild
        // copies them unchanged.
        if (chunks[i].Is("EXIF") && !m.exif) m.exif = i;
        if (chunks[i].Is("XMP ") && !m.xmp) m.xmp = i;
    }
    if (!lastPicture) throw FormatFailure{FormatError::DamagedMetadata};
    m.lastPicture = *lastPicture;
    // A VP8X chunk is 10 bytes at least: flags, reserved bytes, the canvas.
    if (m.vp8x && chunks[*m.vp8x].size < 10) throw FormatFailure{FormatError::DamagedMetadata};
    if (m.exif) {
        auto data = webp.subspan(chunks[*m.exif].DataOffset(), chunks[*m.exif].size);
        // Some files put the Exif identifier in front of the TIFF data. It is cut from the block
        // but remembered, so that Rebuild can put it back.
        m.exifIdentifier = data.size() >= kExifIdentifier.size() &&
                           std::equal(kExifIdentifier.begin(), kExifIdentifier.end(), data.begin());
        if (m.exifIdentifier) data = data.subspan(kExifIdentifier.size());
        if (!IsTiff(data)) throw FormatFailure{FormatError::DamagedMetadata};
        m.blocks.exif.emplace(data.begin(), data.end());
    }
    if (m.xmp) {
        const auto data = webp.subspan(chunks[*m.xmp].DataOffset(), chunks[*m.xmp].size);
        m.blocks.xmp.emplace(data.begin(), data.end());
    }
    return m;
}

WebpFile::WebpFile(std::vector<std::uint8_t> webp, const StampOptions& options)
    : WebpFile(WebpMetadata::Of(webp), std::move(webp), options) {}

// The file comes in as an rvalue reference, so nothing is moved while Of still reads it, whichever
// argument is evaluated first. The base takes the blocks before metadata is moved into the member.
WebpFile::WebpFile(WebpMetadata metadata, std::vector<std::uint8_t>&& webp, const StampOptions& options)
    : BlocksDatedFile(metadata.blocks, options), metadata_(std::move(metadata)) {
    head_ = std::move(webp);
}

// Works out the replacement chunks first, then writes a whole new file around them, copying the
// other chunks in their old order. A block that is absent from after, or equal to its old value,
// leaves its chunk as it is. An EXIF chunk can be added, but XMP is only replaced where the file
// already has it.
void WebpFile::Rebuild(const MetadataBlocks& before, const MetadataBlocks& after) {
    const WebpMetadata& m = metadata_;
    const std::vector<RiffChunk>& chunks = m.riff.chunks;
    std::vector<std::uint8_t> exifChunk, xmpChunk;
    if (after.exif && after.exif != before.exif) {
        std::vector<std::uint8_t> data;
        if (m.exifIdentifier) data.assign(kExifIdentifier.begin(), kExifIdentifier.end());
        data.insert(data.end(), after.exif->begin(), after.exif->end());
        exifChunk = MakeRiffChunk("EXIF", data);
    }
    if (after.xmp && after.xmp != before.xmp && m.xmp) {
        const auto* text = reinterpret_cast<const std::uint8_t*>(after.xmp->data());
        xmpChunk = MakeRiffChunk("XMP ", std::span(text, after.xmp->size()));
    }
    if (exifChunk.empty() && xmpChunk.empty()) return;

    std::vector<std::uint8_t> webp{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    const bool newExif = !exifChunk.empty() && !m.exif;
    if (newExif && !m.vp8x) {
        // A simple file holds its picture alone: its canvas is the picture's.
        const WebpCanvas canvas = CanvasOf(head_, chunks[m.lastPicture]);
        std::uint8_t flags = kVp8xExif;
        if (canvas.alpha) flags |= kVp8xAlpha;
        if (m.xmp) flags |= kVp8xXmp;
        const std::vector<std::uint8_t> vp8x = MakeVp8x(flags, canvas);
        webp.insert(webp.end(), vp8x.begin(), vp8x.end());
    }
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::size_t at = webp.size();
        // An index that is not set compares unequal to every i, so a missing chunk never matches.
        if (i == m.exif && !exifChunk.empty()) {
            webp.insert(webp.end(), exifChunk.begin(), exifChunk.end());
        } else if (i == m.xmp && !xmpChunk.empty()) {
            webp.insert(webp.end(), xmpChunk.begin(), xmpChunk.end());
        } else {
            AppendChunk(webp, head_, chunks[i]);
        }
        // The flags are the first data byte, behind the fourcc and the size: with VP8X first, at
        // is 12 and the byte is at 20.
        if (i == m.vp8x && !exifChunk.empty()) webp[at + 8] |= kVp8xExif;
        // EXIF follows the picture, in front of XMP and whatever else follows.
        if (i == m.lastPicture && newExif) webp.insert(webp.end(), exifChunk.begin(), exifChunk.end());
    }
    // Measured before the bytes behind the old RIFF data are appended, so they stay outside the
    // new size too.
    const std::size_t riffSize = webp.size() - 8;
    if (riffSize > 0xFFFFFFFFu) throw FormatFailure{FormatError::TooLarge};
    ByteWriter(webp, false).u32(4, static_cast<std::uint32_t>(riffSize));
    webp.insert(webp.end(), head_.begin() + static_cast<std::ptrdiff_t>(m.riff.riffEnd), head_.end());
    // Parsed before either member changes: if the new bytes are refused, head_ and metadata_ still
    // match each other.
    WebpMetadata rebuilt = WebpMetadata::Of(webp);
    head_ = std::move(webp);
    metadata_ = std::move(rebuilt);
}

}  // namespace veltrin
