// The numeric-id interface over the file systems the resizer analyses: a disk that sfdisk
// partitioned, with FAT12, FAT16 and FAT32 volumes from mkfs.fat and ext2 and ext3 volumes from
// mke2fs, is read through a loop device by da_init with the resizer's content service installed
// and its processors registered. Each partition's parameter ids give what fsck.fat -v, fatlabel
// and dumpe2fs -h say of the same volume.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/content_service.h"
#include "resizer/entries.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using DaTesting::kPartitionsHeader;
using DaTesting::LoopDevice;
using DaTesting::ShowLoop;

std::string Tool(const std::string& command) {
    return TestSupport::ShellChecked(TestSupport::ToolCommand(command));
}

// The first group of the pattern in the text, as a number (0 when it is not there).
uint64_t Field(const std::string& text, const std::string& pattern, int base = 10) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << "no " << pattern << " in\n" << text;
        return 0;
    }
    return std::stoull(m[1], nullptr, base);
}

std::string TextField(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << "no " << pattern << " in\n" << text;
        return "";
    }
    return m[1];
}

// A label as text: up to the first zero, its trailing blanks cut.
std::string Trimmed(std::string text) {
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// What the interface should answer for one volume, from the tools.
struct Expected {
    uint64_t code = 0;
    uint64_t clusterSectors = 0;  // 101
    uint64_t totalClusters = 0;   // 187
    uint64_t freeClusters = 0;    // 189
    uint64_t fatSectors = 0;      // 245
    uint64_t fsSectors = 0;       // 257
    std::string label;            // 62
    std::vector<uint8_t> serial;  // 308, the bytes da_fs_serial_size counts
    // FAT only: 246, 104, 103, 119.
    uint64_t fatBits = 0, fatCount = 0, reservedSectors = 0, rootEntries = 0;
};

// fsck.fat -n -v for the layout and the counts, fatlabel for the label and the serial.
Expected FromFatTools(const std::string& image) {
    const std::string fsck = Tool("fsck.fat -n -v " + image);
    Expected e;
    e.fatBits = Field(fsck, R"((\d+) bit entries)");
    e.code = e.fatBits == 32 ? kDaFsFat32 : kDaFsFat16;
    e.clusterSectors = Field(fsck, R"((\d+) bytes per cluster)") / 512;
    const uint64_t used = Field(fsck, R"((\d+)/\d+ clusters)");
    e.totalClusters = Field(fsck, R"(\d+/(\d+) clusters)");
    EXPECT_EQ(e.totalClusters, Field(fsck, R"((\d+) data clusters)"));
    e.freeClusters = e.totalClusters - used;
    e.fatSectors = Field(fsck, R"(bytes per FAT \(= (\d+) sectors\))");
    // The file system covers its data area's whole clusters: sectors past the last one, which
    // fsck.fat still counts in the boot sector's total, belong to none.
    e.fsSectors = Field(fsck, R"(Data area starts at byte \d+ \(sector (\d+)\))") +
                  e.totalClusters * e.clusterSectors;
    EXPECT_LE(e.fsSectors, Field(fsck, R"((\d+) sectors total)"));
    e.fatCount = Field(fsck, R"((\d+) FATs)");
    e.reservedSectors = Field(fsck, R"((\d+) reserved sectors?)");
    e.rootEntries = e.fatBits == 32 ? 0 : Field(fsck, R"((\d+) root directory entries)");
    e.label = Trimmed(Tool("fatlabel " + image));
    const uint64_t serial = std::stoull(Tool("fatlabel -i " + image), nullptr, 16);
    for (int i = 0; i < 4; ++i)
        e.serial.push_back(static_cast<uint8_t>(serial >> (8 * i)));
    return e;
}

// dumpe2fs -h: blocks, free blocks, block size, the volume name and the UUID.
Expected FromDumpe2fs(const std::string& image) {
    const std::string dump = Tool("dumpe2fs -h " + image + " 2>/dev/null");
    Expected e;
    const bool journal =
        TextField(dump, R"(Filesystem features:\s+(.*))").find("has_journal") != std::string::npos;
    e.code = journal ? kDaFsExt3 : kDaFsExt2;
    const uint64_t blockBytes = Field(dump, R"(Block size:\s+(\d+))");
    e.clusterSectors = blockBytes / 512;
    e.totalClusters = Field(dump, R"(Block count:\s+(\d+))");
    e.freeClusters = Field(dump, R"(Free blocks:\s+(\d+))");
    e.fsSectors = e.totalClusters * e.clusterSectors;
    e.label = TextField(dump, R"(Filesystem volume name:\s+(.*))");
    if (e.label == "<none>")
        e.label.clear();
    std::string uuid = TextField(dump, R"(Filesystem UUID:\s+([0-9a-f-]+))");
    std::erase(uuid, '-');
    for (size_t i = 0; i + 2 <= uuid.size(); i += 2)
        e.serial.push_back(static_cast<uint8_t>(std::stoul(uuid.substr(i, 2), nullptr, 16)));
    return e;
}

// One volume of the disk: the tool that makes it, where it lies and its partition type.
struct Volume {
    const char* name;
    const char* mkfs;  // run on the volume's own image, whose path follows
    uint64_t start, sectors;
    const char* type;
    bool fat;
};

class AnalysedRecords : public ::testing::Test {
protected:
    DaTesting::LocalMachine machine_;
    Testing::ServiceScope services_;
};

TEST_F(AnalysedRecords, ParameterIdsAgreeWithFsckFatlabelAndDumpe2fs) {
    for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat", "fatlabel", "mke2fs", "dumpe2fs"})
        CORVALEN_REQUIRE_TOOL(tool);
    const TestSupport::Sandbox& box = machine_.box();
    // Three primaries and two logicals in an extended partition (0x0F) from sector 124928.
    const std::vector<Volume> volumes = {
        {"fat12", "mkfs.fat -F 12 -s 8 -i 00c0ffee", 2048, 8192, "1", true},
        {"fat16", "mkfs.fat -F 16 -s 4 -R 4 -n LBL16 -i 1234abcd", 10240, 32768, "6", true},
        {"fat32", "mkfs.fat -F 32 -s 1 -f 1 -n 'MY VOL' -i deadbeef", 43008, 81920, "c", true},
        {"ext2",
         "mke2fs -q -F -I 128 -t ext2 -b 1024 -L ext2vol -U 0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
         126976, 49152, "83", false},
        {"ext3",
         "mke2fs -q -F -I 128 -t ext3 -b 4096 -L ext3vol -U 8c1a6d5e-2b3f-4e70-9a81-b2c3d4e5f607",
         178176, 65536, "83", false},
    };
    box.MakeImage("disk.img", 128 << 20);
    std::string table = "label: dos\nlabel-id: 0x0a0b0c0d\n";
    for (size_t i = 0; i < volumes.size(); ++i) {
        if (i == 3)
            table += "124928,,f\n";
        table += std::to_string(volumes[i].start) + "," + std::to_string(volumes[i].sectors) + "," +
                 volumes[i].type + "\n";
    }
    box.WriteFile("table.txt", table);
    Tool("sfdisk -q " + box.File("disk.img") + " < " + box.File("table.txt"));
    std::map<uint64_t, Expected> expected;  // by first sector
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.name);
        const std::string image = box.File(std::string(v.name) + ".img");
        Tool("truncate -s " + std::to_string(v.sectors * 512) + " " + image);
        Tool(std::string(v.mkfs) + " " + image + " >/dev/null");
        expected[v.start] = v.fat ? FromFatTools(image) : FromDumpe2fs(image);
        Tool("dd if=" + image + " of=" + box.File("disk.img") +
             " bs=512 seek=" + std::to_string(v.start) + " conv=notrunc,sparse status=none");
    }
    LoopDevice disk(box, "disk.img", 128 << 20, 512);
    box.WriteFile("proc/partitions", kPartitionsHeader + ShowLoop(box, disk));

    InstallContentService();
    ASSERT_TRUE(da_register_fs_processors().IsEmpty());
    ASSERT_TRUE(da_register_more_fs_processors().IsEmpty());
    da_init(kDaInitReal);
    ASSERT_NE(da_local_computer(), nullptr);
    const auto disks = DaTesting::DisksByPath(*da_local_computer());
    ASSERT_EQ(disks.count(disk.node()), 1u);
    stddisk* d = disks.at(disk.node());
    da_manager().select_disk(d);

    uint32_t seen = 0;
    for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_volume())
            continue;
        const auto it = expected.find(h->start());
        ASSERT_NE(it, expected.end()) << h->start();
        const Expected& e = it->second;
        SCOPED_TRACE(h->start());
        ++seen;
        da_manager().select_holder(h);
        EXPECT_EQ(da_get_value(da::DAV_PP_FS_TYPE), e.code);
        EXPECT_EQ(da_get_value(da::DAV_PP_ANALYSED), 1u);
        EXPECT_EQ(da_get_value(da::DAV_PP_ERROR_CODE), 0u);
        const auto* text = reinterpret_cast<const char16_t*>(da_get_value(da::DAV_PP_ERROR_TEXT));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), u"No error");
        EXPECT_EQ(da_get_value(da::DAV_PP_CLUSTER_SECTORS), e.clusterSectors);
        EXPECT_EQ(da_get_value(da::DAV_PP_TOTAL_CLUSTERS), e.totalClusters);
        EXPECT_EQ(da_get_value(da::DAV_PP_FREE_CLUSTERS), e.freeClusters);
        EXPECT_EQ(da_get_value(da::DAV_PP_FREE_SECTORS), e.clusterSectors * e.freeClusters);
        EXPECT_EQ(da_get_value(da::DAV_PP_FAT_SECTORS), e.fatSectors);
        EXPECT_EQ(da_get_value(da::DAV_PP_FS_SECTORS), e.fsSectors);
        const auto* label = reinterpret_cast<const char*>(da_get_value(da::DAV_PP_LABEL));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Trimmed(std::string(label, da_fs_label_size(e.code))), e.label);
        const auto* serial = reinterpret_cast<const uint8_t*>(da_get_value(da::DAV_PP_SERIAL));
        ASSERT_NE(serial, nullptr);
        ASSERT_EQ(da_fs_serial_size(e.code), e.serial.size());
        EXPECT_EQ(std::vector<uint8_t>(serial, serial + e.serial.size()), e.serial);
        if (e.code == kDaFsFat16 || e.code == kDaFsFat32) {
            EXPECT_EQ(da_get_value(da::DAV_PP_FAT_BITS), e.fatBits);
            EXPECT_EQ(da_get_value(da::DAV_PP_FAT_COUNT), e.fatCount);
            EXPECT_EQ(da_get_value(da::DAV_PP_RESERVED_SECTORS), e.reservedSectors);
            EXPECT_EQ(da_get_value(da::DAV_PP_ROOT_ENTRIES), e.rootEntries);
        }
        EXPECT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
    }
    EXPECT_EQ(seen, volumes.size());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
