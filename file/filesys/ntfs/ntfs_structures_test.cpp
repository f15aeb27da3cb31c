// The structures as tables: update sequences, new record headers, the upcase table and name
// comparisons, attribute lists, and the bitmap allocator's edge cases over a bitmap in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_attribute_list.h"
#include "file/filesys/ntfs/ntfs_bitmap.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_upcase.h"
#include "file/filesys/ntfs/testing/ntfs_image.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using NtfsTesting::CodeOf;

// The array at 42 holds one number plus one saved word per 512-byte stride, and the first
// attribute follows it at the next multiple of 8. For 1024 bytes that is 3 entries ending at 42 +
// 6 = 48; for 4096 it is 9 entries ending at 60, rounded up to 64.
TEST(NtfsStructures, NewRecordHeaders) {
    for (const auto& [size, entries, first] :
         std::vector<std::tuple<uint32_t, uint16_t, uint16_t>>{{1024, 3, 48}, {4096, 9, 64}}) {
        std::vector<uint8_t> r(size, 0);
        ntfs::InitRecordHeader(r.data(), size);
        EXPECT_EQ(ntfs::Get<uint16_t>(r.data(), ntfs::record::kUsaOffset), 42);
        EXPECT_EQ(ntfs::Get<uint16_t>(r.data(), ntfs::record::kUsaCount), entries);
        EXPECT_EQ(ntfs::Get<uint16_t>(r.data(), ntfs::record::kFirstAttribute), first);
        // An empty record still counts its end marker, which takes 8 bytes after the first
        // attribute offset.
        EXPECT_EQ(ntfs::Get<uint32_t>(r.data(), ntfs::record::kBytesInUse), first + 8u);
        EXPECT_EQ(ntfs::Get<uint16_t>(r.data(), ntfs::record::kSequence), 1);
        // This check reports by raising, so no EXPECT is needed: an exception would fail the test.
        ntfs::CheckRawRecord(r.data(), size, true);
    }
}

// Protecting advances the sequence number, saves the last word of each 512-byte stride in the
// array and puts the number in its place. Unprotecting compares those words with the number and
// puts the saved ones back.
TEST(NtfsStructures, UpdateSequenceProtectAndUnprotect) {
    std::vector<uint8_t> r(1024, 0x5A);
    ntfs::InitRecordHeader(r.data(), 1024);
    ntfs::Put<uint16_t>(r.data(), 42, 0xFFFF);
    ntfs::ProtectUpdateSequence(r.data());
    EXPECT_EQ(ntfs::Get<uint16_t>(r.data(), 42), 1);  // 0xFFFF wraps to 1
    // The check words sit in the last two bytes of each stride: 510 and 1022 for a 1024-byte
    // record.
    EXPECT_EQ(ntfs::Get<uint16_t>(r.data(), 510), 1);
    EXPECT_EQ(ntfs::Get<uint16_t>(r.data(), 1022), 1);
    std::vector<uint8_t> ok = r;
    ntfs::UnprotectUpdateSequence(ok.data(), 1024, 42);
    EXPECT_EQ(ntfs::Get<uint16_t>(ok.data(), 1022), 0x5A5A);

    struct Bad {
        const char* what;
        uint32_t offset;
        uint16_t value;
    };
    // Each row breaks one rule of the protected record: 1024 bytes need 3 entries, the array may
    // not begin before the minimum of 42 passed in, both check words must equal the number 1, and
    // the number may not be 0.
    for (const Bad& b : std::vector<Bad>{{"entry count 4", 6, 4},
                                         {"array offset 40", 4, 40},
                                         {"second stride", 1022, 7},
                                         {"sequence number 0", 42, 0}}) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> bad = r;
        ntfs::Put<uint16_t>(bad.data(), b.offset, b.value);
        EXPECT_EQ(CodeOf([&] { ntfs::UnprotectUpdateSequence(bad.data(), 1024, 42); }), 0x4000du);
    }
}

