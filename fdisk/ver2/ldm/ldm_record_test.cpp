// The record codec of the LDM database: the encodings of numbers, texts and optional fields, the
// fragments a record takes, the versions it is written in, and records that are malformed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fdisk/ver2/ldm/ldm_format.h"
#include "fdisk/ver2/ldm/ldm_record.h"
#include "fdisk/ver2/ldm/testing/case_name.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Bytes = std::vector<uint8_t>;

// Sets only the fields common to all record types. The rest stay at their defaults, so an optional
// field that a case does not set is zero and should set no flag bit.
LdmRecord Make(uint8_t type, uint8_t version, uint64_t id, const std::string& name) {
    LdmRecord r;
    r.type = type;
    r.version = version;
    r.id = id;
    r.name = name;
    return r;
}

// The record packed, then read back from its own buffer.
LdmRecord RoundTrip(LdmRecord& record) {
    // Pack works on the caller's record, so after the round trip the test can look at its
    // fragments and buffer.
    record.Pack();
    LdmRecord back;
    // Only the bytes are handed over. The fragment count and data length of the new record stay
    // zero, so Unpack has to work from the buffer alone.
    back.buffer = record.buffer;
    // A fatal ASSERT is possible only in functions that return void, so a failed read is reported
    // here and the test goes on.
    EXPECT_TRUE(back.Unpack().IsEmpty());
    return back;
}

// The range must lie inside the buffer; nothing here checks it.
Bytes At(const LdmRecord& r, size_t from, size_t count) {
    return Bytes(r.buffer.begin() + from, r.buffer.begin() + from + count);
}

// The packed bytes are compared as a prefix: a case may list the whole record or just the first
// bytes that matter to it.
struct CodecCase {
    const char* name;
    std::function<LdmRecord()> make;
    // Packed bytes expected from offset 0x10 on.
    Bytes packed;
    uint32_t fragments;
    std::function<void(const LdmRecord&)> check;
};

// Column stays 0, so no optional field is written and the bytes after the name are the same for
// every id.
LdmRecord SubdiskWithId(uint64_t id) {
    LdmRecord r = Make(kLdmPartitionRecord, 3, id, "");
    r.subdisk.size = 0x100;
    return r;
}

// A version-3 disk record whose data is 53 + the length of its second text bytes long.
LdmRecord DiskOfLength(size_t length) {
    // The 53 bytes are id 2, empty name 1, GUID text 1 + 36, length byte of the second text 1,
    // flags 4 and commit id 8. A length below 53 would wrap the subtraction.
    LdmRecord r = Make(kLdmDiskRecord, 3, 1, "");
    r.disk.guidText = "01234567-89ab-cdef-0123-456789abcdef";
    r.disk.text2 = std::string(length - 53, 'x');
    return r;
}

