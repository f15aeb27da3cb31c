// What a holder refresh makes of sfdisk layouts: partition numbers, the letters of schemes 0 to 7,
// the free-space holders and the disk's creation flags. The disks are 64 MiB images with 255
// heads and 63 sectors per track (16065 sectors a cylinder, the last cylinder end 128519).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/holder/free_space_checks.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/refresh_holders.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::TestComputer;

constexpr uint32_t kUnset = 0xFFFF;

struct Expected {
    // Schemes 0 to 7, '.' for no letter.
    std::string letters;
    std::array<uint32_t, 3> numbers;
};

struct RefreshCase {
    const char* name;
    std::string script;
    // By partition number; numbers not listed are not looked at.
    std::map<uint32_t, Expected> partitions;
    std::vector<std::pair<uint64_t, uint64_t>> free_spaces;  // (start, size)
    bool can_create;
    bool can_create_more;
    bool primary_slot_free;
};

void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << c.name;
}

std::string ManyLogicals() {
    std::string script = "start=2048, size=2048, type=6\nstart=4096, type=5\n";
    for (uint32_t i = 0; i < 24; ++i)
        script += "start=" + std::to_string(6144 + i * 4096) + ", size=2048, type=6\n";
    return script;
}

const RefreshCase kCases[] = {
    // The active primary first (schemes 2, 3, 6, 7), then the logical drives, then the other
    // primary; schemes 1 and 4 go in slot order, 4 only to the first match of the disk.
    {"ActivePrimaryAndTwoLogicals",
     "start=2048, size=4096, type=6\nstart=6144, size=4096, type=6, bootable\n"
     "start=10240, type=5\nstart=12288, size=4096, type=6\nstart=18432, size=4096, type=6\n",
     {{1, {"CCFFCCFF", {1, 1, 1}}},
      {2, {"DDCC.DCC", {2, 2, 2}}},
      {5, {"EEDDDEDD", {5, 3, 3}}},
      {6, {"FFEEEFEE", {6, 4, 4}}}},
     {{22528, 105992}},
     true,
     true,
     true},
    // NTFS is lettered by schemes 4, 6 and 7 only; FAT32 by 0, 3 and 7.
    {"NtfsAndFat32",
     "start=2048, size=8192, type=7\nstart=10240, size=8192, type=b\n"
     "start=18432, size=8192, type=c\n",
     {{1, {"....C.CC", {1, 1, 1}}}, {2, {"C..C...D", {2, 2, 2}}}, {3, {"D..D...E", {3, 3, 3}}}},
     {{26624, 101896}},
     true,
     true,
     true},
    // The logical drives of an 0x0F extended partition: lettered only by the schemes that follow
    // it (0, 3, 7), and not numbered by counter 1.
    {"LbaExtended",
     "start=2048, size=4096, type=6\nstart=6144, type=f\nstart=8192, size=4096, type=6\n"
     "start=14336, size=4096, type=6\n",
     {{1, {"CCCCCCCC", {1, 1, 1}}},
      {5, {"D..D...D", {5, kUnset, 2}}},
      {6, {"E..E...E", {6, kUnset, 3}}}},
     {{18432, 110088}},
     true,
     true,
     true},
    // A primary in slot 3 has number 4; without a free slot or a FAT primary nothing more can be
    // created.
    {"FullTable",
     "start=2048, size=8192, type=83\nstart=10240, size=8192, type=83\n"
     "start=18432, size=8192, type=83\nstart=26624, size=8192, type=83\n",
     {{4, {"........", {4, 4, 4}}}},
     {{34816, 93704}},
     false,
     true,
     false},
    // A gap of less than a cylinder between two partitions: a free-space holder that no
    // cylinder-aligned partition fits into, so nothing can be created.
    {"GapSmallerThanCylinder",
     "start=2048, size=60000, type=83\nstart=64360, type=83\n",
     {{2, {"........", {2, 2, 2}}}},
     {{62048, 2212}},
     false,
     false,
     true},
    // Twenty-five FAT partitions: scheme 0 stops after X (22 letters), the others after Z.
    {"TwentyFiveFatPartitions",
     ManyLogicals(),
     {{24, {"WWWWWWWW", {24, 21, 21}}},
      {25, {"XXXXXXXX", {25, 22, 22}}},
      {26, {".YYYYYYY", {26, 23, 23}}},
      {27, {".ZZZZZZZ", {27, 24, 24}}},
      {28, {"........", {28, 25, 25}}}},
     {{102400, 26120}},
     true,
     true,
     true},
};

class RefreshResults : public ::testing::TestWithParam<RefreshCase> {};

// The image as the computer's first BIOS disk, its holders refreshed.
ImageDisk* RefreshedBiosDisk(TestComputer& computer, const std::string& image) {
    ImageDisk* disk = ImageDisk::OpenHost(image).release();
    if (disk == nullptr)
        return nullptr;
    disk->set_detected_bios(0x80, true);
    computer.append_disk(disk);
    EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    return disk;
}

