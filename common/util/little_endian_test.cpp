// The little-endian fields: the bytes each width lays down, and the values read back.
#include "common/util/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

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

}  // namespace
