/*
 * Drives the memory stream through owned, borrowed and given buffers and compares the space, the
 * status and the bytes after each step. Several tests aim at the edges of the space: the last
 * offset, one past it, and counts whose sum with the position does not fit 32 bits. Others check
 * that loads swap bytes while saves do not, and that misuse ends the program with its message.
 */
#include "toolkit/stream/fx_memory_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::LoadStream;
using ToolkitTesting::Taken;
using ToolkitTesting::Word;

TEST(FXMemoryStream, OwnedBufferGrowsToExactlyTheBytesWritten) {
    FXMemoryStream store;
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    EXPECT_EQ(store.getSpace(), 1u);
    // The write ends at 4, past the single byte of space, so the buffer grows to 4; the next two
    // writes end at 12 and 15.
    store << uint32_t{1};
    EXPECT_EQ(store.getSpace(), 4u);
    store << uint64_t{2};
    const uint8_t bytes[3] = {7, 8, 9};
    store.save(bytes, 3);
    EXPECT_EQ(store.getSpace(), 15u);
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    store.takeBuffer(buffer, size);
    EXPECT_EQ(size, 15u);
    // The 64-bit 2 appears as two words, low word first, because saves keep the little-endian
    // order of the host.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size),
              Word(1) + Word(2) + Word(0) + "\x07\x08\x09");
    std::free(buffer);
    EXPECT_EQ(store.getSpace(), 0u);
    // Taking the buffer leaves the stream open and its status untouched, so close still succeeds.
    EXPECT_TRUE(store.close());
    FXMemoryStream sized;
    ASSERT_TRUE(sized.open(nullptr, 0, FXStreamSave));
    EXPECT_EQ(sized.getSpace(), 1u);
    ASSERT_TRUE(sized.close());
    ASSERT_TRUE(sized.open(nullptr, 64, FXStreamSave));
    EXPECT_EQ(sized.getSpace(), 64u);
    sized << uint32_t{5};
    // 4 bytes fit into 64, and the space does not shrink to what was written. A reader of the
    // buffer would need the position to know how much of it is data.
    EXPECT_EQ(sized.getSpace(), 64u);
    EXPECT_TRUE(sized.close());
}

TEST(FXMemoryStream, LoadPastTheSpaceLeavesTheDestination) {
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FXMemoryStream store;
    ASSERT_TRUE(store.open(buffer, 8, FXStreamLoad));
    // Two bytes are left from here, and a 4-byte load takes all or nothing.
    ASSERT_TRUE(store.position(6));
    uint32_t value = 0xDEADBEEF;
    store >> value;
    EXPECT_EQ(store.status(), FXStreamEnd);
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_FALSE(store.close());
    // With swapping set too: the bytes that did not arrive are not turned around either.
    ASSERT_TRUE(store.open(buffer, 8, FXStreamLoad));
    store.swapBytes(true);
    ASSERT_TRUE(store.position(6));
    store >> value;
    EXPECT_EQ(value, 0xDEADBEEFu);
    uint16_t units[2] = {0x1234, 0x5678};
    // The status is already FXStreamEnd from the load before, so nothing is copied and the swap is
    // skipped as well.
    store.load(units, 2);
    EXPECT_EQ(units[0], 0x1234);
    EXPECT_EQ(units[1], 0x5678);
    EXPECT_FALSE(store.close());
}

// Position and count are compared without wrapping around 32 bits: a huge count is refused
// instead of copying outside the buffer.
TEST(FXMemoryStream, HugeCountsDoNotWrapPastTheTest) {
    uint8_t buffer[16] = {};
    uint8_t destination[16] = {};
    {
        FXMemoryStream store;
        ASSERT_TRUE(store.open(buffer, 16, FXStreamLoad));
        ASSERT_TRUE(store.position(8));
        store.load(destination, 0xFFFFFFFCu);  // 8 + that wraps to 4 in 32 bits
        EXPECT_EQ(store.status(), FXStreamEnd);
    }
    {
        FXMemoryStream store;
        ASSERT_TRUE(store.open(buffer, 16, FXStreamSave));
        ASSERT_TRUE(store.position(8));
        // Both directions make the same 64-bit sum, 0x100000004, which is more than 16; only the
        // status differs.
        store.save(destination, 0xFFFFFFFCu);
        EXPECT_EQ(store.status(), FXStreamFull);
    }
    {
        // Unlimited space: the caller vouches for the buffer, but not past 4 GiB.
        FXMemoryStream store;
        ASSERT_TRUE(store.open(buffer, FXStreamLoad));
        EXPECT_EQ(store.getSpace(), FXMemoryStream::kUnlimited);
        // Within the unlimited space, so the seek succeeds without touching memory. The load of 32
        // bytes would end at 0x100000010 and is refused before the copy.
        ASSERT_TRUE(store.position(0xFFFFFFF0u));
        store.load(destination, 32);
        EXPECT_EQ(store.status(), FXStreamEnd);
    }
    {
        // 2-byte units whose byte count does not fit 32 bits.
        FXMemoryStream store;
        ASSERT_TRUE(store.open(buffer, FXStreamLoad));
        uint16_t units[2] = {};
        // 0x80000001 units of 2 bytes are 0x100000002 bytes, which 32 bits would cut to 2. The
        // base class sets the error without calling loadItems.
        store.load(units, 0x80000001u);
        EXPECT_EQ(store.status(), FXStreamEnd);
    }
}

