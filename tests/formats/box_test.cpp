#include "formats/isobmff/box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "formats/format_error.h"

namespace veltrin {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(IsoBoxes, SizesOfEveryKindAreRead) {
    // ftyp of 12 bytes, a free box with a 64-bit size of 16, a uuid box of 24 + 2, and
    // an mdat of size 0 that reaches to the end.
    const auto file = Bytes({0, 0, 0, 12, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',             //
                             0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 16,          //
                             0, 0, 0, 26, 'u', 'u', 'i', 'd', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,  //
                             11, 12, 13, 14, 15, 16, 0xAA, 0xBB,                               //
                             0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2, 3});
    const std::vector<Box> boxes = ReadBoxes(file, 0, file.size());
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_TRUE(boxes[0].Is("ftyp"));
    EXPECT_EQ(boxes[1].headerSize, 16u);
    EXPECT_EQ(boxes[1].size, 16u);
    EXPECT_EQ(boxes[2].headerSize, 24u);
    EXPECT_EQ(boxes[2].userType[15], 16);
    EXPECT_EQ(boxes[2].ContentSize(), 2u);
    EXPECT_EQ(boxes[3].offset, 54u);
    EXPECT_EQ(boxes[3].size, 11u);
    ASSERT_TRUE(FindBox(boxes, "mdat"));
    EXPECT_FALSE(FindBox(boxes, "moov"));

    const auto header = BoxFromHeader(std::span(file).subspan(54, 8), 1000, 1011);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, 11u);
    EXPECT_EQ(header->offset, 1000u);
}

TEST(IsoBoxes, BoxesThatClaimMoreThanTheyHaveAreRefused) {
    const std::vector<std::vector<std::uint8_t>> damaged{
        Bytes({0, 0, 0, 9, 'f', 'r', 'e', 'e'}),                                   // beyond the end
        Bytes({0, 0, 0, 4, 'f', 'r', 'e', 'e'}),                                   // smaller than its header
        Bytes({0, 0, 0, 1, 'f', 'r', 'e', 'e', 0xFF, 0, 0, 0, 0, 0, 0, 0}),      // a huge 64-bit size
        Bytes({0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0}),                             // a 64-bit size cut short
        Bytes({0, 0, 0, 8, 'u', 'u', 'i', 'd'}),                                   // no room for its user type
        Bytes({0, 0, 0}),                                                          // a header cut short
    };
    for (const auto& file : damaged) {
        EXPECT_THROW(ReadBoxes(file, 0, file.size()), FormatFailure) << file.size();
        EXPECT_FALSE(BoxFromHeader(file, 0, file.size())) << file.size();
    }
}

}  // namespace
}  // namespace veltrin
