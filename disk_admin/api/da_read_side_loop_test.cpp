// The read side over real block devices: loop devices over images that sfdisk, sgdisk and
// mkfs.fat wrote, discovered in a sandbox root by the local computer that da_init makes, and
// every answer compared with what blockdev, sfdisk, partx and sgdisk say of the same device.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "tests/support/shell.h"

namespace {

using DaTesting::kPartitionsHeader;
using DaTesting::LoopDevice;
using DaTesting::ShowLoop;

std::string Sh(const std::string& command) {
    return TestSupport::ShellChecked(command);
}

uint64_t Number(const std::string& text) {
    return std::stoull(text, nullptr, 0);
}

std::string Utf8(uint64_t address) {
    std::string out;
    for (const char16_t* p = reinterpret_cast<const char16_t*>(address); p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(148));
}

// One partition as partx lists it: number, start, sectors, type.
struct PartxRow {
    uint64_t number, start, sectors, type;
};

std::vector<PartxRow> Partx(const std::string& device) {
    std::vector<PartxRow> rows;
    std::istringstream in(Sh("partx -g -o NR,START,SECTORS,TYPE " + device));
    PartxRow r{};
    std::string type;
    while (in >> r.number >> r.start >> r.sectors >> type) {
        r.type = Number(type);
        rows.push_back(r);
    }
    return rows;
}

// The holders of the disk that are partitions, by first sector.
std::map<uint64_t, holder*> PartitionsByStart(stddisk& disk) {
    std::map<uint64_t, holder*> found;
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder)
        if (h->is_volume())
            found[h->start()] = h;
    return found;
}

class ReadSide : public ::testing::Test {
protected:
    ~ReadSide() override { da_shutdown(); }

    stddisk* Select(const LoopDevice& loop) {
        const auto disks = DaTesting::DisksByPath(*da_local_computer());
        const auto it = disks.find(loop.node());
        if (it == disks.end())
            return nullptr;
        da_manager().select_disk(it->second);
        return it->second;
    }

    DaTesting::LocalMachine machine_;
    Fdisk::Testing::ContentStandIn content_;
};