TEST(NtfsStructures, UpdateSequenceRefusalsKeepTheirReasonAndTryLeavesTheBuffer) {
    // Three strides of 512 bytes, the array at 42.
    std::vector<uint8_t> r(1536, 0x5A);
    // The two array fields are set by hand, so this buffer is no complete record. The update
    // sequence functions need only these fields and the size.
    ntfs::Put<uint16_t>(r.data(), ntfs::record::kUsaOffset, 42);
    ntfs::Put<uint16_t>(r.data(), ntfs::record::kUsaCount, 4);
    // Protecting moves 7 on to 8, so the 9 put at 1534 below is a mismatch in the third stride
    // alone.
    ntfs::Put<uint16_t>(r.data(), 42, 7);
    ntfs::ProtectUpdateSequence(r.data());
    struct Bad {
        const char* what;
        uint32_t offset;
        uint16_t value;
        ntfs::UsaRefusal refusal;
        uint32_t soundStrides;
    };
    // In the row with offset 504 the four entries would take bytes 504 to 511 and overlap the
    // check word at 510. Only the stride refusal has sound strides to report: the other reasons
    // are found before a stride is compared.
    for (const Bad& b : std::vector<Bad>{
             {"entry count 3", 6, 3, ntfs::UsaRefusal::kCount, 0},
             {"entry count 0", 6, 0, ntfs::UsaRefusal::kCount, 0},
             {"array before 42", 4, 40, ntfs::UsaRefusal::kOffset, 0},
             {"array reaching the first check word", 4, 504, ntfs::UsaRefusal::kOffset, 0},
             {"sequence number 0", 42, 0, ntfs::UsaRefusal::kNumber, 0},
             {"third stride", 1534, 9, ntfs::UsaRefusal::kStride, 2}}) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> bad = r;
        ntfs::Put<uint16_t>(bad.data(), b.offset, b.value);
        // Starting from 99 shows that the count is written on every refusal, including those where
        // it is 0.
        uint32_t sound = 99;
        EXPECT_EQ(ntfs::CheckUpdateSequence(bad.data(), 1536, 42, &sound), b.refusal);
        EXPECT_EQ(sound, b.soundStrides);
        // The order matters: the check and the Try form must leave the buffer alone, while the
        // raising form below may change it, so it runs last on this copy.
        const std::vector<uint8_t> before = bad;
        // With the third stride bad, the first two are sound and could have been restored already.
        // The Try form must therefore check all strides before it changes one.
        EXPECT_FALSE(ntfs::TryUnprotectUpdateSequence(bad.data(), 1536, 42));
        EXPECT_EQ(bad, before);
        try {
            ntfs::UnprotectUpdateSequence(bad.data(), 1536, 42);
            ADD_FAILURE() << "not refused";
        } catch (const Common::Error& e) {
            EXPECT_EQ(e.GetCode(), 0x4000du);
            // The code is the same for all refusals; the low 32 bits of the tag tell which rule
            // failed.
            EXPECT_EQ(e.GetTag(), 0x4E54460200000000ull | static_cast<uint32_t>(b.refusal));
        }
        // The raising form restores the strides before the failing one.
        for (uint32_t i = 1; i <= b.soundStrides; ++i) {
            EXPECT_EQ(ntfs::Get<uint16_t>(bad.data(), i * 512 - 2), 0x5A5A) << i;
        }
    }
    std::vector<uint8_t> ok = r;
    EXPECT_EQ(ntfs::CheckUpdateSequence(ok.data(), 1536, 42), ntfs::UsaRefusal::kNone);
    ASSERT_TRUE(ntfs::TryUnprotectUpdateSequence(ok.data(), 1536, 42));
    // The comparison starts at 50, the end of the array (42 + 4 * 2), because the bytes before it
    // hold the header fields and the array set above.
    EXPECT_EQ(std::vector<uint8_t>(ok.begin() + 50, ok.end()),
              std::vector<uint8_t>(r.size() - 50, 0x5A));
}

