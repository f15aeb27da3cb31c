// Aligned byte buffers: where the usable bytes start and how many there are; and the 16-bit
// string helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/string16.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

TEST(AlignedBuffer, DataStartsAtTheAlignmentAndHoldsAtLeastWhatWasAsked) {
    struct Case {
        uint32_t bytes;
        uint32_t alignment;
    };
    for (const Case c : {Case{1024, 512}, Case{65536, 4096}, Case{100, 1}, Case{1, 8}, Case{0, 64},
                         Case{4096, 512}}) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes at " << c.alignment);
        const AlignedBuffer buffer(c.bytes, c.alignment);
        ASSERT_NE(buffer.GetData(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % c.alignment, 0u);
        EXPECT_GE(buffer.GetSize(), c.bytes);
        // The block holds bytes + alignment - 1, and the padding before the aligned start is taken
        // off the usable size. For 1024 bytes at 512 that leaves between 1024 and 1535; at
        // alignment 1 there is no padding, so the size is exact.
        EXPECT_LE(buffer.GetSize(), c.bytes + c.alignment - 1);
        if (c.alignment == 1) {
            EXPECT_EQ(buffer.GetSize(), c.bytes);
        }
        // Every usable byte can be written (AddressSanitizer checks the block's bounds).
        std::memset(buffer.GetData(), 0xA5, buffer.GetSize());
    }
}

TEST(AlignedBuffer, AllocateReplacesTheBlock) {
    AlignedBuffer buffer(512, 512);
    // The second request raises the alignment as well as the size, so the data pointer must be
    // worked out anew for the new block.
    buffer.Allocate(8192, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 4096, 0u);
    EXPECT_GE(buffer.GetSize(), 8192u);
    std::memset(buffer.GetData(), 0, 8192);
}

TEST(AlignedBuffer, AnImpossibleSizeThrowsOutOfMemory) {
    try {
        // The padded total, UINT32_MAX + 4095, does not fit in 32 bits and is refused before
        // malloc is called, so the result does not depend on the machine's memory.
        const AlignedBuffer buffer(UINT32_MAX, 4096);
        FAIL() << "allocated";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kOutOfMemory);
    }
}

TEST(String16, CopyStopsAtTheMaximumOrTheTerminator) {
    const char16_t source[] = u"abcde";
    struct Case {
        size_t max;
        const char16_t* expected;
    };
    for (const Case c : {Case{3, u"abc"}, Case{5, u"abcde"}, Case{9, u"abcde"}, Case{0, u""}}) {
        SCOPED_TRACE(c.max);
        char16_t destination[12];
        // The marker fills the whole array, so a write past the terminator shows up.
        std::fill(std::begin(destination), std::end(destination), u'#');
        // The maximum leaves out the terminator: 3 writes four units, "abc" and a zero.
        CopyString16(destination, source, c.max);
        const size_t length = std::char_traits<char16_t>::length(c.expected);
        // Comparing length + 1 units includes the terminator, since a string built from a pointer
        // and a count does not stop at a zero.
        EXPECT_EQ(std::u16string(destination, length + 1), std::u16string(c.expected, length + 1));
        EXPECT_EQ(destination[length + 1], u'#');  // nothing written behind the terminator
    }
}

TEST(String16, NullArgumentsAndLength) {
    CopyString16(nullptr, u"abc", 3);  // nothing happens
    char16_t destination[4] = {u'x', u'x', u'x', u'x'};
    CopyString16(destination, nullptr, 3);
    EXPECT_EQ(destination[0], 0);
    // A null source writes just the terminator, so the second unit keeps its old value.
    EXPECT_EQ(destination[1], u'x');
    EXPECT_EQ(StringLength16(nullptr), 0u);
    EXPECT_EQ(StringLength16(u""), 0u);
    EXPECT_EQ(StringLength16(u"disk 1"), 6u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
