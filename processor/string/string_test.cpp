/*
 * Checks each way of making a String, null pointers included, and then assignment and the
 * terminated buffer.
 */
#include "processor/string/string.h"

#include <gtest/gtest.h>

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

TEST(StringTest, Constructors) {
    EXPECT_TRUE(String().isEmpty());
    // The cast picks the overload, as a bare nullptr would fit several constructors.
    EXPECT_TRUE(String(static_cast<const char16_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_EQ(String(u"abc"), icu::UnicodeString(u"abc"));
    EXPECT_EQ(String(u"abcdef", 3), icu::UnicodeString(u"abc"));
    EXPECT_EQ(String(u"abc", -1).length(), 3);
    // 0x141 does not fit into one byte, so it shows that whole 16-bit units are taken over.
    const unsigned short wide[] = {0x41, 0x141, 0};
    EXPECT_EQ(String(wide), icu::UnicodeString(u"A\u0141"));
    EXPECT_EQ(String(wide, 1), icu::UnicodeString(u"A"));
    EXPECT_EQ(String("plain text"), icu::UnicodeString(u"plain text"));

    String copy(String(u"x"));
    copy = icu::UnicodeString(u"yz");
    EXPECT_EQ(copy.length(), 2);
    // The pointer belongs to copy and holds only until copy is changed.
    const char16_t* terminated = copy.GetTerminatedBuffer();
    EXPECT_EQ(terminated[2], 0);
    EXPECT_EQ(std::u16string(terminated), u"yz");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
