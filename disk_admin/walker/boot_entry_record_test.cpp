// The boot-entry record of a table sector in its three forms, and what the walker makes of the
// types it remembers.
#include "disk_admin/walker/boot_entry_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::SparsePlainDisk;
using DaTesting::TestComputer;
using Fdisk::Mbr::Testing::MakeDisk;

struct RecordCase {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // (offset, value) written into a zero sector
    boot_entry_record::form form;
    std::array<uint8_t, 4> types;
    uint64_t sector;
    uint8_t drive;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

// Makes bytes from..from+count-1 add up to 0 by the byte at check.
void Balance(std::vector<uint8_t>& s, size_t from, size_t count, size_t check) {
    uint32_t sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += i == check ? 0 : s[i];
    s[check] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, ReadsEachForm) {
    const RecordCase& c = GetParam();
    std::vector<uint8_t> sector(512, 0);
    for (const auto& [offset, value] : c.bytes)
        sector[offset] = value;
    if (c.form == boot_entry_record::form::a)
        Balance(sector, 426, 14, 437);
    if (c.form == boot_entry_record::form::b)
        Balance(sector, 424, 16, 433);
    auto device = MakeDisk(1 << 16, {});
    const boot_entry_record record = read_boot_entry_record(sector.data(), *device);
    EXPECT_EQ(record.found, c.form);
    EXPECT_EQ(record.types, c.types);
    EXPECT_EQ(record.entry.sector, c.sector);
    EXPECT_EQ(record.entry.drive, c.drive);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Records,
    ::testing::Values(
        RecordCase{"A",
                   {{426, 0x34}, {427, 0x12}, {431, 0x83}, {434, 0x81}, {438, 14}},
                   boot_entry_record::form::a,
                   {0, 0x83, 0, 0},
                   0x1234,
                   0x81},
        // Form A without bit 7 in the drive byte remembers types but names no entry.
        RecordCase{"ANoEntry",
                   {{426, 0x34}, {430, 0x07}, {434, 0x01}, {438, 14}},
                   boot_entry_record::form::a,
                   {0x07, 0, 0, 0},
                   0,
                   0},
        RecordCase{"B",
                   {{425, 0x0C}, {428, 0x80}, {429, 0x00}, {430, 0x10}, {438, 16}},
                   boot_entry_record::form::b,
                   {0, 0x0C, 0, 0},
                   0x1000,
                   0x80},
        // Form C: cylinder 1, head 2, sector 3 in 255 x 63.
        RecordCase{"C",
                   {{428, 0x78}, {429, 0x56}, {430, 0x82}, {431, 2}, {432, 3}, {433, 1}},
                   boot_entry_record::form::c,
                   {0, 0, 0, 0},
                   (255 + 2) * 63 + 2,
                   0x82},
        // A form A length with a wrong sum, no C mark: nothing.
        RecordCase{"None", {{438, 14}, {437, 1}}, boot_entry_record::form::none, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty entry that still has a start and a size takes its remembered type with hide code 2,
// an 0xBB entry its remembered type with hide code 1; an entry of hide code 2 takes no numbers
// from counters 1 and 2.
TEST(RecordTypes, WalkerRestoresRememberedTypes) {
    TestComputer computer;
    auto device = MakeDisk(
        1 << 16, {{0,
                   {{{0x06, 63, 1000}, {0x00, 2048, 1000}, {0xBB, 4096, 1000}, {0x0B, 8192, 1000}}},
                   std::array<uint8_t, 4>{0, 0x83, 0x07, 0}}});
    auto* disk = new SparsePlainDisk(std::move(device));
    computer.append_disk(disk);
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    struct Seen {
        uint32_t type, hide, n0, n1;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (!h.is_table())
            seen.push_back({h.type(), h.hide_code(), h.partition_number(0), h.partition_number(1)});
    });
    const std::vector<Seen> expected = {
        {0x06, 0, 1, 1}, {0x83, 2, 2, 0xFFFF}, {0x07, 1, 3, 2}, {0x0B, 0, 4, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(disk->boot_entry_present());
}

}  // namespace CORVALEN_UNIT
}  // namespace
