// The record fields in both byte orders: the bytes each width lays down, and the values read back.
#include "common/util/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {
namespace CORVALEN_UNIT {

TEST(LittleEndian, EachWidthLaysItsBytesLowFirstAndReadsThemBack) {
    std::array<uint8_t, 8> bytes{};
    little_endian::PutLe64(bytes.data(), 0x8877665544332211ull);
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(little_endian::GetLe64(bytes.data()), 0x8877665544332211ull);
    EXPECT_EQ(little_endian::GetLe32(bytes.data() + 4), 0x88776655u);
    EXPECT_EQ(little_endian::GetLe16(bytes.data() + 6), 0x8877u);

    little_endian::PutLe32(bytes.data(), 0xFFFEFDFCu);
    little_endian::PutLe16(bytes.data() + 4, 0x0102);
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0xFC, 0xFD, 0xFE, 0xFF, 0x02, 0x01, 0x77, 0x88}));
    EXPECT_EQ(little_endian::GetLe32(bytes.data()), 0xFFFEFDFCu);
    EXPECT_EQ(little_endian::GetLe16(bytes.data() + 4), 0x0102u);
}

// Each width in both byte orders, at every offset of a small buffer (so unaligned ones too), with
// the edge values of the width: the bytes written, the value read back, and nothing outside the
// field touched.
struct FieldCase {
    int width;
    uint64_t value;
    std::array<uint8_t, 8> little;
    std::array<uint8_t, 8> big;
};

const FieldCase kFieldCases[] = {
    {2, 0x0000, {0x00, 0x00}, {0x00, 0x00}},
    {2, 0x00FF, {0xFF, 0x00}, {0x00, 0xFF}},
    {2, 0x8001, {0x01, 0x80}, {0x80, 0x01}},
    {2, 0xFFFF, {0xFF, 0xFF}, {0xFF, 0xFF}},
    {4, 0x00000001, {0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x01}},
    {4, 0x80000000, {0x00, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x00}},
    {4, 0x12345678, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
    {4, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
    {8, 0x0000000000000001, {0x01}, {0, 0, 0, 0, 0, 0, 0, 0x01}},
    {8, 0x8000000000000000, {0, 0, 0, 0, 0, 0, 0, 0x80}, {0x80}},
    {8, 0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
    {8,
     0xFFFFFFFFFFFFFFFF,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

constexpr size_t kRecordBytes = 16;
constexpr uint8_t kFill = 0xA5;

// Writes the case's value at `at` through the record of the byte order, checks the bytes and the
// untouched rest, and returns the value read back.
template <typename FieldsT>
void Write(const FieldsT& fields, const FieldCase& c, size_t at) {
    switch (c.width) {
        case 2:
            fields.SetU16(at, static_cast<uint16_t>(c.value));
            break;
        case 4:
            fields.SetU32(at, static_cast<uint32_t>(c.value));
            break;
        default:
            fields.SetU64(at, c.value);
    }
}

template <typename FieldsT>
uint64_t Read(const FieldsT& fields, const FieldCase& c, size_t at) {
    return c.width == 2 ? fields.U16(at) : c.width == 4 ? fields.U32(at) : fields.U64(at);
}

template <typename RecordT>
uint64_t WriteAndRead(RecordT& record, const FieldCase& c, size_t at) {
    record.bytes.fill(kFill);
    switch (c.width) {
        case 2:
            record.SetU16(at, static_cast<uint16_t>(c.value));
            return record.U16(at);
        case 4:
            record.SetU32(at, static_cast<uint32_t>(c.value));
            return record.U32(at);
        default:
            record.SetU64(at, c.value);
            return record.U64(at);
    }
}

template <typename RecordT>
void ExpectField(const RecordT& record, const std::array<uint8_t, 8>& expected, int width,
                 size_t at) {
    for (size_t i = 0; i < kRecordBytes; ++i) {
        const bool inside = i >= at && i < at + static_cast<size_t>(width);
        EXPECT_EQ(record.bytes[i], inside ? expected[i - at] : kFill) << "byte " << i;
    }
}

TEST(RecordFields, EachWidthAndOrderAtEveryOffsetWritesItsBytesAndReadsThemBack) {
    for (const FieldCase& c : kFieldCases) {
        for (size_t at = 0; at + static_cast<size_t>(c.width) <= kRecordBytes; ++at) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << " value 0x" << std::hex
                                            << c.value << std::dec << " at " << at);
            little_endian::Record<kRecordBytes> little;
            EXPECT_EQ(WriteAndRead(little, c, at), c.value);
            ExpectField(little, c.little, c.width, at);

            big_endian::Record<kRecordBytes> big;
            EXPECT_EQ(WriteAndRead(big, c, at), c.value);
            ExpectField(big, c.big, c.width, at);

            // The raw big-endian readers see the same bytes the record wrote.
            const uint8_t* p = big.bytes.data() + at;
            const uint64_t raw = c.width == 2   ? big_endian::GetBe16(p)
                                 : c.width == 4 ? big_endian::GetBe32(p)
                                                : big_endian::GetBe64(p);
            EXPECT_EQ(raw, c.value);

            // A view over a caller's buffer reads and writes the same bytes as the record, and
            // writes also when it is const.
            std::array<uint8_t, kRecordBytes> buffer{};
            buffer.fill(kFill);
            const little_endian::MutableView writer{buffer.data()};
            Write(writer, c, at);
            EXPECT_EQ(buffer, little.bytes);
            EXPECT_EQ(Read(little_endian::View{buffer.data()}, c, at), c.value);
            big_endian::View bigView{big.bytes.data()};
            EXPECT_EQ(Read(bigView, c, at), c.value);
        }
    }
}

// The typed reads and writes by offset: the type gives the width, signed types keep their sign,
// and the bytes are those of the little-endian record.
TEST(RecordFields, TypedFieldsAtAnOffsetTakeTheirTypesWidthAndSign) {
    std::array<uint8_t, 18> bytes{};
    bytes.fill(kFill);
    little_endian::Put<int8_t>(bytes.data(), 1, -2);
    little_endian::Put<int16_t>(bytes.data(), 2, -32768);
    little_endian::Put<int32_t>(bytes.data(), 5, -1);
    little_endian::Put<int64_t>(bytes.data(), 9, INT64_MIN + 1);
    EXPECT_EQ(bytes, (std::array<uint8_t, 18>{kFill, 0xFE, 0x00, 0x80, kFill, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0x80, kFill}));
    EXPECT_EQ(little_endian::Get<int8_t>(bytes.data(), 1), -2);
    EXPECT_EQ(little_endian::Get<uint8_t>(bytes.data(), 1), 0xFE);
    EXPECT_EQ(little_endian::Get<int16_t>(bytes.data(), 2), -32768);
    EXPECT_EQ(little_endian::Get<uint16_t>(bytes.data(), 2), 0x8000);
    EXPECT_EQ(little_endian::Get<int32_t>(bytes.data(), 5), -1);
    EXPECT_EQ(little_endian::Get<int64_t>(bytes.data(), 9), INT64_MIN + 1);
    EXPECT_EQ(little_endian::Get<uint64_t>(bytes.data(), 9), 0x8000000000000001ull);
}

}  // namespace CORVALEN_UNIT
}  // namespace
