/*
 * Checks that a block outlives the loss of one of its two references and that size 0 gives no
 * data.
 */
#include "processor/variant/binary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
namespace CORVALEN_UNIT {

TEST(Binary, HoldsItsBlockWhileCounted) {
    auto block = Processor::MakeObject<Processor::Binary>(5);
    EXPECT_EQ(block->GetSize(), 5u);
    ASSERT_NE(block->GetData(), nullptr);
    std::memcpy(block->GetData(), "abcde", 5);
    Processor::ObjectRef<Processor::Binary> second = block;
    EXPECT_EQ(block->GetCount(), 2);
    // Dropping the first reference leaves second as the owner; the bytes must still be there.
    block.Reset();
    EXPECT_EQ(std::memcmp(second->GetData(), "abcde", 5), 0);
}

TEST(Binary, EmptyBlockHasNoData) {
    auto block = Processor::MakeObject<Processor::Binary>(0);
    EXPECT_EQ(block->GetSize(), 0u);
    EXPECT_EQ(block->GetData(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
