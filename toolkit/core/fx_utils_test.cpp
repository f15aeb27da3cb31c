/*
 * Unit tests for the toolkit's small helpers: heap blocks, floating-point classes, the random
 * sequence, sleeping, key characters and the string hash. The tests share no state, so they can
 * run in any order. The key and hash tests loop over tables of cases and print the failing input,
 * so a new case needs just one more row.
 */
#include "toolkit/core/fx_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/text.h"
#include "toolkit/core/fx_hash.h"
#include "toolkit/core/fx_heap.h"

namespace {
namespace CORVALEN_UNIT {

// Follows one block pointer through its life; each call takes the pointer's address and updates it
// in place.
TEST(HeapBlockTest, AllocateResizeDuplicateAndFree) {
    void* block = nullptr;
    ASSERT_TRUE(fxzalloc(&block, 64));
    const std::vector<char> zeros(64, 0);
    EXPECT_EQ(std::memcmp(block, zeros.data(), 64), 0);
    std::memcpy(block, "kept", 5);
    // Growing from 64 to 100000 bytes may move the block, so the text is read back through the
    // updated pointer.
    ASSERT_TRUE(fxresize(&block, 100000));
    EXPECT_STREQ(static_cast<char*>(block), "kept");
    EXPECT_TRUE(fxresize(&block, 0));
    EXPECT_EQ(block, nullptr);

    // The pointer starts out non-null so that the check after the failed copy can tell that it was
    // set to null.
    void* copy = &block;
    EXPECT_FALSE(fxdupblock(&copy, 4, nullptr));
    EXPECT_EQ(copy, nullptr);
    ASSERT_TRUE(fxdupblock(&copy, 3, "abc"));
    EXPECT_EQ(std::memcmp(copy, "abc", 3), 0);
    fxfree(&copy);
    EXPECT_EQ(copy, nullptr);
    fxfree(&copy);  // a null block is left alone

    // A request for zero bytes must succeed, and its result must be accepted by fxfree.
    ASSERT_TRUE(fxalloc(&block, 0));
    fxfree(&block);
    char16_t* wide = fxdupwide(u"caf\u00e9");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    // fxfree works on a void pointer variable, so the typed pointer is copied into one first.
    void* wideBlock = wide;
    fxfree(&wideBlock);
    EXPECT_EQ(fxdupwide(nullptr), nullptr);
}

TEST(FloatClassTest, FiniteInfiniteAndNotANumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(fxdoubleclass(0.0), 0);
    EXPECT_EQ(fxdoubleclass(-1e308), 0);
    EXPECT_EQ(fxdoubleclass(inf), 1);
    EXPECT_EQ(fxdoubleclass(-inf), -1);
    EXPECT_EQ(fxdoubleclass(nan), 2);
    EXPECT_EQ(fxdoubleclass(-nan), -2);
    // The smallest subnormal is close to zero but still finite.
    EXPECT_EQ(fxfloatclass(std::numeric_limits<float>::denorm_min()), 0);
    EXPECT_EQ(fxfloatclass(-std::numeric_limits<float>::infinity()), -1);
    EXPECT_EQ(fxfloatclass(-std::numeric_limits<float>::quiet_NaN()), -2);
}

TEST(RandomTest, TheSequenceOfTheLinearCongruentialGenerator) {
    uint32_t seed = 0;
    EXPECT_EQ(fxnextrandom(seed), 1013904223u);
    EXPECT_EQ(fxnextrandom(seed), 1196435762u);
    EXPECT_EQ(fxnextrandom(seed), 3519870697u);
    // The seed holds the last result, which is what makes the next call continue the sequence.
    EXPECT_EQ(seed, 3519870697u);
}

// Checks just the lower bound, because the scheduler may wake the thread later than asked. The
// steady clock is unaffected by changes to the system time.
TEST(SleepTest, SleepsAtLeastTheTime) {
    const auto start = std::chrono::steady_clock::now();
    fxsleep(20000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(20000));
}

TEST(KeyCharTest, CharactersOfKeys) {
    struct Case {
        uint32_t key;
        uint32_t state;
        uint32_t character;
    };
    // The rows include the edges of the plain range (31 and 32, 255 and 256), keys that type
    // nothing (0xFF51, 0x7F95), and a third-level state on a key without such a character ('1').
    const Case cases[] = {
        {'a', 0x4, 1},      {'z', 0x4, 26},      {'A', 0x4, 'A'},    {'a', 0x1, 'a'},
        {'0', 0x2000, '}'}, {'7', 0x2000, '{'},  {'8', 0x2000, '['}, {'9', 0x2000, ']'},
        {'q', 0x2000, '@'}, {223, 0x2000, '\\'}, {'1', 0x2000, '1'}, {223, 0, 223},
        {0x7F80, 0, ' '},   {0x7F89, 0, 9},      {0x7F8D, 0, 13},    {0x7FAA, 0, '*'},
        {0x7FAB, 0, '+'},   {0x7FAD, 0, '-'},    {0x7FAE, 0, '.'},   {0x7FAF, 0, '/'},
        {0x7FB0, 0, '0'},   {0x7FB9, 0, '9'},    {0x7FBD, 0, '='},   {0xFF08, 0, 8},
        {0xFF09, 0, 9},     {0xFF0A, 0, 10},     {0xFF0B, 0, 11},    {0xFF0D, 0, 13},
        {0xFF1B, 0, 27},    {0xFF51, 0, 0},      {0x7F95, 0, 0},     {31, 0, 0},
        {32, 0, ' '},       {255, 0, 255},       {256, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fxkeychar(c.key, c.state), c.character)
            << std::hex << c.key << " state " << c.state;
    }
}

// Values from a separate model of the hash, written from its definition.
TEST(StringHashTest, UpperCasedKeysAndTheFoldedTopNibble) {
    struct Case {
        const char* key;
        int32_t hash;
    };
    // Each unit is added after a shift by four bits: the accented word upper-cases to 0xC9, 0x54,
    // 0xC9 and gives 0xCF09. The sharp s counts as two S, which brings its word to 0x58966875; the
    // top nibble 5 is then folded into bits 4 to 7, leaving 0x8966825. That literal is split
    // because the following 'e' would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"A", 0x41},
        {"a", 0x41},
        {"Width", 0x5bd988},
        {"SETTINGS", 0xa98e7b3},
        {"Heightnormal", 0x2f2557c},
        {"the quick brown fox jumps", 0x8b541a3},
        {"\xc3\xa9t\xc3\xa9", 0xcf09},
        {"stra\xc3\x9f"
         "e",
         0x8966825},
        {"zzzzzzzzzzzz", 0x50ffffa},
    };
    for (const Case& c : cases) {
        const std::u16string key = TestSupport::U16(c.key);
        EXPECT_EQ(fxstrhash(key.c_str()), c.hash) << c.key;
    }
    // Units after a NUL do not count.
    const char16_t withNul[] = {u'A', 0, u'B'};
    EXPECT_EQ(fxstrhash(FXString(withNul, 3)), 0x41);
}

}  // namespace CORVALEN_UNIT
}  // namespace
