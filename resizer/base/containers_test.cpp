// The resizer's containers against plain models (std::vector<bool>, std::map) over random
// operations, and their edge cases and errors.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/block_list.h"
#include "resizer/base/counted_bitmap.h"
#include "resizer/base/counter_reservation.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
#include "resizer/base/remap_table.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

// Narrows each UTF-16 unit to one char, so only ASCII texts come through unchanged.
std::string TextOf(const Common::Error& error) {
    std::string text;
    for (char16_t c : error.GetMessage()) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// Gives the text of the Error that f raises, or an empty string when it raises none, so a missing
// raise fails the comparison with the expected text. Exceptions of other types are not caught
// here.
template <typename F>
std::string RaisedText(F&& f) {
    try {
        f();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), kInternalErrorCode);
        return TextOf(error);
    }
    return "";
}

// skip goes down only at a set bit, because && stops before skip-- at a clear one. With bits 1, 4
// and 6 set and skip 1, bit 1 uses up the skip and 4 is returned.
uint32_t ModelFindSet(const std::vector<bool>& m, uint32_t from, uint32_t skip, uint32_t end) {
    for (uint64_t i = from; i < std::min<uint64_t>(end, m.size()); ++i) {
        if (m[i] && skip-- == 0) {
            return static_cast<uint32_t>(i);
        }
    }
    return Bitmap::kNone;
}

// Unlike the model for set bits, this one does not clamp end to the size, since positions past the
// vector count as clear. The size test must come first, or m[i] would read outside the vector.
uint32_t ModelFindClear(const std::vector<bool>& m, uint32_t from, uint32_t skip, uint32_t end) {
    for (uint64_t i = from; i < end; ++i) {
        if ((i >= m.size() || !m[i]) && skip-- == 0) {
            return static_cast<uint32_t>(i);
        }
    }
    return Bitmap::kNone;
}

// Gives 0 when from >= to, so callers may pass the two ends in either order.
uint32_t ModelCount(const std::vector<bool>& m, uint32_t from, uint32_t to) {
    uint32_t n = 0;
    for (uint64_t i = from; i < std::min<uint64_t>(to, m.size()); ++i) {
        n += m[i] ? 1 : 0;
    }
    return n;
}

// Applies random operations to a bitmap and a bool vector side by side and compares their answers.
// The fixed seed makes a failing sequence repeat on the next run.
TEST(BitmapTest, AgreesWithBoolVectorOverRandomOperations) {
    std::mt19937 random(7);
    // 31, 32 and 33 sit around a word boundary, and sizes such as 10, 129 and 4099 end in a
    // part-filled byte.
    for (uint32_t size : {1u, 10u, 31u, 32u, 33u, 100u, 129u, 1000u, 4099u}) {
        Bitmap bitmap;
        bitmap.Resize(size);
        std::vector<bool> model(size);
        CountedBitmap counted;
        for (int step = 0; step < 3000; ++step) {
            // Draws 0 to size + 1, so the count itself and one position past it occur as arguments
            // too.
            const uint32_t a = random() % (size + 2);
            const uint32_t b = random() % (size + 2);
            switch (random() % 7) {
                case 0:
                case 1:
                    // Set raises at or beyond the count, so those positions are left out here;
                    // EdgesAndErrors checks the raise.
                    if (a < size) {
                        bitmap.Set(a, random() % 2 == 0);
                        model[a] = bitmap.Test(a);
                    }
                    break;
                case 2:
                    // A range may end at the size itself, because to is exclusive.
                    if (std::max(a, b) <= size) {
                        const bool value = random() % 2 == 0;
                        bitmap.SetRange(std::min(a, b), std::max(a, b), value);
                        for (uint32_t i = std::min(a, b); i < std::max(a, b); ++i) {
                            model[i] = value;
                        }
                    }
                    break;
                case 3:
                    // The ends go in as drawn: a > b has to give 0, and an end past the size has
                    // to be cut to it.
                    ASSERT_EQ(bitmap.CountSet(a, b), ModelCount(model, a, b));
                    break;
                case 4: {
                    const uint32_t skip = random() % 5;
                    // About one search in four runs to the end of the bitmap; the others stop at
                    // b, which may lie before a and then has to give kNone.
                    const uint32_t end = random() % 4 == 0 ? Bitmap::kNone : b;
                    ASSERT_EQ(bitmap.FindSet(a, skip, end), ModelFindSet(model, a, skip, end));
                    break;
                }
                case 5: {
                    const uint32_t skip = random() % 5;
                    // b + 3 reaches up to size + 4, so some searches run past the count, where
                    // each position is clear.
                    ASSERT_EQ(bitmap.FindClear(a, skip, b + 3),
                              ModelFindClear(model, a, skip, b + 3));
                    break;
                }
                case 6: {
                    // Built again before each use, because other steps have changed the bitmap
                    // since the last build.
                    counted.Build(bitmap);
                    const uint32_t from = std::min(a, b);
                    const uint32_t to = std::max(a, b);
                    ASSERT_EQ(counted.Count(from, to), ModelCount(model, from, to))
                        << from << ".." << to;
                    const uint32_t n = random() % 8;
                    ASSERT_EQ(counted.FindNth(from, n, to), ModelFindSet(model, from, n, to));
                    break;
                }
            }
            // Runs after each step whatever the case was. The size test guards model[a], which has
            // no range check of its own.
            ASSERT_EQ(bitmap.Test(a), a < size && model[a]);
        }
    }
}

