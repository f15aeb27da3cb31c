// Tables that sfdisk wrote, refreshed by the layer and written back: a table that no edit touched
// stays as it is on the disk, byte for byte (extended partitions larger than their logical drives,
// an extended partition without logical drives, no active partition or an active later one);
// an edit changes what it asks for, and the links of a chain only where the chain was edited.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "disk_admin/edits/table_edits.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::TestComputer;

constexpr uint64_t kImageBytes = 64ull << 20;  // 131072 sectors

struct LayoutCase {
    const char* name;
    const char* script;  // after "label: dos"
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

const LayoutCase kLayouts[] = {
    // The extended partition reaches to the end of the disk, far past its last logical drive.
    {"LogicalsNoActive",
     "start=2048, size=8192, type=83\nstart=10240, size=8192, type=7\nstart=18432, type=5\n"
     "start=20480, size=8192, type=83\nstart=30720, size=8192, type=b\n"},
    {"ExtendedLargerActiveLater",
     "start=2048, size=8192, type=c\nstart=10240, size=8192, type=7, bootable\n"
     "start=18432, size=81920, type=f\nstart=20480, size=4096, type=83\n"
     "start=26624, size=4096, type=82\nstart=32768, size=4096, type=6\n"},
    {"ActiveLastPrimaryAfterExtended",
     "start=2048, size=8192, type=83\nstart=10240, size=40960, type=5\n"
     "start=12288, size=8192, type=7\nstart=53248, size=8192, type=b, bootable\n"},
    // sfdisk leaves an empty extended boot record (with its signature) at the start.
    {"ExtendedWithoutLogicals",
     "start=2048, size=8192, type=83\nstart=10240, size=40960, type=5\n"},
};

// An image that sfdisk labelled, a copy of it as it was, and its disk read into a computer.
struct LabelledImage {
    explicit LabelledImage(const char* script) {
        image = box.MakeImage("disk.img", kImageBytes);
        DaTesting::SfdiskLabel(image, script);
        original = box.File("original.img");
        (void)DaTesting::Run("cp '" + image + "' '" + original + "'");
        disk = ImageDisk::OpenHost(image).release();
        EXPECT_NE(disk, nullptr);
        if (disk == nullptr)
            return;
        computer.append_disk(disk);
        EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    }

    TestSupport::Sandbox box;
    std::string image;
    std::string original;
    TestComputer computer;
    ImageDisk* disk = nullptr;
};

class UntouchedTables : public ::testing::TestWithParam<LayoutCase> {};

// Every refresh the layer makes of a disk (reading, the disk refresh with its commit, one with
// compression), then one in write mode: nothing is marked modified, nothing is written, and the
// image equals what sfdisk made.
TEST_P(UntouchedTables, RefreshedAndWrittenBackStayIdentical) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("cmp");
    LabelledImage labelled(GetParam().script);
    ImageDisk* disk = labelled.disk;
    ASSERT_NE(disk, nullptr);
    const std::string dump = DaTesting::Run("sfdisk -d '" + labelled.image + "'");
    ASSERT_TRUE(refresh_disk(*disk).IsEmpty());
    ASSERT_TRUE(
        refresh_holders(&labelled.computer, partition_walker::kCompress, nullptr).IsEmpty());
    uint32_t tables = 0;
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (h.is_table()) {
            ++tables;
            EXPECT_FALSE(h.is_modified()) << h.start();
        }
    });
    EXPECT_GE(tables, 2u);
    // The tree holds the MBR's entries, the extended partition's included, as the disk does.
    const std::string mbr = TestSupport::ReadFile(labelled.original).substr(0, 512);
    const table_holder* root = disk->current_root();
    for (uint32_t slot = 0; slot < 4; ++slot) {
        const auto& bytes = root->entry(slot).raw.bytes;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), mbr.substr(446 + slot * 16, 16)) << slot;
    }

    ASSERT_TRUE(refresh_holders(&labelled.computer,
                                partition_walker::kCompress | partition_walker::kWrite, disk)
                    .IsEmpty());
    EXPECT_FALSE(disk->sector0_written());
    (void)DaTesting::Run("cmp '" + labelled.original + "' '" + labelled.image + "'");
    EXPECT_EQ(DaTesting::Run("sfdisk -d '" + labelled.image + "'"), dump);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UntouchedTables, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes in which two files differ: (offset, old byte, new byte), as `cmp -l` lists them.
struct ByteChange {
    uint64_t offset;
    uint32_t before;
    uint32_t after;
    bool operator==(const ByteChange&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ByteChange& c) {
    return out << c.offset << ": " << c.before << " -> " << c.after;
}

std::vector<ByteChange> Differences(const std::string& a, const std::string& b) {
    std::istringstream lines(DaTesting::Run("cmp -l '" + a + "' '" + b + "' || true"));
    std::vector<ByteChange> changes;
    uint64_t position = 0;
    uint32_t before = 0;
    uint32_t after = 0;
    while (lines >> std::dec >> position >> std::oct >> before >> after)
        changes.push_back({position - 1, before, after});
    return changes;
}

holder* PartitionAt(stddisk& disk, uint64_t start) {
    holder* found = nullptr;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (!h.is_table() && h.start() == start)
            found = &h;
    });
    return found;
}

