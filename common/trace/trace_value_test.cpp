/*
 * Checks that trace values own their copies through copying, moving, assignment and clearing, and
 * that null and empty input give null pointers.
 */
#include "common/trace/trace_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {
namespace CORVALEN_UNIT {

TEST(TraceValue, OwnsCopiesAndBecomesEmptyWhenCleared) {
    char text[] = "sda1";
    Common::TraceValue v = Common::TraceValue::Text8(text);
    // Changing the source afterwards shows that the value does not borrow it.
    text[0] = 'X';
    EXPECT_EQ(v.type(), Common::TraceValueType::kText8);
    EXPECT_STREQ(v.AsText8(), "sda1");

    Common::TraceValue copy = v;
    // Separate buffers, so each value can free its own.
    EXPECT_NE(copy.AsText8(), v.AsText8());
    EXPECT_STREQ(copy.AsText8(), "sda1");

    Common::TraceValue moved = std::move(copy);
    EXPECT_EQ(copy.type(), Common::TraceValueType::kEmpty);
    // Three values came from one text; clearing this one must leave the moved one readable.
    v.Clear();
    EXPECT_EQ(v.type(), Common::TraceValueType::kEmpty);
    EXPECT_STREQ(moved.AsText8(), "sda1");

    const uint8_t bytes[3] = {1, 2, 3};
    Common::TraceValue b = Common::TraceValue::Bytes(bytes, 3);
    Common::TraceValue b2;
    // Assigns to an existing value, which takes the assignment operator rather than the copy
    // constructor.
    b2 = b;
    ASSERT_EQ(b2.BytesLength(), 3u);
    EXPECT_EQ(std::memcmp(b2.BytesData(), bytes, 3), 0);
    EXPECT_EQ(Common::TraceValue::Bytes(nullptr, 0).BytesData(), nullptr);

    EXPECT_EQ(Common::TraceValue::Text16(nullptr).AsText16(), nullptr);
    EXPECT_EQ(std::u16string(Common::TraceValue::Text16(u"\u00e9").AsText16()), u"\u00e9");
    EXPECT_EQ(Common::TraceValue::Long64(-5).AsLong64(), -5);
    EXPECT_EQ(Common::TraceValue::Date(3.5).type(), Common::TraceValueType::kDate);
}

}  // namespace CORVALEN_UNIT
}  // namespace
