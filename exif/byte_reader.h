// Checked access to the bytes of a file held in memory: every read and write
// names its position and size, and a range that leaves the buffer throws a damaged
// block (FormatError::DamagedMetadata) instead of touching memory outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/format_error.h"

namespace veltrin {

class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::size_t size() const { return bytes_.size(); }

    // True when the n bytes from pos lie inside the buffer; computed in 64 bits
    // so that a huge offset read from the file cannot wrap around.
    bool fits(std::uint64_t pos, std::uint64_t n) const { return pos <= bytes_.size() && n <= bytes_.size() - pos; }

    std::uint8_t u8(std::uint64_t pos) const {
        check(pos, 1);
        return bytes_[pos];
    }

    std::uint16_t u16(std::uint64_t pos) const {
        check(pos, 2);
        const unsigned a = bytes_[pos], b = bytes_[pos + 1];
        return static_cast<std::uint16_t>(bigEndian_ ? (a << 8 | b) : (b << 8 | a));
    }

    std::uint32_t u32(std::uint64_t pos) const {
        check(pos, 4);
        const std::uint32_t a = bytes_[pos], b = bytes_[pos + 1], c = bytes_[pos + 2], d = bytes_[pos + 3];
        return bigEndian_ ? (a << 24 | b << 16 | c << 8 | d) : (d << 24 | c << 16 | b << 8 | a);
    }

    std::span<const std::uint8_t> bytes(std::uint64_t pos, std::uint64_t n) const {
        check(pos, n);
        return bytes_.subspan(pos, n);
    }

private:
    void check(std::uint64_t pos, std::uint64_t n) const {
        if (!fits(pos, n)) throw FormatFailure{FormatError::DamagedMetadata};
    }

    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

class ByteWriter {
public:
    ByteWriter(std::span<std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    void u16(std::uint64_t pos, std::uint32_t value) {
        check(pos, 2);
        const auto hi = static_cast<std::uint8_t>(value >> 8), lo = static_cast<std::uint8_t>(value);
        bytes_[pos] = bigEndian_ ? hi : lo;
        bytes_[pos + 1] = bigEndian_ ? lo : hi;
    }

    void u32(std::uint64_t pos, std::uint32_t value) {
        check(pos, 4);
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian_ ? 24 - 8 * i : 8 * i;
            bytes_[pos + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(value >> shift);
        }
    }

    void bytes(std::uint64_t pos, std::span<const std::uint8_t> source) {
        check(pos, source.size());
        for (std::size_t i = 0; i < source.size(); ++i) bytes_[pos + i] = source[i];
    }

private:
    void check(std::uint64_t pos, std::uint64_t n) const {
        if (pos > bytes_.size() || n > bytes_.size() - pos) throw FormatFailure{FormatError::DamagedMetadata};
    }

    std::span<std::uint8_t> bytes_;
    bool bigEndian_;
};

}  // namespace veltrin