TEST_F(ReadSide, DisksAndPartitionsAgreeWithTheTools) {
    const TestSupport::Sandbox& box = machine_.box();
    // An MBR disk: an active primary, a hidden one, an extended partition (0x0F) with two
    // logicals, one of them FAT16 with a serial of its own.
    box.MakeImage("mbr.img", 64 << 20);
    Sh("printf 'label: dos\\nlabel-id: 0x1a2b3c4d\\n2048,16384,7,*\\n18432,16384,17\\n"
       "34816,,f\\n36864,16384,83\\n55296,,6\\n' | sfdisk -q " +
       box.File("mbr.img"));
    Sh("mkfs.fat -F 16 -i 0badf00d --offset 55296 " + box.File("mbr.img") + " 37888 >/dev/null");
    // A GPT disk with two partitions.
    box.MakeImage("gpt.img", 32 << 20);
    Sh("sgdisk -o -n 1:2048:+8M -t 1:8300 -n 2:0:+8M -t 2:0700 " + box.File("gpt.img") +
       " >/dev/null");
    LoopDevice mbr(box, "mbr.img", 64 << 20, 512);
    LoopDevice gpt(box, "gpt.img", 32 << 20, 512);
    LoopDevice big(box, "big.img", 32 << 20, 4096);
    Sh("printf 'label: dos\\nlabel-id: 0x55aa1234\\n256,2048,83\\n' | sfdisk -q " + big.device());
    const std::string line_mbr = ShowLoop(box, mbr);
    const std::string line_gpt = ShowLoop(box, gpt);
    const std::string line_big = ShowLoop(box, big);
    box.WriteFile("proc/partitions", kPartitionsHeader + line_mbr + line_gpt + line_big);

    da_init(kDaInitReal);
    ASSERT_TRUE(da_is_initialized());
    ASSERT_NE(da_local_computer(), nullptr);
    EXPECT_EQ(da_get_value(175), 0u);

    for (const LoopDevice* loop : {&mbr, &gpt, &big}) {
        SCOPED_TRACE(loop->device());
        ASSERT_NE(Select(*loop), nullptr);
        const uint64_t last = da_get_value(239);
        const uint64_t sector_size = da_get_value(307);
        EXPECT_EQ(LastError(), 0u);
        EXPECT_EQ((last + 1) * sector_size, loop->Blockdev("--getsize64"));
        EXPECT_EQ(sector_size, loop->Blockdev("--getss"));
    }

    // The MBR disk: its signature, then each partition as sfdisk and partx list it.
    stddisk* disk = Select(mbr);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(da_get_value(235), Number(Sh("sfdisk --disk-id " + mbr.device())));
    EXPECT_EQ(LastError(), 0u);
    // The geometry the table's CHS addresses were written with, in whole cylinders, as sfdisk
    // gives it ("<device>: C cylinders, H heads, S sectors/track"). A disk whose table carries
    // no CHS addresses (GPT, or none) keeps the layer's own synthesised geometry instead.
    {
        std::istringstream geometry(Sh("sfdisk --show-geometry " + mbr.device()));
        std::string device, word;
        uint64_t cylinders = 0, heads = 0, sectors = 0;
        geometry >> device >> cylinders >> word >> heads >> word >> sectors;
        EXPECT_EQ(da_get_value(285), cylinders);
        EXPECT_EQ(da_get_value(287), heads);
        EXPECT_EQ(da_get_value(288), sectors);
        EXPECT_EQ(da_get_value(286), std::min<uint64_t>(cylinders, 1023));
    }
    EXPECT_EQ(Utf8(da_get_value(83)), "\\local\\hd_sign(1A2B3C4D)");
    EXPECT_NE(da_get_value(242), 0xEEu);
    const std::map<uint64_t, holder*> parts = PartitionsByStart(*disk);
    const std::vector<PartxRow> rows = Partx(mbr.device());
    ASSERT_EQ(rows.size(), 5u);
    // The first sectors of the bootable partitions, each between blanks.
    std::string bootable_starts =
        " " +
        Sh("sfdisk --json " + mbr.device() +
           " | python3 -c 'import json,sys; print(\" \".join(str(p[\"start\"]) for p in "
           "json.load(sys.stdin)[\"partitiontable\"][\"partitions\"] if p.get("
           "\"bootable\")))'") +
        " ";
    for (char& c : bootable_starts)
        c = c == '\n' ? ' ' : c;
    for (const PartxRow& row : rows) {
        SCOPED_TRACE(row.number);
        const auto it = parts.find(row.start);
        if (row.type == 0x0F) {
            continue;  // the extended partition is a table, not a volume
        }
        ASSERT_NE(it, parts.end());
        da_manager().select_holder(it->second);
        EXPECT_EQ(da_get_value(99), row.start);
        EXPECT_EQ(da_get_value(120), row.sectors);
        // A hidden type reads as its visible type with hide code 1.
        const bool hidden = row.type == 0x17;
        EXPECT_EQ(da_get_value(93), hidden ? 0x07u : row.type);
        EXPECT_EQ(da_get_value(59), hidden ? 1u : 0u);
        EXPECT_EQ(da_get_value(48), row.number);
        EXPECT_EQ(da_get_value(118), row.number <= 4 ? 1u : 0u);
        const bool bootable =
            bootable_starts.find(" " + std::to_string(row.start) + " ") != std::string::npos;
        EXPECT_EQ(da_get_value(2), bootable ? 1u : 0u);
        EXPECT_EQ(LastError(), 0u);
    }
    // The FAT partition's record carries the serial mkfs.fat set.
    da_manager().select_holder(parts.at(55296));
    const auto* serial = reinterpret_cast<const uint8_t*>(da_get_value(308));
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial[0] | serial[1] << 8 | serial[2] << 16 | uint32_t{serial[3]} << 24,
              0x0badf00du);
    EXPECT_EQ(da_get_value(105), kDaFsFat16);

    // The GPT disk.
    ASSERT_NE(Select(gpt), nullptr);
    EXPECT_EQ(da_get_value(242), 0xEEu);

    // The disk with 4096-byte sectors: its signature and partition in its own sectors.
    disk = Select(big);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(da_get_value(235), Number(Sh("sfdisk --disk-id " + big.device())));
    EXPECT_EQ(PartitionsByStart(*disk).count(256), 1u);

    // Every path parses back to its object, also after a new start that lists the disks the
    // other way round.
    std::map<std::string, std::u16string> paths;  // by node: the disk's, then each partition's
    for (const LoopDevice* loop : {&mbr, &gpt, &big}) {
        stddisk* d = Select(*loop);
        ASSERT_NE(d, nullptr);
        const std::unique_ptr<char16_t[]> path = da_disk_path(*d);
        paths[loop->node()] = path.get();
        bool more = true, approximate = true;
        EXPECT_EQ(da_disk_of_path(da_local_computer(), path.get(), &more, &approximate), d);
        EXPECT_FALSE(more);
        for (const auto& [start, h] : PartitionsByStart(*d)) {
            const std::unique_ptr<char16_t[]> hp = da_partition_path(*h);
            ASSERT_NE(hp, nullptr);
            EXPECT_EQ(da_holder_of_path(nullptr, hp.get(), &more, &approximate), h) << start;
            paths[loop->node() + "@" + std::to_string(start)] = hp.get();
        }
    }
    da_shutdown();
    box.WriteFile("proc/partitions", kPartitionsHeader + line_big + line_gpt + line_mbr);
    da_init(kDaInitReal);
    ASSERT_NE(Select(mbr), nullptr);
    for (const LoopDevice* loop : {&mbr, &gpt, &big}) {
        stddisk* d = Select(*loop);
        bool more = true, approximate = true;
        EXPECT_EQ(da_disk_of_path(da_local_computer(), paths.at(loop->node()).c_str(), &more,
                                  &approximate),
                  d)
            << loop->node();
        for (const auto& [start, h] : PartitionsByStart(*d)) {
            const std::u16string& hp = paths.at(loop->node() + "@" + std::to_string(start));
            EXPECT_EQ(da_holder_of_path(nullptr, hp.c_str(), &more, &approximate), h) << start;
        }
    }
}

}  // namespace