// A valid record is built first, then one field at a time is damaged, so a refusal can only come
// from that field.
TEST(NtfsStructures, RawRecordChecksRefuseBadAttributeRecords) {
    std::vector<uint8_t> r(1024, 0);
    ntfs::InitRecordHeader(r.data(), 1024);
    // One resident attribute of 32 bytes at 48, value of 8 bytes at 24.
    uint8_t* a = r.data() + 48;
    ntfs::Put<uint32_t>(a, 0, ntfs::kStandardInformation);
    ntfs::Put<uint32_t>(a, 4, 32);
    ntfs::Put<uint32_t>(a, 16, 8);
    ntfs::Put<uint16_t>(a, 20, 24);
    // The attribute ends at 48 + 32 = 80, where the end marker goes. With its 8 bytes the record
    // has 88 bytes in use.
    ntfs::Put<uint32_t>(r.data(), 80, 0xFFFFFFFF);
    ntfs::Put<uint32_t>(r.data(), ntfs::record::kBytesInUse, 88);
    ntfs::CheckRawRecord(r.data(), 1024, true);
    struct Bad {
        const char* what;
        uint32_t offset;
        uint32_t value;
        int width;
    };
    // Offsets count from the start of the record, so 52, 57 and 64 are the attribute's length,
    // name length and value length. A length of 64 would end at 112, past the 88 in use; a value
    // of 16 at 24 would end at 40, past the attribute's 32; a name of 20 units needs 40 bytes.
    for (const Bad& b : std::vector<Bad>{{"length 0", 52, 0, 4},
                                         {"length not a multiple of 8", 52, 36, 4},
                                         {"length past bytes in use", 52, 64, 4},
                                         {"value past the record", 64, 16, 4},
                                         {"name past the record", 57, 20, 1},
                                         {"in use past allocated", 24, 2048, 4},
                                         {"not in use", 22, 0, 2},
                                         {"no FILE magic", 0, 0x58585858, 4}}) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> bad = r;
        // The write must be as wide as the field, or the neighbouring fields would change too and
        // the refusal could have another cause.
        if (b.width == 4) {
            ntfs::Put<uint32_t>(bad.data(), b.offset, b.value);
        } else if (b.width == 2) {
            ntfs::Put<uint16_t>(bad.data(), b.offset, static_cast<uint16_t>(b.value));
        } else {
            bad[b.offset] = static_cast<uint8_t>(b.value);
        }
        EXPECT_EQ(CodeOf([&] { ntfs::CheckRawRecord(bad.data(), 1024, true); }), 0x4000du);
    }
}

// Maps each unit to itself except a to z and, if the table reaches that far, 0xE0, which becomes
// 0xC0. The test on count keeps that write inside a short table.
ntfs::UpcaseTable AsciiTable(uint32_t count) {
    std::vector<uint16_t> units(count);
    for (uint32_t i = 0; i < count; ++i) {
        units[i] = static_cast<uint16_t>(i >= 0x61 && i <= 0x7A ? i - 0x20 : i);
    }
    if (count > 0xE0) {
        units[0xE0] = 0xC0;
    }
    return ntfs::UpcaseTable(std::move(units));
}

TEST(NtfsStructures, NameComparisons) {
    const ntfs::UpcaseTable t = AsciiTable(0x100);
    EXPECT_EQ(ntfs::CompareNames(t, u"abc", u"ABD", false), -1);
    EXPECT_EQ(ntfs::CompareNames(t, u"abc", u"ABC", false), 0);
    // With case respected the raw units decide: 0x61 for a is above 0x41 for A.
    EXPECT_EQ(ntfs::CompareNames(t, u"abc", u"ABC", true), 1);
    EXPECT_EQ(ntfs::CompareNames(t, u"ab", u"abc", false), -1);
    EXPECT_EQ(ntfs::CompareNames(t, u"ab", u"abc", true), -1);
    // Collation ignores case first and uses the raw units only to break a tie, so B (0x42) comes
    // before b (0x62).
    EXPECT_EQ(ntfs::CollateFileNames(t, u"B", u"b"), -1);
    EXPECT_EQ(ntfs::CollateFileNames(t, u"b", u"B"), 1);
    // Raw units alone would put a (0x61) after B (0x42); the comparison without case has to come
    // first.
    EXPECT_EQ(ntfs::CollateFileNames(t, u"a", u"B"), -1);
    EXPECT_EQ(t.ToUpper(0x1E0), 0x1E0);  // beyond the table: unchanged
}

