/*
 * Checks widening of a byte above 0x7F, truncation by capacity, and that null text drops the
 * earlier buffer.
 */
#include "common/catalog/cstring_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace CORVALEN_UNIT {

TEST(CStringBuffer, WidensBytes) {
    CStringBuffer buffer("a\xE9z");
    EXPECT_EQ(std::u16string(buffer.get()), u"a\u00e9z");
    // Capacity 4 leaves room for three characters and the terminator.
    buffer.assign("abcdef", 4);
    EXPECT_EQ(std::u16string(buffer.get()), u"abc");
    buffer.assign(nullptr);
    EXPECT_EQ(buffer.get(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
