/*
 * Checks that a message text is found by its number and filled with arguments in order.
 */
#include "core/messages.h"

#include <gtest/gtest.h>

namespace veltrin {
namespace {

TEST(TheStringTable, formatsMessagesByNumber) {
    EXPECT_EQ(MessageText(134), "Not a jpg file.");
    EXPECT_EQ(MessageText(130), "");  // a number without a text
    EXPECT_EQ(FormatMessage(131, 3), "3 file(s) updated.");
    EXPECT_EQ(FormatMessage(132, 1, 3), "Processing file 1 of 3.");
    // The inserted text ends in a full stop and the message adds its own, hence two.
    EXPECT_EQ(FormatMessage(129, std::string("Not a jpg file.")), "Error: Not a jpg file..");
    // Percent signs in an inserted path must stay text, not be read as further placeholders.
    EXPECT_EQ(FormatMessage(133, std::string("/a/%d%s.jpg")), "Bad jpg format /a/%d%s.jpg.");
    EXPECT_EQ(FormatMessage(147, 12, 0), "12 photo(s) shown, 0 unreadable.");
    EXPECT_EQ(FormatMessage(147, -1, 2147483647), "-1 photo(s) shown, 2147483647 unreadable.");
    EXPECT_EQ(MessagePrompt(57664), "Display program information, version number and copyright.");
}

}  // namespace
}  // namespace veltrin