TEST(NtfsStructures, UpcaseTableChecks) {
    // Gives 0 for an accepted table and the error code for a refused one.
    const auto check = [](std::vector<uint16_t> units) {
        return CodeOf([&] {
            ntfs::UpcaseTable::Validate(units.data(), static_cast<uint32_t>(units.size()));
        });
    };
    std::vector<uint16_t> good(0x100);
    for (uint32_t i = 0; i < good.size(); ++i) {
        good[i] = static_cast<uint16_t>(i >= 0x61 && i <= 0x7A ? i - 0x20 : i);
    }
    EXPECT_EQ(check(good), 0u);
    // A table may be shorter than the letters: a single entry passes, while an empty table does
    // not.
    EXPECT_EQ(check({0}), 0u);
    EXPECT_EQ(check({}), 0x4000du);
    std::vector<uint16_t> lower = good;
    // The letter a has to map to A; leaving it unchanged is refused.
    lower[0x61] = 0x61;
    EXPECT_EQ(check(lower), 0x4000du);
    std::vector<uint16_t> swapped = good;
    // Here 0xE0 maps to 0xC0, which itself maps back to 0xE0. An uppercase result must map to
    // itself, or names would differ after a second conversion.
    swapped[0xC0] = 0xE0;
    swapped[0xE0] = 0xC0;
    EXPECT_EQ(check(swapped), 0x4000du);
    std::vector<uint16_t> zero = good;
    zero[0x90] = 0;
    EXPECT_EQ(check(zero), 0x4000du);
}

// Builds one list entry: a 26-byte fixed part, then the name, padded to a multiple of 8. The name
// "b" gives 28 bytes, stored as 32; "name" gives 34, stored as 40. The length at 4 includes the
// padding, so entries can be joined end to end.
std::vector<uint8_t> ListEntry(uint32_t type, const std::u16string& name, uint64_t vcn,
                               uint32_t record, uint16_t instance) {
    std::vector<uint8_t> e((26 + 2 * name.size() + 7) & ~size_t{7}, 0);
    ntfs::Put<uint32_t>(e.data(), 0, type);
    ntfs::Put<uint16_t>(e.data(), 4, static_cast<uint16_t>(e.size()));
    e[6] = static_cast<uint8_t>(name.size());
    e[7] = 26;
    ntfs::Put<uint64_t>(e.data(), 8, vcn);
    ntfs::MftReference{record, 0, 2}.Store(e.data() + 16);
    ntfs::Put<uint16_t>(e.data(), 24, instance);
    std::memcpy(e.data() + 26, name.data(), 2 * name.size());
    return e;
}

TEST(NtfsStructures, AttributeListLoadFindAndSerialize) {
    std::vector<uint8_t> value;
    // The entries are deliberately out of order, so the sorted result below cannot come from the
    // input order.
    for (const auto& e : {ListEntry(0x80, u"b", 100, 31, 4), ListEntry(0x10, u"", 0, 30, 0),
                          ListEntry(0x80, u"B", 0, 30, 3), ListEntry(0x80, u"b", 0, 30, 2)}) {
        value.insert(value.end(), e.begin(), e.end());
    }
    ntfs::AttributeList list;
    list.Load(value.data(), static_cast<uint32_t>(value.size()));
    EXPECT_TRUE(list.FindByName(0x80, u"b", 100).valid);
    EXPECT_FALSE(list.FindByName(0x80, u"data", 0).valid);
    // The lookup matches an extent's lowest VCN exactly: 7 lies between the extents at 0 and 100
    // but begins neither.
    EXPECT_FALSE(list.FindByName(0x80, u"b", 7).valid);
    const ntfs::UpcaseTable t = AsciiTable(0x100);
    std::vector<uint8_t> out(list.SerializedSize());
    // Serialize returns the end of what it wrote, which has to agree with SerializedSize, since
    // the caller allocates the buffer from that.
    EXPECT_EQ(list.Serialize(out.data(), t), out.data() + out.size());
    std::vector<std::pair<uint64_t, uint16_t>> order;
    for (const ntfs::AttributeList::Entry* e : list.Ordered()) {
        order.emplace_back(e->lowest_vcn(), e->instance());
    }
    // Type 0x10 first; then B before b; the b extents by VCN.
    EXPECT_EQ(order,
              (std::vector<std::pair<uint64_t, uint16_t>>{{0, 0}, {0, 3}, {0, 2}, {100, 4}}));
    // This was the only entry of type 0x10, so erasing it must also remove the type's key from the
    // container.
    EXPECT_TRUE(list.Erase(list.FindById(0x10, ntfs::MftReference{30, 0, 2}, 0)));
    EXPECT_EQ(list.entries().count(0x10), 0u);

    // An end entry stops the walk; a name outside its entry is refused.
    std::vector<uint8_t> ended = ListEntry(0x10, u"", 0, 30, 0);
    // The end entry's length field reads 0xFFFF, far more than the 32 bytes left, so its type has
    // to stop the walk before the length is judged.
    std::vector<uint8_t> end(32, 0xFF);
    ended.insert(ended.end(), end.begin(), end.end());
    ntfs::AttributeList one;
    one.Load(ended.data(), static_cast<uint32_t>(ended.size()));
    EXPECT_EQ(one.Ordered().size(), 1u);
    std::vector<uint8_t> bad = ListEntry(0x80, u"name", 0, 30, 1);
    // A name of 40 units at offset 26 would end at 106, while the entry has 40 bytes.
    bad[6] = 40;
    ntfs::AttributeList refused;
    EXPECT_EQ(CodeOf([&] { refused.Load(bad.data(), static_cast<uint32_t>(bad.size())); }),
              0x4000du);
}

