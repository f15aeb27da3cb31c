// The read side over real block devices: loop devices over images that sfdisk, sgdisk and
// mkfs.fat wrote, discovered in a sandbox root by the local computer that da_init makes, and
// every answer compared with what blockdev, sfdisk, partx and sgdisk say of the same device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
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
#include "disk_admin/testing/range_mounter.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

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
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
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
    // A disk without signature whose FAT partition carries the serial mkfs.fat set.
    box.MakeImage("bare.img", 32 << 20);
    Sh("printf 'label: dos\\nlabel-id: 0x00000000\\n2048,16384,6\\n' | sfdisk -q " +
       box.File("bare.img"));
    Sh("mkfs.fat -F 16 -s 1 -i 5eed1234 --offset 2048 " + box.File("bare.img") +
       " 8192 >/dev/null 2>&1");
    LoopDevice mbr(box, "mbr.img", 64 << 20, 512);
    LoopDevice bare(box, "bare.img", 32 << 20, 512);
    LoopDevice gpt(box, "gpt.img", 32 << 20, 512);
    LoopDevice big(box, "big.img", 32 << 20, 4096);
    Sh("printf 'label: dos\\nlabel-id: 0x55aa1234\\n256,2048,83\\n' | sfdisk -q " + big.device());
    const std::string line_mbr = ShowLoop(box, mbr);
    const std::string line_gpt = ShowLoop(box, gpt);
    const std::string line_big = ShowLoop(box, big);
    const std::string line_bare = ShowLoop(box, bare);
    box.WriteFile("proc/partitions",
                  kPartitionsHeader + line_mbr + line_gpt + line_big + line_bare);

    da_init(kDaInitReal);
    ASSERT_TRUE(da_is_initialized());
    ASSERT_NE(da_local_computer(), nullptr);
    EXPECT_EQ(da_get_value(DAV_MODEL_ONLY), 0u);

    for (const LoopDevice* loop : {&mbr, &gpt, &big, &bare}) {
        SCOPED_TRACE(loop->device());
        ASSERT_NE(Select(*loop), nullptr);
        const uint64_t last = da_get_value(DAV_DISK_LAST_SECTOR);
        const uint64_t sector_size = da_get_value(DAV_DISK_SECTOR_SIZE);
        EXPECT_EQ(LastError(), 0u);
        EXPECT_EQ((last + 1) * sector_size, loop->Blockdev("--getsize64"));
        EXPECT_EQ(sector_size, loop->Blockdev("--getss"));
    }

    // The MBR disk: its signature, then each partition as sfdisk and partx list it.
    stddisk* disk = Select(mbr);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(da_get_value(DAV_DISK_SIGNATURE), Number(Sh("sfdisk --disk-id " + mbr.device())));
    EXPECT_EQ(LastError(), 0u);
    // The geometry the table's CHS addresses were written with, in whole cylinders, as sfdisk
    // gives it ("<device>: C cylinders, H heads, S sectors/track"). A disk whose table carries
    // no CHS addresses (GPT, or none) keeps the layer's own synthesised geometry instead.
    {
        std::istringstream geometry(Sh("sfdisk --show-geometry " + mbr.device()));
        std::string device, word;
        uint64_t cylinders = 0, heads = 0, sectors = 0;
        geometry >> device >> cylinders >> word >> heads >> word >> sectors;
        EXPECT_EQ(da_get_value(DAV_DISK_CYLINDERS), cylinders);
        EXPECT_EQ(da_get_value(DAV_DISK_HEADS), heads);
        EXPECT_EQ(da_get_value(DAV_DISK_SECTORS_PER_TRACK), sectors);
        EXPECT_EQ(da_get_value(DAV_DISK_MAX_CYLINDER), std::min<uint64_t>(cylinders, 1023));
    }
    EXPECT_EQ(Utf8(da_get_value(DAV_DISK_PATH)), "\\local\\hd_sign(1A2B3C4D)");
    EXPECT_NE(da_get_value(DAV_DISK_SCHEME_CODE), 0xEEu);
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
        EXPECT_EQ(da_get_value(DAV_PART_START), row.start);
        EXPECT_EQ(da_get_value(DAV_PART_SIZE), row.sectors);
        // A hidden type reads as its visible type with hide code 1.
        const bool hidden = row.type == 0x17;
        EXPECT_EQ(da_get_value(DAV_PART_TYPE), hidden ? 0x07u : row.type);
        EXPECT_EQ(da_get_value(DAV_PART_HIDE_CODE), hidden ? 1u : 0u);
        EXPECT_EQ(da_get_value(DAV_PART_NUMBER), row.number);
        EXPECT_EQ(da_get_value(DAV_PART_IS_PRIMARY), row.number <= 4 ? 1u : 0u);
        const bool bootable =
            bootable_starts.find(" " + std::to_string(row.start) + " ") != std::string::npos;
        EXPECT_EQ(da_get_value(DAV_PART_ACTIVE), bootable ? 1u : 0u);
        EXPECT_EQ(LastError(), 0u);
    }
    // The FAT partition's record carries the serial mkfs.fat set.
    da_manager().select_holder(parts.at(55296));
    const auto* serial = reinterpret_cast<const uint8_t*>(da_get_value(DAV_PP_SERIAL));
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial[0] | serial[1] << 8 | serial[2] << 16 | uint32_t{serial[3]} << 24,
              0x0badf00du);
    EXPECT_EQ(da_get_value(DAV_PP_FS_TYPE), kDaFsFat16);

    // The GPT disk.
    ASSERT_NE(Select(gpt), nullptr);
    EXPECT_EQ(da_get_value(DAV_DISK_SCHEME_CODE), 0xEEu);

    // The disk with 4096-byte sectors: its signature and partition in its own sectors.
    disk = Select(big);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(da_get_value(DAV_DISK_SIGNATURE), Number(Sh("sfdisk --disk-id " + big.device())));
    EXPECT_EQ(PartitionsByStart(*disk).count(256), 1u);

    // The disk without signature is named by the serial of its first partition's file system.
    // (Reading 235 here would give it a signature of its own: the GPT disk's protective table
    // has none either, and a signature two disks share is renewed.)
    ASSERT_NE(Select(bare), nullptr);
    EXPECT_EQ(Number(Sh("sfdisk --disk-id " + bare.device())), 0u);
    EXPECT_EQ(Utf8(da_get_value(DAV_DISK_PATH)), "\\local\\hd_partsn(5EED1234)");
    EXPECT_EQ(LastError(), 0u);

    // Every path parses back to its object, also after a new start that lists the disks the
    // other way round.
    std::map<std::string, std::u16string> paths;  // by node: the disk's, then each partition's
    for (const LoopDevice* loop : {&mbr, &gpt, &big, &bare}) {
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
    box.WriteFile("proc/partitions",
                  kPartitionsHeader + line_bare + line_big + line_gpt + line_mbr);
    da_init(kDaInitReal);
    ASSERT_NE(Select(mbr), nullptr);
    for (const LoopDevice* loop : {&mbr, &gpt, &big, &bare}) {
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

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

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
    EXPECT_EQ(da_get_value(DAV_PART_TYPE), 0x83u);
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
    // The changed range's record went, which is reported as disks changed: no command was
    // journaled.
    EXPECT_EQ(result, kUpdateDisksChanged);
    disk = Select(a);
    ASSERT_NE(disk, nullptr);
    parts = PartitionsByStart(*disk);
    ASSERT_EQ(parts.count(10240), 1u);
    da_manager().select_holder(parts.at(10240));
    EXPECT_EQ(da_get_value(DAV_PART_SIZE), 16384u);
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

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The disk model's real stage with its local computer, for the volume rescan that gives the
// easy volumes; it goes once the layer has shut down.
using DaTesting::ModelStage;

struct ShutdownFirst {
    ~ShutdownFirst() {
        (void)DaTesting::Settled();
        da_shutdown();
    }
};

// The 16 bytes of a GUID as sgdisk writes it, in the text's order.
std::vector<uint8_t> GuidBytes(std::string text) {
    std::erase(text, '-');
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 2 <= text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The GPT partitions' easy volumes on the computer's volume pseudo-disk: property 280 gives the
// partition's unique GUID as sgdisk -i shows it, and the path names the volume by it and parses
// back to it.
TEST_F(ReadSide, GptVolumesAreNamedByTheirGuids) {
    const TestSupport::Sandbox& box = machine_.box();
    box.MakeImage("gpt.img", 48 << 20);
    Sh("sgdisk -o -n 1:2048:+16M -t 1:ef00 -n 2:0:+16M -t 2:0700 " + box.File("gpt.img") +
       " >/dev/null");
    LoopDevice gpt(box, "gpt.img", 48 << 20, 512);
    box.WriteFile("proc/partitions", kPartitionsHeader + ShowLoop(box, gpt));
    const ModelStage stage;
    const DaTesting::RangeMounter mounter;
    const ShutdownFirst shutdown;
    da_init(kDaInitReal | kDiscoverVolumeDisk);
    (void)DaTesting::Settled();
    da_computer* local = da_local_computer();
    ASSERT_NE(local, nullptr);
    stddisk* volumes = local->volume_disk();
    ASSERT_NE(volumes, nullptr);

    uint32_t found = 0;
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        const std::string info = Sh("sgdisk -i " + std::to_string(number) + " " + gpt.device());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(info, m, std::regex("Partition unique GUID: ([0-9A-F-]+)")));
        const std::vector<uint8_t> guid = GuidBytes(m[1]);
        ASSERT_EQ(guid.size(), 16u);
        ASSERT_TRUE(std::regex_search(info, m, std::regex("Partition size: ([0-9]+) sectors")));
        const uint64_t size = std::stoull(m[1]);
        holder* easy = nullptr;
        for (holder* h = volumes->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->volume_guid() != nullptr && std::memcmp(h->volume_guid(), guid.data(), 16) == 0)
                easy = h;
        }
        ASSERT_NE(easy, nullptr);
        ++found;
        da_manager().select_holder(easy);
        const auto* read = reinterpret_cast<const uint8_t*>(da_get_value(DAV_PART_VOLUME_GUID));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(read, read + 16), guid);
        EXPECT_EQ(da_get_value(DAV_PART_SIZE), size);
        EXPECT_EQ(LastError(), 0u);
        // Four groups, each the little-endian word of four of the id's bytes.
        std::string expected = "\\local\\hd_ev\\vol_guid";
        for (int g = 0; g < 4; ++g) {
            char group[16];
            std::snprintf(group, sizeof group, "(%02X%02X%02X%02X)", guid[4 * g + 3],
                          guid[4 * g + 2], guid[4 * g + 1], guid[4 * g]);
            expected += group;
        }
        const std::unique_ptr<char16_t[]> path = da_partition_path(*easy);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Utf8(reinterpret_cast<uintptr_t>(path.get())), expected);
        EXPECT_EQ(Utf8(da_get_value(DAV_PART_PATH)), expected);
        bool more = true, approximate = true;
        EXPECT_EQ(da_holder_of_path(nullptr, path.get(), &more, &approximate), easy);
        EXPECT_FALSE(approximate);
    }
    EXPECT_EQ(found, 2u);
    // A partition of the GPT disk itself has no volume id.
    for (const auto& [start, h] : PartitionsByStart(*Select(gpt))) {
        da_manager().select_holder(h);
        EXPECT_EQ(da_get_value(DAV_PART_VOLUME_GUID), 0u) << start;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
