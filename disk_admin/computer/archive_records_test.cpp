// The archive facet's records: fields at their places, texts read within their record.
#include "disk_admin/computer/archive_records.h"

#include <gtest/gtest.h>

namespace {
namespace CORVALEN_UNIT {

TEST(ArchiveRecords, DiskRecordFields) {
    archive_disk_record r;
    r.set_word(archive_disk_record::kNumberAt, 3);
    // This value does not fit a signed 32-bit number, so it shows that the word comes back
    // unsigned and whole.
    r.set_word(archive_disk_record::kLastSectorAt, 0xFFFFFFFE);
    r.set_word(archive_disk_record::kGeometryAt + 4, 255);
    r.set_word(archive_disk_record::kGeometryAt + 8, 63);
    r.set_word(archive_disk_record::kSectorSizeAt, 4096);
    r.bytes[archive_disk_record::kBiosValidAt] = 1;
    r.bytes[archive_disk_record::kBiosNumberAt] = 0x81;
    // Address words take four bytes each, so 28 + 12 = 40 is the word that address(3) reads.
    r.set_word(archive_disk_record::kAddressAt + 12, 7);
    r.set_word(archive_disk_record::kArchiveWordAt, 0x1234);
    r.set_word(archive_disk_record::kTableFlagAt, 1);
    EXPECT_EQ(r.number(), 3U);
    EXPECT_EQ(r.last_sector(), 0xFFFFFFFEU);
    EXPECT_EQ(r.heads(), 255U);
    EXPECT_EQ(r.sectors_per_track(), 63U);
    EXPECT_EQ(r.sector_size(), 4096U);
    EXPECT_TRUE(r.bios_valid());
    EXPECT_EQ(r.bios_number(), 0x81);
    EXPECT_EQ(r.address(3), 7U);
    EXPECT_EQ(r.archive_word(), 0x1234U);
    EXPECT_TRUE(r.table_flag());
    // Nothing set this flag: the record starts zeroed, and the 1 written at 624 must not reach the
    // word at 628.
    EXPECT_FALSE(r.table_flag2());
}

TEST(ArchiveRecords, TextsStayWithinTheirRecord) {
    archive_disk_record r;
    // A disk name that fills its room to the table flags without a zero.
    for (size_t at = archive_disk_record::kDiskNameAt; at < archive_disk_record::kTableFlagAt;
         at += 2)
        little_endian::PutLe16(&r.bytes[at], u'x');
    // These bytes are two more nonzero units right behind the name, so a read that ran past offset
    // 624 would return more than 256 units.
    r.set_word(archive_disk_record::kTableFlagAt, 0x00790079);
    EXPECT_EQ(r.disk_name(), std::u16string((624 - 112) / 2, u'x'));
    for (size_t i = 0; i < archive_disk_record::kNameLength; ++i)
        r.bytes[archive_disk_record::kNameAt + i] = 'n';
    EXPECT_EQ(r.name_length(), 64U);

    archive_partition_info info;
    for (size_t at = archive_partition_info::kLabelAt; at < archive_partition_info::kSize; at += 2)
        little_endian::PutLe16(&info.bytes[at], u'L');
    // 258 units, three more than set_label writes at most, because label reads on to the end of
    // the record.
    EXPECT_EQ(info.label().size(), (564U - 48U) / 2);
    info.bytes[archive_partition_info::kTypeAt] = 0x07;
    // Scheme 8 is the last of the nine letters, at byte 17; scheme 9 gets 0 from the bounds check.
    info.bytes[archive_partition_info::kLettersAt + 8] = 'E';
    // Number 2 lies at bytes 28 to 31, directly before the volume id, so number(3) must answer 0
    // instead of reading into the id.
    little_endian::PutLe32(&info.bytes[archive_partition_info::kNumbersAt + 8], 5);
    EXPECT_EQ(info.type(), 0x07);
    EXPECT_EQ(info.letter(8), 'E');
    EXPECT_EQ(info.letter(9), 0);
    EXPECT_EQ(info.number(2), 5U);
    EXPECT_EQ(info.number(3), 0U);
}

}  // namespace CORVALEN_UNIT
}  // namespace