// A bitmap attribute held in memory, on a mounted volume (for the record it names).
class MemoryBitmap final : public ntfs::Attribute {
public:
    // In the initializer the name outside the parentheses is the member and the one inside is the
    // parameter. The header carries just the type, enough to identify a bitmap attribute.
    MemoryBitmap(ntfs::NTFSDriver& driver, std::vector<uint8_t> bytes)
        : Attribute(driver, driver.mft().base()), bytes(std::move(bytes)) {
        header.assign(64, 0);
        ntfs::Put<uint32_t>(header.data(), 0, ntfs::kBitmap);
    }
    // Logs the request as asked, then returns only the bytes that exist: a read across the end is
    // short and one past it gives 0.
    uint32_t Read(uint64_t offset, uint32_t count, void* buffer) override {
        reads.emplace_back(offset, count);
        const uint64_t n =
            offset >= bytes.size() ? 0 : std::min<uint64_t>(count, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        return static_cast<uint32_t>(n);
    }
    // Goes through Read, so aligned reads appear in the same log.
    uint32_t ReadAligned(uint64_t offset, uint32_t count, void* buffer) override {
        return Read(offset, count, buffer);
    }
    // Writing past the end enlarges the storage; this is how the bitmap grows in these tests.
    uint32_t Write(uint64_t offset, uint32_t count, const void* data) override {
        writes.emplace_back(offset, count);
        if (offset + count > bytes.size()) {
            bytes.resize(offset + count);
        }
        std::memcpy(bytes.data() + offset, data, count);
        return count;
    }
    // Accepts any size without resizing, so GetDataSize changes only once a write reaches further.
    uint64_t SetSize(uint64_t size, bool) override { return size; }
    uint64_t GetDataSize() override { return bytes.size(); }
    uint64_t GetAllocatedSize() override { return bytes.size(); }
    uint8_t* GetRecordHeader() override { return header.data(); }
    void Rebind(uint8_t*) override {}

    // Public so that tests can inspect or change bits directly, without a logged transfer and
    // without the allocator noticing.
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> header;
    // (offset, count) of every transfer, in order.
    std::vector<std::pair<uint64_t, uint32_t>> reads, writes;
};

// Gives each test its own freshly made volume. The driver is declared last and so destroyed first,
// before the device it was mounted on and the image.
class NtfsBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkntfs");
        image = std::make_unique<NtfsTesting::NtfsImage>(16 << 20, "");
        device = image->OpenDevice();
        driver = NtfsTesting::NtfsImage::Mount(*device);
        ASSERT_NE(driver, nullptr);
    }
    std::unique_ptr<NtfsTesting::NtfsImage> image;
    std::unique_ptr<Fdisk::ImageFileDisk> device;
    std::unique_ptr<ntfs::NTFSDriver> driver;
};