TEST_P(RefreshResults, NumbersLettersFreeSpacesAndFlags) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    const RefreshCase& c = GetParam();
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", 64ull << 20);
    DaTesting::SfdiskLabel(image, c.script);
    TestComputer computer;
    ImageDisk* disk = RefreshedBiosDisk(computer, image);
    ASSERT_NE(disk, nullptr);

    std::map<uint32_t, Expected> seen;
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (h.is_table() || !c.partitions.contains(h.partition_number(0)))
            return;
        Expected e;
        for (uint32_t scheme = 0; scheme < 8; ++scheme) {
            const uint8_t letter =
                static_cast<partition_holder&>(h).raw_letter(da_letter_scheme{scheme});
            e.letters += letter == kNoLetter ? '.' : static_cast<char>(letter);
        }
        e.numbers = {h.partition_number(0), h.partition_number(1), h.partition_number(2)};
        seen[h.partition_number(0)] = e;
    });
    ASSERT_EQ(seen.size(), c.partitions.size());
    for (const auto& [number, expected] : c.partitions) {
        EXPECT_EQ(seen[number].letters, expected.letters) << "partition " << number;
        EXPECT_EQ(seen[number].numbers, expected.numbers) << "partition " << number;
    }

    std::vector<std::pair<uint64_t, uint64_t>> spaces;
    for (const holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_plain())
            continue;
        spaces.emplace_back(h->start(), h->size());
        EXPECT_EQ(can_create_here(*h), c.can_create) << h->start();
        EXPECT_EQ(can_create_primary_here(*h), c.primary_slot_free) << h->start();
    }
    EXPECT_EQ(spaces, c.free_spaces);
    EXPECT_EQ(disk->can_create(), c.can_create);
    EXPECT_EQ(disk->can_create_more(), c.can_create_more);
    EXPECT_EQ(disk->primary_slot_free(), c.primary_slot_free);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RefreshResults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The values stored with the letters: bit 0 says the reachability checks ran, bit 1 that the
// partition may lie beyond what the BIOS reaches. Under scheme 3 a logical drive of an LBA type
// sets bit 1 for itself and every partition lettered after it; the extended boot records sfdisk
// puts on 2048-sector boundaries do not start a cylinder, which sets bit 1 under scheme 1.
// Scheme 7 runs no checks.
TEST(RefreshResults, LetterValuesFlagUnreachablePartitions) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", 64ull << 20);
    DaTesting::SfdiskLabel(image,
                           "start=2048, size=4096, type=6\nstart=6144, size=4096, type=b\n"
                           "start=10240, type=5\nstart=12288, size=4096, type=c\n"
                           "start=18432, size=4096, type=6\n");
    TestComputer computer;
    ImageDisk* disk = RefreshedBiosDisk(computer, image);
    ASSERT_NE(disk, nullptr);
    std::map<uint32_t, std::array<uint32_t, 3>> values;  // schemes 1, 3, 7
    std::map<uint32_t, std::string> letters;
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (h.is_table())
            return;
        auto& p = static_cast<partition_holder&>(h);
        values[h.partition_number(0)] = {p.number(da_letter_scheme{1}),
                                         p.number(da_letter_scheme{3}),
                                         p.number(da_letter_scheme{7})};
        letters[h.partition_number(0)] = {static_cast<char>(p.raw_letter(da_letter_scheme{1})),
                                          static_cast<char>(p.raw_letter(da_letter_scheme{3})),
                                          static_cast<char>(p.raw_letter(da_letter_scheme{7}))};
    });
    const std::map<uint32_t, std::string> expected_letters = {{1, "CCC"},
                                                              {2,
                                                               "\x7f"
                                                               "FD"},
                                                              {5,
                                                               "\x7f"
                                                               "DE"},
                                                              {6, "DEF"}};
    EXPECT_EQ(letters, expected_letters);
    const std::map<uint32_t, std::array<uint32_t, 3>> expected_values = {
        {1, {1, 1, 0}}, {2, {0, 3, 0}}, {5, {0, 3, 0}}, {6, {3, 3, 0}}};
    EXPECT_EQ(values, expected_values);
}

// A refresh comes with every change of the walk disk. The free spaces that did not change keep
// their holders, so the selection, a saved selection and a caller's handle still name the space
// afterwards (a handle that changed with each refresh lost the space a user had chosen).
TEST(RefreshResults, UnchangedFreeSpacesKeepTheirHolders) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", 64ull << 20);
    // A gap between the two primaries and free space at the end.
    DaTesting::SfdiskLabel(image,
                           "start=16065, size=16065, type=6\nstart=64260, size=16065, type=c\n");
    TestComputer computer;
    ImageDisk* disk = RefreshedBiosDisk(computer, image);
    ASSERT_NE(disk, nullptr);
    const auto spaces = [disk] {
        std::vector<std::pair<const holder*, uint64_t>> found;
        for (const holder* h = disk->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->is_plain())
                found.emplace_back(h, h->start());
        }
        return found;
    };
    const auto before = spaces();
    ASSERT_GE(before.size(), 2u);
    da_operation_manager& manager = da_manager();
    manager.current_holder = const_cast<holder*>(before[1].first);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
        EXPECT_EQ(spaces(), before) << "round " << round;
        EXPECT_EQ(manager.current_holder, before[1].first) << "round " << round;
    }
    manager.current_holder = nullptr;
}
}  // namespace CORVALEN_UNIT
}  // namespace