namespace {

// A rescan after edits that were not applied shows the tables as read and wrote nothing; after
// sfdisk rewrites a disk and the change is reported, the update re-reads that disk and its
// changed partition gets a record of its new range.
TEST_F(ReadSide, RescanRevertsUnappliedEditsAndTheUpdateRereadsARewrittenDisk) {
    const TestSupport::Sandbox& box = machine_.box();
    box.MakeImage("a.img", 32 << 20);
    Sh("printf 'label: dos\\nlabel-id: 0x01020304\\n2048,8192,83\\n10240,8192,7\\n' | sfdisk -q " +
       box.File("a.img"));
    Sh("cp --sparse=always " + box.File("a.img") + " " + box.File("a.copy"));
    LoopDevice a(box, "a.img", 32 << 20, 512);
    box.WriteFile("proc/partitions", kPartitionsHeader + ShowLoop(box, a));
    da_init(kDaInitReal);
    stddisk* disk = Select(a);
    ASSERT_NE(disk, nullptr);
    std::map<uint64_t, holder*> parts = PartitionsByStart(*disk);
    ASSERT_EQ(parts.size(), 2u);

    auto* second = dynamic_cast<partition_holder*>(parts.at(10240));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(remove_partition(second, false, false, nullptr, false).IsEmpty());
    ASSERT_TRUE(set_partition_type(*parts.at(2048), 0x0C, false).IsEmpty());
    EXPECT_EQ(PartitionsByStart(*disk).count(10240), 0u);
    da_rescan();
    parts = PartitionsByStart(*disk);
    ASSERT_EQ(parts.size(), 2u);
    da_manager().select_holder(parts.at(2048));
    EXPECT_EQ(da_get_value(93), 0x83u);
    EXPECT_EQ(Sh("cmp " + box.File("a.img") + " " + box.File("a.copy") + " && echo same"),
              "same\n");

    // sfdisk grows the second partition; the change is reported for the disk.
    Sh("printf 'label: dos\\nlabel-id: 0x01020304\\n2048,8192,83\\n10240,16384,7\\n' | sfdisk -q "
       "--no-reread " +
       a.device());
    auto* local = da_local_computer();
    ASSERT_NE(local, nullptr);
    (void)DaTesting::Settled();
    local->mark_disk_changed_and_notify(disk->disk_number());
    (void)DaTesting::Settled();
    const uint32_t result = da_update_after_changes();
    EXPECT_NE(result, 0u);
    EXPECT_EQ(result & kUpdateVolumesChanged, 0u);  // reported as disks changed: no journal
    disk = Select(a);
    ASSERT_NE(disk, nullptr);
    parts = PartitionsByStart(*disk);
    ASSERT_EQ(parts.count(10240), 1u);
    da_manager().select_holder(parts.at(10240));
    EXPECT_EQ(da_get_value(120), 16384u);
    EXPECT_EQ(LastError(), 0u);
    // Every partition's file system has a record of its own range, bound to it.
    for (const auto& [start, h] : parts) {
        const virt_fs* fs = holder_fs(*h);
        ASSERT_NE(fs, nullptr);
        ASSERT_NE(fs->fs_record, nullptr);
        EXPECT_EQ(fs->fs_record->bound_holder, h);
        EXPECT_EQ(fs->fs_record->params.start, h->start());
        EXPECT_EQ(fs->fs_record->params.sectorCount, h->size());
    }
}

}  // namespace