TEST_F(NtfsBitmapTest, NextFitAllocationAndFreeing) {
    // Bits are numbered from the lowest of each byte: 0xF3 leaves 2 and 3 free, and bits 8 to 31
    // are free as well.
    MemoryBitmap bits(*driver, {0xF3, 0x00, 0x00, 0x00});
    ntfs::Bitmap bitmap(&bits);
    uint32_t got = 0;
    // A request may be met in pieces: two bits at 2, then one at 8. The position ends just behind
    // the last bit taken.
    EXPECT_EQ(bitmap.Allocate(3, &got, false), (std::vector<ntfs::Extent>{{2, 2}, {8, 1}}));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(bitmap.position(), 9u);
    EXPECT_EQ(bitmap.Allocate(1, &got, false), (std::vector<ntfs::Extent>{{9, 1}}));
    // Freeing below the position moves it back, so the next search takes bit 2 and not bit 10.
    bitmap.Free(2, 1);
    EXPECT_EQ(bitmap.Allocate(1, &got, false), (std::vector<ntfs::Extent>{{2, 1}}));
    // Past the end: what was found, then from bit 0 again.
    const auto rest = bitmap.Allocate(40, &got, false);
    // Bits 10 to 31 were the only ones left, which makes 22 of the 40 requested.
    EXPECT_EQ(got, 22u);
    EXPECT_EQ(rest.front().first, 10u);
    bitmap.Free(13, 20);
    EXPECT_EQ(bits.bytes[1] & 0xE0, 0);
    EXPECT_EQ(bits.bytes[2], 0);
    EXPECT_EQ(bits.bytes[3], 0);
}

// 0x0F in the second byte leaves bits 12 to 15 free, and with the 16 bits after them that makes
// 20. Later changes adjust the count: 20 - 4 = 16, then 16 + 2 = 18.
TEST_F(NtfsBitmapTest, FirstCountMovesThePositionToTheFirstFreeBit) {
    MemoryBitmap bits(*driver, {0xFF, 0x0F, 0x00, 0x00});
    ntfs::Bitmap bitmap(&bits);
    EXPECT_EQ(bitmap.GetFreeCount(), 20u);
    EXPECT_EQ(bitmap.position(), 12u);
    uint32_t got = 0;
    (void)bitmap.Allocate(4, &got, false);
    EXPECT_EQ(bitmap.GetFreeCount(), 16u);
    bitmap.Free(12, 2);
    EXPECT_EQ(bitmap.GetFreeCount(), 18u);
}

// All 128 bits are either in use or reserved, so the search must fail and the bitmap be extended
// by 8 bytes. The first new bit, 128, is then the record handed out.
TEST_F(NtfsBitmapTest, RecordAllocatorSkipsReservedRecordsAndGrows) {
    MemoryBitmap bits(*driver, std::vector<uint8_t>(16, 0xFF));
    bits.bytes[0] = 0x00;  // records 0 to 7 free, yet reserved
    bits.bytes[2] = 0x00;  // records 16 to 23 reserved too
    struct RecordBitmap final : ntfs::Bitmap {
        using Bitmap::Bitmap;
        // Without this override the free bits of bytes 0 and 2 would be handed out before any
        // growth.
        bool IsReserved(uint64_t bit) override { return bit < 24; }
    } records(&bits);
    uint32_t got = 0;
    const auto taken = records.Allocate(1, &got, true);
    ASSERT_EQ(got, 1u);
    EXPECT_EQ(taken.front().first, 128u);
    EXPECT_EQ(bits.bytes.size(), 24u);
}

