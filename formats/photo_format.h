// What Veltrin needs of an image format: to tell its files by their first bytes, to
// know how much of a file's start holds the dates (its head), and to read and plan
// the dates of one file held in memory. Everything outside formats/ goes through
// these two classes; a format's own folder is the only place that knows its bytes.
//
//   file:  | head: what Open reads and UpdateDates rewrites | the rest, copied as it stands |
//
// A format whose dates may stand anywhere takes the whole file as its head. A file too
// large for that (a video, whose index may stand behind gigabytes of picture data) is
// read through a window where its format needs, and its new content is pieces: new
// bytes, and ranges of the old file copied file to file, never held in memory.
//
//   new file:  | old range | new bytes | old range | ... |   (default: the head, the rest)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/stamp_options.h"
#include "exif/metadata_dates.h"
#include "exif/stamp_date.h"
#include "formats/format_error.h"

namespace veltrin {

// A copy of the dates that could not be rewritten; the file is dated all the same.
enum class FormatNote {
    XmpUnreadable,
    XmpNoRoom,
    IptcUnreadable,
};

// The three dates a photo carries, by what they say of it.
enum class DateKind {
    Modified,   // when the file was last changed (Exif DateTime)
    Taken,      // when the photo was taken (DateTimeOriginal)
    Digitized,  // when it was scanned or stored (DateTimeDigitized)
};

// One piece of a file's new content: bytes the format made (which live as long as
// the DatedFile that gave them), or a range of the old file, copied as it stands.
struct ContentPiece {
    std::span<const std::uint8_t> made;
    std::uint64_t oldOffset = 0;
    std::uint64_t oldLength = 0;  // 0: the made bytes

    static ContentPiece Made(std::span<const std::uint8_t> bytes) { return {bytes, 0, 0}; }
    static ContentPiece Old(std::uint64_t offset, std::uint64_t length) { return {{}, offset, length}; }
    bool FromOld() const { return oldLength != 0; }
    std::uint64_t Length() const { return FromOld() ? oldLength : made.size(); }
};

// A file seen through reads at any offset, for a format that reads only the parts it
// needs of a file too large to hold.
class FileWindow {
public:
    virtual ~FileWindow() = default;
    virtual std::uint64_t Size() const = 0;
    // The `length` bytes from `offset`. Throws FormatFailure: DamagedMetadata where the
    // file ends first, TooLarge where they cannot be held, and with the system's
    // reason where a read fails.
    virtual std::vector<std::uint8_t> Read(std::uint64_t offset, std::size_t length) const = 0;
};

// A window over bytes held in memory (a whole file read, a test's, a fuzzer's input).
class BytesWindow : public FileWindow {
public:
    explicit BytesWindow(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::vector<std::uint8_t> Read(std::uint64_t offset, std::size_t length) const override {
        if (offset > bytes_.size() || length > bytes_.size() - offset) throw FormatFailure{FormatError::DamagedMetadata};
        const auto from = bytes_.subspan(static_cast<std::size_t>(offset), length);
        return {from.begin(), from.end()};
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// One photo file's head in memory: its dates as they stand, and the new head that
// carries a new date.
class DatedFile {
public:
    virtual ~DatedFile() = default;

    // --- the dates as read ---
    // The day a date field holds, as it stands, unchecked; nothing without the field.
    virtual std::optional<MetadataDay> DayOf(DateKind kind) const = 0;
    // The time of day a date field holds; nothing for a blank time or no field.
    virtual std::optional<MetadataClock> OwnTime(DateKind kind) const = 0;
    // The day taken, and its time, that the XMP or IPTC copies give; nothing when the
    // file has no copies or they give no whole day.
    virtual std::optional<MetadataDay> DateTakenFromCopies() const { return std::nullopt; }
    virtual std::optional<MetadataClock> TimeTakenFromCopies() const { return std::nullopt; }
    // Every date the file holds, in the order a reader of the fields lists them, each
    // under the name the user knows it by ("DateTimeOriginal", "XMP exif:DateTimeOriginal").
    virtual std::vector<MetadataDateField> DateFields() const = 0;

    // --- what else it holds, for the readers of those blocks ---
    virtual std::optional<std::string> XmpPacket() const { return std::nullopt; }
    virtual std::optional<std::vector<std::uint8_t>> IptcBlock() const { return std::nullopt; }

    // --- the new date ---
    enum class DateUpdate {
        FileTimeOnly,  // none of the selected fields exists: the save sets the file time alone
        DatesWritten,  // at least one date field was written or created
    };
    // Writes the date into the selected fields of the head in memory. Throws
    // NoFieldSelected, or DamagedMetadata when the file refuses the change; the head
    // is then as it was.
    virtual DateUpdate UpdateDates(const StampDate& date) = 0;
    // The head as it stands: the new one after an update.
    virtual std::span<const std::uint8_t> Head() const = 0;
    // The whole new file, in order, for a file whose head took `headLength` of its
    // `fileSize` bytes: by default the head, then the rest as it stands. The pieces'
    // made bytes live as long as this does.
    virtual std::vector<ContentPiece> NewContent(std::uint64_t headLength, std::uint64_t fileSize) const {
        std::vector<ContentPiece> pieces{ContentPiece::Made(Head())};
        if (fileSize > headLength) pieces.push_back(ContentPiece::Old(headLength, fileSize - headLength));
        return pieces;
    }
    // The modification time the file is to get, in local time; none before an update.
    virtual std::optional<StampDate> FileTime() const = 0;
    // What the update could not do without stopping the file from being dated.
    virtual std::vector<FormatNote> Notes() const { return {}; }
};

// How far the head reaches in the bytes read of a file so far.
struct HeadExtent {
    bool complete = false;
    std::size_t length = 0;  // when complete
};

class PhotoFormat {
public:
    // Recognises is shown at most this many of a file's first bytes.
    static constexpr std::size_t kSniffBytes = 32;

    virtual ~PhotoFormat() = default;

    virtual std::string_view Name() const = 0;
    // How its files are usually named, lower case with the dot (".jpg"): for listing a
    // folder cheaply and for the shell's completion. What decides is Recognises.
    virtual std::vector<std::string> Extensions() const = 0;
    // Whether these first bytes (up to kSniffBytes, fewer for a short file) start a
    // file of this format.
    virtual bool Recognises(std::span<const std::uint8_t> first) const = 0;
    // How much of the file's start holds the dates, given the bytes read so far. Not
    // complete: more bytes are read, up to the whole file.
    virtual HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const = 0;
    // The dates of a file whose head these are. Throws FormatFailure.
    virtual std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const = 0;
    // The same, with the whole file to read where the format needs beyond its head; a
    // format whose head holds its dates needs no more.
    virtual std::unique_ptr<DatedFile> OpenFile(std::vector<std::uint8_t> head, const FileWindow& file,
                                                const StampOptions& options) const {
        (void)file;
        return Open(std::move(head), options);
    }

    // For the thumbnail maker: the name of the image decoder that reads its pixels
    // (Qt's format name), and the TIFF data of an Exif block in its head, found without
    // reading its fields (orientation, embedded preview); nothing where it has none.
    virtual std::string_view DecoderName() const = 0;
    virtual std::optional<std::vector<std::uint8_t>> ExifData(std::span<const std::uint8_t> head) const {
        (void)head;
        return std::nullopt;
    }
};

}  // namespace veltrin