TEST(BitmapTest, EdgesAndErrors) {
    Bitmap bitmap;
    bitmap.Resize(100);
    EXPECT_FALSE(bitmap.Test(100));
    // With 100 bits, 99 is the last valid index and 100 the largest valid end of a range, so both
    // calls miss by one.
    EXPECT_EQ(RaisedText([&] { bitmap.Set(100, true); }), "Internal error: invalid bitmap index");
    EXPECT_EQ(RaisedText([&] { bitmap.SetRange(0, 101, true); }),
              "Internal error: invalid bitmap index");
    bitmap.SetRange(5, 5, true);  // empty range
    EXPECT_EQ(bitmap.CountSet(0, 100), 0u);

    // Shrink from 100 to 40 clears 40..63 and keeps 64..99 in storage; Resize clears them.
    bitmap.SetRange(0, 100, true);
    bitmap.Shrink(40);
    EXPECT_EQ(bitmap.Count(), 40u);
    // The storage is read directly, because Test answers false from position 40 on and would not
    // show what the words still hold.
    const uint8_t* bytes = bitmap.Bytes();
    EXPECT_EQ(bytes[5], 0xFF & 0x00);  // bits 40..47
    EXPECT_EQ(bytes[7], 0x00);         // bits 56..63
    EXPECT_EQ(bytes[8], 0xFF);         // bits 64..71 kept
    EXPECT_EQ(bytes[4], 0xFF);         // bits 32..39 kept
    EXPECT_EQ(RaisedText([&] { bitmap.Shrink(41); }),
              "Internal error: Bitmap::Shrink only shrinks");
    // The count goes from 40 to 100, so new storage is taken although the old words would have
    // been enough.
    bitmap.Resize(100);
    EXPECT_EQ(bitmap.CountSet(0, 100), 0u);

    Bitmap small;
    small.Resize(10);
    // 12 + 3 = 15 lies below the end of 20. With skip 9 the position would be 21, so the next
    // search finds none.
    EXPECT_EQ(small.FindClear(12, 3, 20), 15u);  // beyond the end: from + skip
    EXPECT_EQ(small.FindClear(12, 9, 20), Bitmap::kNone);
    Bitmap copy;
    small.Set(3, true);
    copy.Assign(small);
    EXPECT_TRUE(copy.Test(3));
    EXPECT_EQ(copy.Count(), 10u);

    BitmapUnion both;
    // small has only bit 3 set and bitmap is all clear after its Resize, so the true answer at 3
    // can come only from small.
    both.Init(small, bitmap);
    EXPECT_EQ(both.Size(), 10u);
    EXPECT_TRUE(both.Test(3));
    EXPECT_FALSE(both.Test(4));
}