TEST_F(NtfsBitmapTest, FreeingClearsItsBitsOnlyAndRaisesACountedFreeCount) {
    struct Case {
        uint64_t first;
        uint32_t count;
        std::vector<uint8_t> before, after;
        std::pair<uint64_t, uint32_t> bytesTouched;  // first byte, byte count
    };
    // Only bit 47 is free, so the count starts at a known 1.
    const std::vector<uint8_t> lastFree = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    // Freeing 13 + 20 clears bits 13 to 32: byte 1 keeps its low five (0x1F), bytes 2 and 3 become
    // 0 and byte 4 loses its lowest (0xFE). The other rows cover a single bit, a range across a
    // byte boundary, and a range that stops one short of a byte's end.
    const std::vector<Case> cases = {
        {13, 20, lastFree, {0xFF, 0x1F, 0x00, 0x00, 0xFE, 0x7F}, {1, 4}},
        {0, 1, lastFree, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0, 1}},
        {7, 2, lastFree, {0x7F, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F}, {0, 2}},
        {40, 7, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}, {5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("free " + std::to_string(c.first) + " + " + std::to_string(c.count));
        MemoryBitmap bits(*driver, c.before);
        ntfs::Bitmap bitmap(&bits);
        ASSERT_EQ(bitmap.GetFreeCount(), 1u);  // counted: Free keeps it up to date
        // Counting read the bitmap, and those reads must not be judged below.
        bits.reads.clear();
        bitmap.Free(c.first, c.count);
        EXPECT_EQ(bits.bytes, c.after);
        EXPECT_EQ(bitmap.GetFreeCount(), 1u + c.count);
        ASSERT_EQ(bits.writes.size(), 1u);
        EXPECT_EQ(bits.writes[0], c.bytesTouched);
        // The log also includes the second GetFreeCount, so a recount over the whole bitmap would
        // show up here as a read outside the touched bytes.
        for (const auto& [offset, count] : bits.reads) {
            EXPECT_GE(offset, c.bytesTouched.first);
            EXPECT_LE(offset + count, c.bytesTouched.first + c.bytesTouched.second);
        }
    }
}

// A request does not wrap round by itself: it returns bits 28 to 31, 4 of the 10 requested, and
// leaves the wrap to the next call.
TEST_F(NtfsBitmapTest, ARequestMeetingTheEndTakesWhatItFoundAndTheNextStartsAtZero) {
    MemoryBitmap bits(*driver, {0xFF, 0xFF, 0xFF, 0x0F});
    ntfs::Bitmap bitmap(&bits);
    uint32_t got = 0;
    EXPECT_EQ(bitmap.Allocate(10, &got, false), (std::vector<ntfs::Extent>{{28, 4}}));
    EXPECT_EQ(got, 4u);
    bits.bytes[0] = 0xFE;  // freed elsewhere: only a search from bit 0 finds it
    EXPECT_EQ(bitmap.Allocate(10, &got, false), (std::vector<ntfs::Extent>{{0, 1}}));
    EXPECT_EQ(got, 1u);
}

// Uses the volume's own record allocator and writes its bitmap through the attribute, so the
// starting bits of records 0 to 23 are known.
TEST_F(NtfsBitmapTest, TheRecordAllocatorNeverFreesTheFirstSixteenRecords) {
    ntfs::Mft::FileRecordAllocator& records = driver->mft().allocator();
    ntfs::Attribute& attribute = records.GetAttribute();
    const uint8_t taken[3] = {0xFF, 0xFF, 0xFF};
    ASSERT_EQ(attribute.Write(0, 3, taken), 3u);
    struct Case {
        uint64_t first;
        uint32_t count;
        std::vector<uint8_t> after;
    };
    // A range that crosses the limit is cut, not refused: freeing 10 to 19 keeps 10 to 15 and
    // clears 16 to 19, which turns byte 2 into 0xF0.
    for (const Case& c : std::vector<Case>{{0, 16, {0xFF, 0xFF, 0xFF}},
                                           {12, 1, {0xFF, 0xFF, 0xFF}},
                                           {10, 10, {0xFF, 0xFF, 0xF0}},
                                           {16, 8, {0xFF, 0xFF, 0x00}}}) {
        SCOPED_TRACE("free " + std::to_string(c.first) + " + " + std::to_string(c.count));
        // Set again for each case, because the previous one may have cleared bits.
        ASSERT_EQ(attribute.Write(0, 3, taken), 3u);
        records.Free(c.first, c.count);
        std::vector<uint8_t> after(3);
        ASSERT_EQ(attribute.Read(0, 3, after.data()), 3u);
        EXPECT_EQ(after, c.after);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
