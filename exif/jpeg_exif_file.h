// One JPEG file held in memory with an index of the Exif fields the date writer needs.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace veltrin {

class JpegExifFile {
public:
    // Thrown by value after the message text was appended to the error report.
    struct Error {
        int messageId;
    };

    // Positions are indices into data.
    struct TagRef {
        std::size_t entry = 0;                 // 12-byte directory entry; for key 225 the position of IFD0
        std::optional<std::size_t> value;      // value of a date field, or the sub-directory of a pointer
    };

    struct OffsetFixup {
        std::size_t field;   // where a 4-byte offset is stored
        std::size_t target;  // where it points (tiff + offset)
    };

    // Keys of tagIndex.
    static constexpr int kExifSegment = 225;
    static constexpr int kDateTime = 0x0132;
    static constexpr int kDateTimeOriginal = 0x9003;
    static constexpr int kDateTimeDigitized = 0x9004;
    static constexpr int kExifIfdPointer = 0x8769;
    static constexpr int kGpsIfdPointer = 0x8825;
    static constexpr int kInteropIfdPointer = 0xA005;

    // Loads the file and, when a date option is on, parses it. Throws Error
    // (134, 135, or 146 when the content cannot be read) after reporting it.
    JpegExifFile(const std::filesystem::path& path, const Options& options);

    // The same from bytes already in memory (tests, fuzzing); path is only remembered.
    JpegExifFile(const std::filesystem::path& path, std::vector<std::uint8_t> bytes, const Options& options);

    JpegExifFile(const JpegExifFile&) = delete;
    JpegExifFile& operator=(const JpegExifFile&) = delete;

    // Byte-order aware reads of the TIFF data; throw Error 135 (unreported) past the end.
    std::uint32_t Read16(std::size_t pos) const;
    std::uint32_t Read32(std::size_t pos) const;

    // Position of the wanted marker's code byte, or nothing.
    std::optional<std::size_t> FindMarker(std::size_t start, std::uint8_t wanted) const;

    // The 19 characters of the new date and a zero byte.
    std::array<char, 20> FormatExifDate() const;

    // Writes the date into the selected fields in memory; false when there is nothing to do.
    bool UpdateDates();

    // Writes the image back under its own name, never leaving the photo damaged:
    // the new content goes to a temporary file that replaces the photo by a rename.
    // Throws Error 145 after reporting 136 when the file cannot be written.
    bool Save();

    // path + "." + the smallest number under which nothing exists.
    static std::filesystem::path MakeBackupName(const std::filesystem::path& path);

    // --- state, read and changed directly by the batch and the tests ---
    bool bigEndian = true;
    std::int32_t size = 0;
    std::int32_t app1Length = 0;
    std::optional<std::vector<std::uint8_t>> data;
    std::size_t tiff = 0;
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::int32_t hour = 12;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    bool timeKnown = false;
    std::filesystem::path path;
    std::map<std::int32_t, TagRef> tagIndex;
    std::vector<OffsetFixup> offsetFixups;

    // Steps of Save, for tests that stop the process between them.
    enum class SaveStep { TempCreated, TempWritten, TempSynced, TempAttributesSet, BackupMade, Replaced };
    static void SetSaveStepHook(std::function<void(SaveStep)> hook);

private:
    struct MarkerHit {
        std::size_t code;       // the marker's code byte
        std::size_t fillStart;  // first of the 0xFF bytes skipped in front of it
    };
    enum class ScanEnd { Found, StartOfScan, Broken };

    void Load(std::vector<std::uint8_t> bytes);
    void ParseExif();
    void WalkIfd(std::size_t pos, int depth);
    void ReadDateTime(std::size_t value);
    void CheckDateShape(std::size_t value) const;
    ScanEnd ScanForMarker(std::size_t start, std::uint8_t wanted, MarkerHit& hit) const;
    void WriteDate(int key, const std::array<char, 20>& date);
    struct Insertion;
    Insertion PlanInsertion() const;
    void BuildExifSegment(const std::array<char, 20>& date);
    void InsertDateTimeOriginal(const std::array<char, 20>& date);
    void ShiftOffsets(std::size_t insertionPoint, std::uint32_t inserted);

    Options options_;
    std::uint64_t tiffLength_ = 0;             // bytes of TIFF data the APP1 segment declares
    std::uint64_t entriesWalked_ = 0;          // directory entries met so far, to refuse overlapping directories
    std::vector<std::size_t> thumbnailFields_; // 4-byte values of tag 0x0201 (JPEGInterchangeFormat)
};

}  // namespace veltrin
