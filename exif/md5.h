// The MD5 message digest, for the checksum a Photoshop resource block keeps of its
// IPTC data. Not for anything that needs a secure hash.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace veltrin {

std::array<std::uint8_t, 16> Md5(std::span<const std::uint8_t> bytes);

}  // namespace veltrin