// Flags, commit id, start and volume offset (28 zero bytes), size 0x100, parent 0, disk 0.
const Bytes kSubdiskTail = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The expected bytes start with two zeros, the flag byte, version and type in one byte (0x33 is
// version 3, type 3) and the big-endian data length. A subdisk with id 0 has 2 + 33 = 35 bytes,
// hence 0x23. The fragment limit counts the 0x18 bytes before the data: 24 + 103 = 127 stays in
// one fragment, while 24 + 104 = 128 is expected to take a second.
const CodecCase kCodecCases[] = {
    {"zero packs as one byte", [] { return SubdiskWithId(0); },
     Concat({{0, 0, 0x00, 0x33, 0, 0, 0, 0x23}, {0x00, 0x00}, kSubdiskTail}), 1,
     [](const LdmRecord& r) { EXPECT_EQ(r.id, 0u); }},
    {"0x100 packs as 02 01 00", [] { return SubdiskWithId(0x100); },
     Concat({{0, 0, 0x00, 0x33, 0, 0, 0, 0x25}, {0x02, 0x01, 0x00, 0x00}, kSubdiskTail}), 1,
     [](const LdmRecord& r) { EXPECT_EQ(r.id, 0x100u); }},
    {"the largest number packs as 08 and eight FF", [] { return SubdiskWithId(UINT64_MAX); },
     Concat({{0, 0, 0x00, 0x33, 0, 0, 0, 0x2B},
             {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
             kSubdiskTail}),
     1, [](const LdmRecord& r) { EXPECT_EQ(r.id, UINT64_MAX); }},
    {"103 data bytes take one fragment",
     [] { return DiskOfLength(103); },
     {0, 0, 0, 0x34, 0, 0, 0, 103},
     1,
     [](const LdmRecord& r) { EXPECT_EQ(r.disk.text2.size(), 50u); }},
    {"104 data bytes take two fragments",
     [] { return DiskOfLength(104); },
     {0, 0, 0, 0x34, 0, 0, 0, 104},
     2,
     [](const LdmRecord& r) { EXPECT_EQ(r.disk.text2.size(), 51u); }},
    {"column 0 carries no column field",
     [] {
         LdmRecord r = SubdiskWithId(1);
         r.subdisk.column = 0;
         return r;
     },
     {0, 0, 0x00, 0x33},
     1,
     [](const LdmRecord& r) { EXPECT_EQ(r.subdisk.column, 0u); }},
    {"column 2 sets flag 0x08",
     [] {
         LdmRecord r = SubdiskWithId(1);
         r.subdisk.column = 2;
         return r;
     },
     {0, 0, 0x08, 0x33},
     1,
     [](const LdmRecord& r) { EXPECT_EQ(r.subdisk.column, 2u); }},
    {"a version-3 volume with a type is written as version 4",
     [] {
         LdmRecord r = Make(kLdmVolumeRecord, 3, 7, "Volume1");
         r.volume.typeText = "gen";
         // A non-zero partition type needs a field that exists from version 4 on, so the expected
         // byte is 0x41 although the record was made as version 3.
         r.volume.partitionType = 7;
         return r;
     },
     {0, 0, 0x00, 0x41},
     1,
     [](const LdmRecord& r) {
         EXPECT_EQ(r.version, 4);
         EXPECT_EQ(r.volume.partitionType, 7u);
         EXPECT_EQ(r.volume.typeText, "gen");
     }},
    {"a version-5 volume keeps its GUID",
     [] {
         LdmRecord r = Make(kLdmVolumeRecord, 5, 7, "Volume1");
         // Sixteen different values, so that a shifted or reordered GUID shows at its first or
         // last byte.
         for (int i = 0; i < 16; ++i)
             r.volume.guid[i] = static_cast<uint8_t>(0xA0 + i);
         return r;
     },
     {0, 0, 0x00, 0x51},
     1,
     [](const LdmRecord& r) {
         EXPECT_EQ(r.version, 5);
         EXPECT_EQ(r.volume.guid[0], 0xA0);
         EXPECT_EQ(r.volume.guid[15], 0xAF);
     }},
    {"a disk group's optional numbers are variable-length",
     [] {
         LdmRecord r = Make(kLdmDiskGroupRecord, 3, 1024, "dg0");
         r.group.guidText = "01234567-89ab-cdef-0123-456789abcdef";
         // The largest 32-bit value must still be accepted on reading. The flag byte 0x29 is 0x08
         // for the two copy counts, 0x20 for opt20 and 0x01 for opt01.
         r.group.configCopies = 0xFFFFFFFF;
         r.group.logCopies = 0xFFFFFFFF;
         r.group.opt20 = 0x1234;
         r.group.opt01 = 5;
         return r;
     },
     {0, 0, 0x29, 0x35},
     1,
     [](const LdmRecord& r) {
         EXPECT_EQ(r.group.configCopies, 0xFFFFFFFFu);
         EXPECT_EQ(r.group.opt20, 0x1234u);
         EXPECT_EQ(r.group.opt01, 5u);
     }},
};

class Codec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(Codec, PacksToItsBytesAndReadsBack) {
    const CodecCase& c = GetParam();
    LdmRecord record = c.make();
    // Must come before the checks below, because packing is what fills the record's buffer and
    // fragment count.
    const LdmRecord back = RoundTrip(record);
    EXPECT_EQ(record.fragments, c.fragments);
    EXPECT_EQ(record.buffer.size(), c.fragments * 128u);
    EXPECT_EQ(At(record, 0x10, c.packed.size()), c.packed);
    c.check(back);
    // What was read packs again to the same bytes.
    LdmRecord again = back;
    // Catches flags or a version that change on a second pass: a volume raised from version 3 to 4
    // has to stay at 4.
    again.Pack();
    EXPECT_EQ(again.buffer, record.buffer);
}

// The case names contain spaces, which gtest does not allow in parameter names, so they go through
// CaseName.
INSTANTIATE_TEST_SUITE_P(LdmRecords, Codec, ::testing::ValuesIn(kCodecCases),
                         [](const auto& info) { return Ldm::Testing::CaseName(info.param.name); });

// The record is built by hand, so Unpack is tested against known bytes and not against what Pack
// writes.
TEST(LdmRecordCodec, AVersion4DiskRecordGivesItsGuidRawAndAsText) {
    LdmRecord r;
    r.buffer.assign(128, 0);
    Bytes data = {0x01, 0x09, 0x00};  // id 9, empty name
    for (int i = 0; i < 16; ++i)
        data.push_back(static_cast<uint8_t>(i));
    for (int i = 0; i < 16; ++i)
        data.push_back(0xEE);
    // Empty second text, flags 0x200 as four big-endian bytes, then commit id 0x4455 as eight.
    data.insert(data.end(), {0x00, 0, 0, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0x44, 0x55});
    r.buffer[0x13] = 0x44;
    big_endian::PutBe32(r.buffer.data() + 0x14, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), r.buffer.begin() + 0x18);
    ASSERT_TRUE(r.Unpack().IsEmpty());
    // The first three groups are little-endian, so bytes 00 01 02 03 read as 03020100; the last
    // eight bytes keep their order.
    EXPECT_EQ(r.disk.guidText, "03020100-0504-0706-0809-0a0b0c0d0e0f");
    EXPECT_EQ(r.disk.guid[0], 0x00);
    EXPECT_EQ(r.disk.guid[15], 0x0F);
    EXPECT_EQ(r.disk.guid2[3], 0xEE);
    EXPECT_EQ(r.disk.flags, 0x200u);
    EXPECT_EQ(r.disk.commitId, 0x4455u);
    LdmRecord again = r;
    again.Pack();
    EXPECT_EQ(again.version, 4);
    // Starts at 0x10 because the fragment header before it is not under test.
    EXPECT_EQ(Bytes(again.buffer.begin() + 0x10, again.buffer.begin() + 0x18 + data.size()),
              Bytes(r.buffer.begin() + 0x10, r.buffer.begin() + 0x18 + data.size()));
}

TEST(LdmRecordCodec, APlexNumberIsTheNumberAfterTheFirstDash) {
    // Later characters that are not digits are skipped, not treated as an end: "a-b3c4" gives 34
    // and "a-1-2" gives 12. A name without a dash gives 0.
    const std::pair<const char*, uint32_t> cases[] = {
        {"Volume1-01", 1}, {"Volume1-12", 12}, {"Volume1", 0}, {"a-b3c4", 34}, {"a-1-2", 12}};
    for (const auto& [name, number] : cases) {
        LdmRecord r;
        r.name = name;
        EXPECT_EQ(r.PlexNumber(), number) << name;
    }
}

// Records whose bytes lie about their fields: each fails to unpack and leaves the record as it
// was.
struct BadCase {
    const char* name;
    Bytes header;  // offsets 0x10 to 0x17
    Bytes data;
    size_t bufferSize = 128;
};

// Each case breaks one rule. The text case announces 10 characters in 4 bytes of data; the
// fragment case claims 0x1000 bytes in a 128-byte buffer; the count case gives a plex a subdisk
// count five bytes long, which is a legal number but too large for its field.
const BadCase kBadCases[] = {
    {"a number of nine bytes", {0, 0, 0, 0x33, 0, 0, 0, 10}, {9, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"a text that runs past the data length", {0, 0, 0, 0x33, 0, 0, 0, 4}, {1, 1, 10, 'a'}},
    {"a length that runs past the fragments", {0, 0, 0, 0x33, 0, 0, 0x10, 0}, {1, 1, 200}},
    {"fields cut by the data length", {0, 0, 0, 0x33, 0, 0, 0, 3}, {1, 1, 0}},
    {"an unknown type", {0, 0, 0, 0x36, 0, 0, 0, 2}, {0, 0}},
    {"a plex of version 4", {0, 0, 0, 0x42, 0, 0, 0, 2}, {0, 0}},
    {"a volume of version 6", {0, 0, 0, 0x61, 0, 0, 0, 2}, {0, 0}},
    {"a count of more than 32 bits",
     {0, 0, 0, 0x32, 0, 0, 0, 30},
     {1, 1, 0, 0, 1, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5}},
    {"a buffer shorter than its header", {0, 0}, {}, 12},
};

class BadRecord : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRecord, FailsToUnpackAndReadsNothingOutside) {
    const BadCase& c = GetParam();
    LdmRecord r;
    r.buffer.assign(c.bufferSize, 0);
    // The 12-byte buffer has no room for the header bytes and stays all zero.
    if (c.bufferSize >= 24 + c.data.size()) {
        std::copy(c.header.begin(), c.header.end(), r.buffer.begin() + 16);
        std::copy(c.data.begin(), c.data.end(), r.buffer.begin() + 24);
    }
    // Marker values: if Unpack stored fields before it had checked them all, these would be
    // overwritten.
    r.id = 77;
    r.name = "kept";
    EXPECT_FALSE(r.Unpack().IsEmpty());
    EXPECT_EQ(r.id, 77u);
    EXPECT_EQ(r.name, "kept");
}

INSTANTIATE_TEST_SUITE_P(LdmRecords, BadRecord, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return Ldm::Testing::CaseName(info.param.name); });

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
