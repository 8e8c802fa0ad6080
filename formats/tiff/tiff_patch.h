// The changes one stamp makes to a TIFF file in memory (TiffFile's own).
#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "exif/byte_reader.h"
#include "formats/tiff/tiff_file.h"

namespace veltrin {

// What a stamp changes, gathered before anything in memory does: writes over bytes
// that are there, and the bytes added behind the end of the file.
struct TiffFile::Patch {
    struct Write {
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<std::uint8_t>* data;
    bool bigEndian;
    std::vector<Write> writes;
    std::vector<std::uint8_t> tail;

    // Appends the bytes on a word boundary, as TIFF wants values and directories, and
    // says where in the file they will start.
    std::uint32_t Append(std::span<const std::uint8_t> bytes) {
        if ((data->size() + tail.size()) % 2 != 0) tail.push_back(0);
        const std::uint64_t at = data->size() + tail.size();
        if (at + bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw FormatFailure{FormatError::TooLarge, EFBIG};
        tail.insert(tail.end(), bytes.begin(), bytes.end());
        return static_cast<std::uint32_t>(at);
    }
    void Put(std::size_t at, std::vector<std::uint8_t> bytes) { writes.push_back({at, std::move(bytes)}); }
    void Put32(std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes(4);
        ByteWriter(bytes, bigEndian).u32(0, value);
        Put(at, std::move(bytes));
    }
    // The bytes as they will stand once the writes planned so far are made.
    std::vector<std::uint8_t> Read(std::size_t at, std::size_t n) const {
        const auto old = ByteReader(*data, bigEndian).bytes(at, n);
        std::vector<std::uint8_t> bytes(old.begin(), old.end());
        for (const Write& w : writes) {
            for (std::size_t i = 0; i < w.bytes.size(); ++i) {
                if (w.at + i >= at && w.at + i < at + n) bytes[w.at + i - at] = w.bytes[i];
            }
        }
        return bytes;
    }
    // A value given to a field: inside its entry when it takes at most 4 bytes, where it
    // stands when it keeps its length, else behind the end of the file.
    void Place(const Field& f, std::vector<std::uint8_t> value, std::uint32_t count) {
        if (value.size() <= 4) {
            value.resize(4);
            Put(f.entry + 8, std::move(value));
        } else if (value.size() == f.size) {
            Put(f.value, std::move(value));
            return;
        } else {
            Put32(f.entry + 8, Append(value));
        }
        Put32(f.entry + 4, count);
    }
};

}  // namespace veltrin