// The partition lines of `sfdisk -d` without the image's name.
std::vector<std::string> PartitionLines(const std::string& image) {
    std::istringstream dump(DaTesting::Run("sfdisk -d '" + image + "'"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);) {
        const size_t colon = line.find(" : ");
        if (colon != std::string::npos && line.compare(0, image.size(), image) == 0)
            lines.push_back(line.substr(image.size(), colon - image.size()) + line.substr(colon));
    }
    return lines;
}

// Setting a partition active changes the boot indicators of the MBR, nothing else: the extended
// partition's entry stays as sfdisk made it.
struct ActiveCase {
    const char* name;
    const LayoutCase& layout;
    uint64_t start;  // of the partition set active
    std::vector<ByteChange> changes;
};

void PrintTo(const ActiveCase& c, std::ostream* os) {
    *os << c.name;
}

const ActiveCase kActiveCases[] = {
    {"OnADiskWithoutOne", kLayouts[0], 10240, {{446 + 16, 0, 0x80}}},
    {"TakenOverFromALaterPrimary", kLayouts[1], 2048, {{446, 0, 0x80}, {446 + 16, 0x80, 0}}},
    {"TakenOverFromThePrimaryAfterTheExtended",
     kLayouts[2],
     2048,
     {{446, 0, 0x80}, {446 + 32, 0x80, 0}}},
};

class SettingActive : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(SettingActive, ChangesOnlyTheIndicators) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("cmp");
    LabelledImage labelled(GetParam().layout.script);
    ImageDisk* disk = labelled.disk;
    ASSERT_NE(disk, nullptr);
    holder* chosen = PartitionAt(*disk, GetParam().start);
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(set_partition_active(*chosen, true).IsEmpty());
    EXPECT_TRUE(DaTesting::SfdiskVerifies(labelled.image));
    EXPECT_EQ(Differences(labelled.original, labelled.image), GetParam().changes);
    for (const DaTesting::OracleEntry& e : DaTesting::SfdiskEntries(labelled.image))
        EXPECT_EQ(e.active, e.start == GetParam().start) << e;
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingActive, ::testing::ValuesIn(kActiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A new logical drive behind the last one: the chain was edited, so the MBR's extended entry
// follows it to the end of its last logical drive; no partition is made active by it, and the
// primaries' entries keep their bytes.
TEST(EditedTables, NewLogicalDriveBringsTheExtendedEntryIntoLine) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("partx");
    LabelledImage labelled(kLayouts[0].script);
    ImageDisk* disk = labelled.disk;
    ASSERT_NE(disk, nullptr);
    const std::string& image = labelled.image;
    const std::string& original = labelled.original;

    Fdisk::Error error;
    ASSERT_NE(create_partition(40960, 2048, 8192, false, disk, 0x07, nullptr, true, 4, &error),
              nullptr);
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
    const std::vector<std::string> lines = {
        "1 : start=        2048, size=        8192, type=83",
        "2 : start=       10240, size=        8192, type=7",
        "3 : start=       18432, size=       30720, type=5",
        "5 : start=       20480, size=        8192, type=83",
        "6 : start=       30720, size=        8192, type=b",
        "7 : start=       40960, size=        8192, type=7",
    };
    EXPECT_EQ(PartitionLines(image), lines);
    EXPECT_EQ(DaTesting::PartxEntries(image), DaTesting::SfdiskEntries(image));
    // Bytes 0 to 477 of the MBR (boot code and the two primaries' entries) are as they were.
    const std::string before = TestSupport::ReadFile(original);
    const std::string after = TestSupport::ReadFile(image);
    EXPECT_EQ(after.substr(0, 478), before.substr(0, 478));
    // The first extended boot record, whose logical drive and link are unchanged, is untouched.
    EXPECT_EQ(after.substr(18432 * 512, 512), before.substr(18432 * 512, 512));

    // Written again without an edit, nothing changes any more.
    const std::string edited = labelled.box.File("edited.img");
    (void)DaTesting::Run("cp '" + image + "' '" + edited + "'");
    ASSERT_TRUE(refresh_disk(*disk).IsEmpty());
    ASSERT_TRUE(refresh_holders(&labelled.computer,
                                partition_walker::kCompress | partition_walker::kWrite, disk)
                    .IsEmpty());
    (void)DaTesting::Run("cmp '" + edited + "' '" + image + "'");
}

// Removing the only logical drive of a chain leaves its record empty: that edited record goes,
// and the extended partition with it.
TEST(EditedTables, RemovingTheOnlyLogicalDriveRemovesTheEmptyRecord) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    LabelledImage labelled(kLayouts[2].script);
    ImageDisk* disk = labelled.disk;
    ASSERT_NE(disk, nullptr);
    const std::string& image = labelled.image;

    auto* logical = static_cast<partition_holder*>(PartitionAt(*disk, 12288));
    ASSERT_NE(logical, nullptr);
    ASSERT_TRUE(remove_partition(logical, true, false, nullptr, false).IsEmpty());
    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
    const std::vector<std::string> lines = {
        "1 : start=        2048, size=        8192, type=83",
        "3 : start=       53248, size=        8192, type=b, bootable",
    };
    EXPECT_EQ(PartitionLines(image), lines);
}

}  // namespace CORVALEN_UNIT
}  // namespace
