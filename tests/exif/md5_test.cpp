// The MD5 digest behind the IPTC checksum: the RFC's own examples, and md5sum for
// the lengths where the padding changes shape.
#include "exif/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

std::string Hex(const std::array<std::uint8_t, 16>& digest) {
    std::string out;
    char two[3];
    for (const std::uint8_t b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

std::string Md5Of(const std::string& text) {
    return Hex(Md5({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

TEST(AnMd5, givesTheDigestsOfTheRfcTestSuite) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(Md5Of(text), digest) << '"' << text << '"';
}

TEST(AnMd5, agreesWithMd5sumWhereThePaddingTakesOneBlockOrTwo) {
    // 55 bytes leave room for the length in the last block, 56 do not; every byte
    // value occurs, so a sign slip in the word assembly shows.
    testing::TempDir dir;
    for (const std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 4099u}) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
        const auto file = dir / ("bytes-" + std::to_string(length));
        testing::WriteBytes(file, bytes);
        const testing::ProcessResult r = testing::Spawn({"md5sum", file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Hex(Md5(bytes)), r.out.substr(0, 32)) << length << " bytes";
    }
}

}  // namespace
}  // namespace veltrin