TEST(FXMemoryStream, LoadsSwapWhenAskedAndSavesNever) {
    // One run for each width, 2, 4 and 8 bytes, then a single byte that swapping must not change,
    // then a signed 4-byte value.
    const std::string bytes = std::string("\x01\x02", 2) + "\x01\x02\x03\x04" +
                              "\x01\x02\x03\x04\x05\x06\x07\x08" + "\xAB" + "\x01\x02\x03\x04";
    LoadStream load(bytes);
    load->swapBytes(true);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    uint8_t u8 = 0;
    int32_t s32 = 0;
    load->load(&u16, 1);
    *load >> u32 >> u64;
    load->load(&u8, 1);
    *load >> s32;
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(u32, 0x01020304u);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(s32, 0x01020304);
    LoadStream plain(bytes);
    plain->load(&u16, 1);
    *plain >> u32 >> u64;
    // Without swapping, the first byte is the low one on a little-endian host.
    EXPECT_EQ(u16, 0x0201);
    EXPECT_EQ(u32, 0x04030201u);
    EXPECT_EQ(u64, 0x0807060504030201ull);
    FXMemoryStream save;
    ASSERT_TRUE(save.open(nullptr, FXStreamSave));
    save.swapBytes(true);
    const uint16_t units[2] = {0x0102, 0x0304};
    save.save(units, 2);
    save << uint32_t{0x05060708};
    // The order is that of an unswapped save, although swapBytes was set before it.
    EXPECT_EQ(Taken(save), std::string("\x02\x01\x04\x03\x08\x07\x06\x05", 8));
}

TEST(FXMemoryStream, PositionWithinAndBeyondTheSpace) {
    uint8_t buffer[8] = {};
    FXMemoryStream store;
    ASSERT_TRUE(store.open(buffer, 8, FXStreamSave));
    // Offset 8 is the end of the 8 bytes, a valid place to stand.
    EXPECT_TRUE(store.position(8));
    EXPECT_FALSE(store.position(9));  // the caller's buffer does not grow
    EXPECT_EQ(store.status(), FXStreamFull);
    EXPECT_FALSE(store.close());
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    EXPECT_TRUE(store.position(100));  // an owned buffer does
    EXPECT_EQ(store.getSpace(), 100u);
    store << uint32_t{0xAABBCCDD};
    // The 4 bytes go in at offset 100, so the space becomes 104.
    EXPECT_EQ(store.getSpace(), 104u);
    EXPECT_TRUE(store.close());
    ASSERT_TRUE(store.open(buffer, 8, FXStreamLoad));
    EXPECT_FALSE(store.position(9));
    // The same offset that gave FXStreamFull for a save is the end of the data for a load.
    EXPECT_EQ(store.status(), FXStreamEnd);
    EXPECT_FALSE(store.close());
}

TEST(FXMemoryStream, GivenBuffersAndSpace) {
    FXMemoryStream store;
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    auto* given = static_cast<uint8_t*>(std::malloc(8));
    std::memset(given, 0, 8);
    store.giveBuffer(given, 8);  // the first owned buffer is freed, this one owned
    EXPECT_EQ(store.getSpace(), 8u);
    store << uint32_t{0x01020304};
    // The position is 4 after the first word, so the cut leaves exactly what was written.
    store.setSpace(4);
    EXPECT_EQ(store.getSpace(), 4u);
    // An equal size needs no resize and sets no error.
    store.setSpace(4);
    store << uint32_t{5};
    // The second word starts at 4 and ends at 8, so the buffer cut to 4 grows again.
    EXPECT_EQ(store.getSpace(), 8u);
    // Giving back the buffer the stream owns keeps it (it is not freed and then used).
    uint8_t* same = nullptr;
    uint32_t size = 0;
    store.takeBuffer(same, size);
    store.giveBuffer(same, size);
    // The stream owns this block by now, so the second call meets the pointer test in use.
    store.giveBuffer(same, size);
    EXPECT_EQ(Taken(store), Word(0x01020304) + Word(5));
}

TEST(FXMemoryStream, MisuseEndsTheProgram) {
    uint8_t buffer[4] = {};
    // Each block below breaks one precondition inside a child process and matches the message
    // written there.
    EXPECT_DEATH(
        {
            FXMemoryStream store;
            (void)store.open(buffer, 4, FXStreamLoad);
            store.giveBuffer(nullptr, 4);
        },
        "FXMemoryStream::giveBuffer: NULL buffer argument");
    // A caller's buffer cannot be resized, as the stream did not allocate it.
    EXPECT_DEATH(
        {
            FXMemoryStream store;
            (void)store.open(buffer, 4, FXStreamLoad);
            store.setSpace(8);
        },
        "FXMemoryStream::setSpace: cannot resize non-owned data buffer");
    EXPECT_DEATH(
        {
            FXMemoryStream store;
            (void)store.open(buffer, 4, FXStreamLoad);
            store << uint32_t{1};
        },
        "FXMemoryStream::saveItems: wrong stream direction");
    EXPECT_DEATH(
        {
            FXMemoryStream store;
            (void)store.open(nullptr, FXStreamSave);
            uint32_t value;
            store >> value;
        },
        "FXMemoryStream::loadItems: wrong stream direction");
    EXPECT_DEATH(
        {
            FXMemoryStream store;
            (void)store.position(0);
        },
        "FXMemoryStream::position: stream is not open");
    EXPECT_DEATH(
        {
            FXMemoryStream store;
            (void)store.open(buffer, 4, FXStreamLoad);
            (void)store.open(buffer, 4, FXStreamLoad);
        },
        "FXMemoryStream::open: stream is already open");
}

}  // namespace CORVALEN_UNIT
}  // namespace