TEST(NumberArrayTest, AgreesWithVectorAndStraddlesWords) {
    std::mt19937 random(11);
    // The largest value decides how many bits an element needs: 5 needs 3 and 0x7FFFFFFF needs 31.
    // Such widths do not divide 32, so some elements lie across two words.
    for (uint32_t largest : {1u, 2u, 5u, 255u, 1000u, 0xFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        NumberArray array;
        array.Resize(997, largest);
        std::vector<uint32_t> model(997);
        for (int step = 0; step < 5000; ++step) {
            const uint32_t i = random() % 997;
            // Widened before adding 1: for 0xFFFFFFFF a 32-bit sum would be 0, and the remainder a
            // division by zero.
            const uint32_t v = static_cast<uint32_t>(random() % (uint64_t{largest} + 1));
            array.Put(i, v);
            model[i] = v;
            // Drawn apart from i, so a Put that disturbs another element can show up. Elements not
            // yet written are expected to read 0, as in the model.
            const uint32_t j = random() % 997;
            ASSERT_EQ(array.Get(j), model[j]) << largest;
        }
    }
}

TEST(NumberArrayTest, WidthStorageAndErrors) {
    NumberArray array;
    array.Resize(10, 5);
    EXPECT_EQ(array.Width(), 3);
    // 27 is (10 - 1) * 3, the bit where the last element starts. The byte sum is then rounded down
    // to a multiple of 4, that is to whole 32-bit words: 92 bytes are 736 bits, enough for the 700
    // of the second case.
    EXPECT_EQ(NumberArray::StorageBytes(10, 3), 8u);    // 27 / 8 + 8 = 11 -> 8
    EXPECT_EQ(NumberArray::StorageBytes(100, 7), 92u);  // 693 / 8 + 8 = 94 -> 92
    // The limit is the largest value given to Resize, not the width: 6 would fit in 3 bits and is
    // still refused.
    EXPECT_EQ(RaisedText([&] { array.Put(0, 6); }), "Internal error: invalid array value to set");
    EXPECT_EQ(RaisedText([&] { (void)array.Get(10); }),
              "Internal error: invalid array index to get");
    EXPECT_EQ(RaisedText([&] { array.Put(10, 1); }), "Internal error: invalid array index to set");
    EXPECT_EQ(RaisedText([&] { array.Shrink(11); }),
              "Internal error: NumberArray::Shrink only shrinks");
    // Index 4 was valid among ten elements; after the shrink 3 is the last one.
    array.Shrink(4);
    EXPECT_EQ(RaisedText([&] { (void)array.Get(4); }),
              "Internal error: invalid array index to get");

    // An array without elements raises texts of its own, even for index 0, instead of the invalid
    // index ones.
    NumberArray empty;
    empty.Resize(0, 7);
    EXPECT_EQ(RaisedText([&] { (void)empty.Get(0); }),
              "Internal error: attempt to get element from empty array");
    EXPECT_EQ(RaisedText([&] { empty.Put(0, 0); }),
              "Internal error: attempt to set element in empty array");
    // With a largest value of 0 the width is 0, yet the five elements exist: they read as 0 and
    // accept 0.
    NumberArray zeros;
    zeros.Resize(5, 0);
    EXPECT_EQ(zeros.Get(4), 0u);
    zeros.Put(4, 0);
    EXPECT_EQ(zeros.Width(), 0);
}

TEST(RemapTableTest, AgreesWithMapOverRandomBatches) {
    std::mt19937 random(5);
    RemapTable table;
    std::map<uint32_t, uint32_t> model;
    for (int batch = 0; batch < 200; ++batch) {
        // The batch is gathered here and applied to the model in one go, adds before removals,
        // whatever order they were drawn in. After Remove(7) and then Add(7, 5), key 7 is absent.
        std::map<uint32_t, uint32_t> added;
        std::map<uint32_t, bool> removed;
        const int operations = static_cast<int>(random() % 20);
        for (int k = 0; k < operations; ++k) {
            // With only 64 keys, repeats within a batch and across batches are common.
            const uint32_t key = random() % 64;
            if (random() % 4 == 0) {
                // The key may be absent from the table. Erasing it from the model then does
                // nothing, and the commit has to agree.
                table.Remove(key);
                removed[key] = true;
            } else {
                const uint32_t value = random() % 1000;
                table.Add(key, value);
                added[key] = value;
            }
        }
        // Within one batch the last add of a key wins, and a removal wins over every add.
        for (const auto& [key, value] : added) {
            model[key] = value;
        }
        for (const auto& [key, yes] : removed) {
            model.erase(key);
        }
        table.Commit();
        ASSERT_EQ(table.PendingCount(), 0u);
        ASSERT_EQ(table.SortedCount(), model.size());
        // std::map runs through its keys in ascending order without repeats, so comparing by index
        // checks the order of the table too.
        uint32_t i = 0;
        for (const auto& [key, value] : model) {
            ASSERT_EQ(table.KeyAt(i), key);
            ASSERT_EQ(table.ValueAt(i), value);
            ++i;
        }
        // Keys end at 63 and probes at 69, so a probe can lie past the last key even when the
        // table is full.
        const uint32_t probe = random() % 70;
        const auto it = model.lower_bound(probe);
        const auto found = table.FindAtOrAfter(probe);
        if (it == model.end()) {
            ASSERT_EQ(found.first, RemapTable::kNone);
        } else {
            ASSERT_EQ(found, std::make_pair(it->first, it->second));
        }
    }
}

TEST(RemapTableTest, CommitKeepsTheLastAddAndDropsRemovals) {
    RemapTable table;
    table.Add(9, 4);
    table.Commit();
    table.Add(7, 1);
    table.Add(7, 2);
    // Key 9 was committed earlier, so this removal has to reach an entry that is no longer
    // pending.
    table.Remove(9);
    EXPECT_EQ(table.FindAtOrAfter(0), std::make_pair(9u, 4u));  // pending entries are not seen
    table.Commit();
    ASSERT_EQ(table.SortedCount(), 1u);
    EXPECT_EQ(table.KeyAt(0), 7u);
    EXPECT_EQ(table.ValueAt(0), 2u);
    EXPECT_EQ(RaisedText([&] { (void)table.KeyAt(1); }),
              "Internal error: invalid remap table index");
}

TEST(CounterReservationTest, TakesWhatTheCounterAllowsAndGivesTheRestBack) {
    uint32_t superCount = 5;
    uint16_t groupCount = 3;
    CounterReservation fromSuper;
    CounterReservation fromGroup;
    uint32_t request = 8;
    // Take cuts the request to what the counter holds: 8 wanted and 5 there leaves a request of 5.
    // The group then cuts it to 3, so the first reservation holds more than can be used.
    fromSuper.Take(superCount, request);
    EXPECT_EQ(request, 5u);
    EXPECT_EQ(superCount, 0u);
    fromGroup.Take(groupCount, request);
    EXPECT_EQ(request, 3u);
    EXPECT_EQ(groupCount, 0u);
    // Two are used from each, so 5 - 2 = 3 and 3 - 2 = 1 go back to the counters.
    fromSuper.Use(2);
    fromGroup.Use(2);
    fromSuper.GiveBack(superCount);
    fromGroup.GiveBack(groupCount);
    EXPECT_EQ(superCount, 3u);
    EXPECT_EQ(groupCount, 1u);
    EXPECT_EQ(fromSuper.Taken(), 0u);
}

// 10 falls between two members, so its lower bound is 20, a different number. 21 lies past them
// all, where the bound is end() and must not be read.
TEST(BlockListTest, MembersByLowerBound) {
    const BlockList list = {3, 8, 9, 20};
    EXPECT_TRUE(Contains(list, 9));
    EXPECT_FALSE(Contains(list, 10));
    EXPECT_FALSE(Contains(list, 21));
    EXPECT_EQ(*LowerBound(list, 10), 20u);
}

TEST(ResizerErrorTest, StaticRecordSurvivesRepeatedRaises) {
    // Many rounds make a small change per raise add up: if raising or destroying an error left the
    // record's count altered, it would be far from 1 afterwards.
    for (int i = 0; i < 200000; ++i) {
        try {
            RaiseNotEnoughMemory();
        } catch (const Error& error) {
            ASSERT_EQ(error.GetCode(), kNotEnoughMemoryCode);
        }
    }
    EXPECT_EQ(kNotEnoughMemoryRecord.header.count, 1);
    const NotEnoughMemory error;
    EXPECT_EQ(TextOf(error), "Not enough memory");
    EXPECT_EQ(error.GetTag(), 0x82DB9339B70C3AF8ull);
    // A cause attached to the shared record goes to a copy; the static record stays unchained.
    Common::Error chained = error;
    chained.SetCause(Common::Error(1, 2));
    EXPECT_EQ(TextOf(chained), "Not enough memory");
    EXPECT_EQ(chained.GetCause().GetCode(), 2u);
    EXPECT_EQ(kNotEnoughMemoryRecord.header.cause, nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
