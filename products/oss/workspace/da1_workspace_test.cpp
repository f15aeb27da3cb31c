// The workspace over the disk-administration layer, on the layer's emulated computer whose disks
// are sfdisk images (one behind a loop device with 4096-byte sectors): the walk, the values and
// the sectors compared with what sfdisk and dd say of the same images.
#include "products/oss/workspace/da1_workspace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/file/file_object.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/disk_identity.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/holder_objects.h"
#include "processor/diskadm/testing/image_computer.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaTesting::OracleEntry;
std::string Sh(const std::string& command) {
    return DaTesting::Run(command);
}

// An MBR disk with two primaries, an extended partition and two logicals.
ImageDisk MbrDisk(const std::string& id = "0x1a2b3c4d", uint8_t bios = 0x80) {
    ImageDisk d;
    d.script = "label-id: " + id +
               "\n2048,4096,7,*\n6144,4096,83\n10240,,5\n12288,2048,83\n16384,2048,6\n";
    d.bytes = 16ull << 20;
    d.bios = bios;
    return d;
}

// A disk of 4096-byte sectors through a loop device.
ImageDisk LargeSectorDisk(uint8_t bios = 0x81) {
    ImageDisk d;
    d.script = "label-id: 0x0badcafe\n256,1024,83\n1280,1024,7\n";
    d.sectorSize = 4096;
    d.bytes = 16ull << 20;
    d.loop = true;
    d.bios = bios;
    return d;
}

std::string Device(const ImageComputer& computer, uint32_t n) {
    return computer.Loop(n) != nullptr ? computer.Loop(n)->device() : computer.Image(n);
}

uint32_t SfdiskDiskId(const std::string& device) {
    return static_cast<uint32_t>(std::stoul(Sh("sfdisk --disk-id " + device), nullptr, 16));
}

// dd's bytes of count sectors of the size from the sector on.
std::string Dd(const std::string& device, uint32_t sectorSize, uint64_t sector, uint64_t count) {
    return Sh("dd if=" + device + " bs=" + std::to_string(sectorSize) +
              " skip=" + std::to_string(sector) + " count=" + std::to_string(count) +
              " status=none | od -An -tx1 -v");
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    // The same layout od gives: 16 bytes a line, each " xx".
    std::string out;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof(cell), " %02x", bytes[i]);
        out += cell;
        if (i % 16 == 15)
            out += '\n';
    }
    return out;
}

std::vector<std::unique_ptr<oss::disk_info>> Disks(oss::computers_workspace& ws) {
    std::vector<std::unique_ptr<oss::disk_info>> disks;
    auto computers = ws.computers();
    EXPECT_TRUE(computers->valid());
    auto computer = computers->current();
    for (auto it = computer->disks(); it->valid(); it->next())
        disks.push_back(it->current());
    return disks;
}

std::vector<std::unique_ptr<oss::partition_info>> Partitions(oss::disk_info& disk) {
    std::vector<std::unique_ptr<oss::partition_info>> parts;
    for (auto it = disk.partitions(); it->valid(); it->next())
        parts.push_back(it->current());
    return parts;
}

// The data partitions as the oracle lists them (extended partitions left out).
std::vector<OracleEntry> Walked(oss::disk_info& disk) {
    std::vector<OracleEntry> out;
    for (auto& p : Partitions(disk)) {
        const uint8_t type = p->partition_type();
        if (type == 0x05 || type == 0x0F || type == 0x85)
            continue;
        OracleEntry e;
        e.number = p->number(0);
        e.start = p->start();
        e.size = p->size();
        e.type = type;
        out.push_back(e);
    }
    return out;
}

std::vector<OracleEntry> WithoutActive(std::vector<OracleEntry> entries) {
    for (auto& e : entries)
        e.active = false;
    return entries;
}

class Da1Workspace : public ::testing::Test {
protected:
    Fdisk::Testing::ContentStandIn content_;
};

TEST_F(Da1Workspace, WalksComputersDisksAndPartitionsAsSfdiskListsThem) {
    ImageComputer computer({MbrDisk(), LargeSectorDisk()});
    auto ws = oss::oss_da1_workspace();
    auto computers = ws->computers();
    ASSERT_TRUE(computers->valid());
    auto local = computers->current();
    EXPECT_TRUE(local->is_local());
    auto disks = Disks(*ws);
    ASSERT_EQ(disks.size(), 2u);
    const uint32_t sectorSizes[] = {512, 4096};
    const uint32_t bios[] = {0x80, 0x81};
    for (uint32_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        oss::disk_info& disk = *disks[n - 1];
        const std::string device = Device(computer, n);
        EXPECT_EQ(Walked(disk), WithoutActive(DaTesting::SfdiskEntries(device)));
        EXPECT_EQ(disk.nt_signature(), SfdiskDiskId(device));
        EXPECT_EQ(disk.sector_size(), sectorSizes[n - 1]);
        EXPECT_EQ(disk.bios_number(), bios[n - 1]);
        auto back = disk.computer();
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->is_local());
        // sfdisk prints "/dev/...: C cylinders, H heads, S sectors/track".
        const std::string line = Sh("sfdisk --show-geometry " + device);
        unsigned heads = 0, sectors = 0;
        unsigned long long cylinders = 0;
        ASSERT_EQ(
            std::sscanf(line.substr(line.find(": ") + 2).c_str(),
                        "%llu cylinders, %u heads, %u sectors/track", &cylinders, &heads, &sectors),
            3)
            << line;
        oss::disk_geometry g;
        disk.geometry(g);
        EXPECT_EQ(g.last_head + 1u, heads);
        EXPECT_EQ(g.sectors_per_track, sectors);
        EXPECT_EQ(g.cylinders, cylinders);
    }
    computers->next();
    EXPECT_FALSE(computers->valid());
    EXPECT_EQ(computers->current(), nullptr);
}

TEST_F(Da1Workspace, FindersAnswerFromTheLayer) {
    ImageComputer computer({MbrDisk(), LargeSectorDisk()});
    auto ws = oss::oss_da1_workspace();
    auto local = ws->computers()->current();
    auto second = local->disk_by_bios_number(0x81);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sector_size(), 4096u);
    EXPECT_EQ(local->disk_by_bios_number(0x85), nullptr);
    auto bySignature = local->disk_by_signature(0x1a2b3c4d);
    ASSERT_NE(bySignature, nullptr);
    EXPECT_EQ(bySignature->sector_size(), 512u);
    EXPECT_EQ(local->disk_by_signature(0x11111111), nullptr);

    auto first = std::move(Disks(*ws)[0]);
    auto logical = first->partition_by_number(0, 6);
    ASSERT_NE(logical, nullptr);
    EXPECT_EQ(logical->start(), 16384u);
    auto containing = first->partition_containing(6144 + 4095);
    ASSERT_NE(containing, nullptr);
    EXPECT_EQ(containing->start(), 6144u);
    EXPECT_EQ(first->partition_by_start(12288)->number(0), 5u);
    EXPECT_EQ(first->partition_by_start(12289), nullptr);
}

TEST_F(Da1Workspace, PartitionAndDiskIoMatchDd) {
    ImageComputer computer({MbrDisk(), LargeSectorDisk()});
    auto ws = oss::oss_da1_workspace();
    auto disks = Disks(*ws);
    for (uint32_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        oss::disk_info& disk = *disks[n - 1];
        const uint32_t bytes = disk.sector_size();
        const std::string device = Device(computer, n);
        auto parts = Partitions(disk);
        ASSERT_GE(parts.size(), 2u);
        oss::partition_info& part = *parts[1];
        // Written through the partition in the disk's own sectors, read back by dd.
        std::vector<uint8_t> pattern(3 * bytes);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(i * 7 + n);
        ASSERT_FALSE(part.io(oss::kIoWrite, 5, pattern.data(), 3));
        EXPECT_EQ(Dd(device, bytes, part.start() + 5, 3), Hex(pattern));
        std::vector<uint8_t> back(3 * bytes);
        ASSERT_FALSE(part.io(oss::kIoRead, 5, back.data(), 3));
        EXPECT_EQ(back, pattern);
        // The disk reads absolute sectors.
        std::vector<uint8_t> sector0(bytes);
        ASSERT_FALSE(disk.io(oss::kIoRead, 0, sector0.data(), 1));
        EXPECT_EQ(Hex(sector0), Dd(device, bytes, 0, 1));
        std::vector<uint8_t> same(3 * bytes);
        ASSERT_FALSE(disk.io(oss::kIoRead, part.start() + 5, same.data(), 3));
        EXPECT_EQ(same, pattern);
        // The last sectors of the partition and no further.
        const uint64_t size = part.size();
        EXPECT_FALSE(part.io(oss::kIoRead, size - 1, back.data(), 1));
        const Common::Error past = part.io(oss::kIoWrite, size - 1, pattern.data(), 2);
        EXPECT_EQ(past.GetCode(), oss::kErrorPartitionIo);
    }
    EXPECT_EQ(Sh("sfdisk -V " + computer.Image(1) + " >/dev/null; echo $?"), "0\n");
}

TEST_F(Da1Workspace, IoWithoutDeviceFailsWithTheLayersTexts) {
    ImageComputer computer({MbrDisk()});
    const oss::da1_object_creator& creator = oss::da1_creator();
    // A partition id the layer does not know has no holder.
    auto gone = creator.partition(0x7FFFFFF0);
    std::vector<uint8_t> buffer(512);
    const Common::Error read = gone->io(oss::kIoRead, 3, buffer.data(), 1);
    EXPECT_EQ(read.GetCode(), oss::kErrorPartitionIo);
    EXPECT_EQ(read.GetMessage().rfind(u"Read error: disk ", 0), 0u);
    const Common::Error write = gone->io(oss::kIoWrite, 3, buffer.data(), 1);
    EXPECT_EQ(write.GetCode(), oss::kErrorPartitionIo);
    EXPECT_EQ(write.GetMessage().rfind(u"Write error: disk ", 0), 0u);
    EXPECT_NE(read.GetTag(), 0u);

    auto noDisk = creator.disk(0x7FFFFFF0);
    const Common::Error disk = noDisk->io(oss::kIoRead, 0, buffer.data(), 1);
    EXPECT_EQ(disk.GetCode(), oss::kErrorNoDiskObject);
    EXPECT_EQ(disk.GetMessage(), std::u16string(u"Disk 0 is not contain disk object"));
    EXPECT_EQ(noDisk->nt_signature(), 0u);
    // The partition's own text names its disk, numbering and the sector.
    auto ws = oss::oss_da1_workspace();
    auto part = std::move(Partitions(*Disks(*ws)[0])[1]);
    const Common::Error beyond = part->io(oss::kIoRead, part->size(), buffer.data(), 1);
    EXPECT_EQ(beyond.GetMessage(),
              std::u16string(u"Read error: disk 1 (local), partition 2, sector 4096"));
}

TEST_F(Da1Workspace, IdentifiersOfOnePartitionMatch) {
    ImageComputer computer({MbrDisk(), LargeSectorDisk()});
    auto ws = oss::oss_da1_workspace();
    auto disks = Disks(*ws);
    auto a = Partitions(*disks[0]);
    auto b = Partitions(*disks[0]);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j)
            EXPECT_EQ(a[i]->identifier()->matches(*b[j]->identifier()), i == j) << i << " " << j;
    }
    auto clone = a[0]->identifier()->clone();
    EXPECT_TRUE(clone->matches(*b[0]->identifier()));
    EXPECT_TRUE(disks[0]->identifier()->matches(*disks[0]->clone()->identifier()));
    EXPECT_FALSE(disks[0]->identifier()->matches(*disks[1]->identifier()));
    // Nothing was copied here.
    EXPECT_EQ(a[0]->source_identifier(), nullptr);
    EXPECT_EQ(disks[0]->source_identifier(), nullptr);
}

TEST_F(Da1Workspace, SaveAndRestoreLeaveTheSelectionAsItWas) {
    ImageComputer computer({MbrDisk(), LargeSectorDisk()});
    const uint32_t partition = computer.PartitionId(2, 2);
    ASSERT_NE(partition, 0u);
    (void)da_set_value(da::DAC_SELECT_DISK, da_disk_serial(computer.Disk(2)));
    (void)da_set_value(da::DAC_SELECT_PARTITION, partition);
    (void)da_set_value(da::DAC_SET_OPTION_INDEX_2, 2);
    (void)da_set_value(da::DAC_SET_OPTION_INDEX, 3);
    const uint32_t ids[] = {41, 49, 61, 60, 170, 167, 175};
    std::vector<uint64_t> before;
    for (uint32_t id : ids)
        before.push_back(da_get_value(id));
    auto ws = oss::oss_da1_workspace();
    ws->save_selection();
    EXPECT_EQ(da_get_value(da::DAV_MODEL_ONLY), 1u);
    for (auto& disk : Disks(*ws)) {
        for (auto& p : Partitions(*disk)) {
            (void)p->number(0);
            (void)p->scheme_letter(2);
        }
    }
    ws->restore_selection();
    for (size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(da_get_value(ids[i]), before[i]) << "id " << ids[i];
}

TEST_F(Da1Workspace, SignaturesAreReadWithoutWriting) {
    // Two disks with the same signature and one without: the layer's own signature value would
    // make them unique by writing sector 0; the workspace only reads.
    ImageDisk bare = MbrDisk("0x0", 0x82);
    ImageComputer computer({MbrDisk("0x5eed5eed", 0x80), MbrDisk("0x5eed5eed", 0x81), bare});
    std::vector<std::string> sums;
    for (uint32_t n = 1; n <= 3; ++n)
        sums.push_back(Sh("md5sum < " + computer.Image(n)));
    auto ws = oss::oss_da1_workspace();
    auto disks = Disks(*ws);
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0]->nt_signature(), 0x5eed5eedu);
    EXPECT_EQ(disks[1]->nt_signature(), 0x5eed5eedu);
    EXPECT_EQ(disks[2]->nt_signature(), 0u);
    for (uint32_t n = 1; n <= 3; ++n)
        EXPECT_EQ(Sh("md5sum < " + computer.Image(n)), sums[n - 1]) << n;
}

TEST_F(Da1Workspace, ContainingFindsAPartitionPastTwoToThe32) {
    // A sparse disk of more than 2 TiB: the second partition runs past sector 2^32, and the low
    // 32 bits of the sector asked for fall into the first.
    // sfdisk refuses a DOS label on a disk of more than 2^32 sectors, so the second entry is
    // written into the table by hand once the image has grown.
    ImageDisk big;
    big.script = "2048,16384,83\n";
    big.bytes = 32ull << 20;
    big.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        Sh("truncate -s " + std::to_string((4294901760ull + 131072 + 2048) * 512) + " " + image);
        // Slot 2: type 0x83, CHS beyond the limit, first sector 0xFFFF0000, 0x20000 sectors.
        Sh("printf '\\000\\376\\377\\377\\203\\376\\377\\377\\000\\000\\377\\377"
           "\\000\\000\\002\\000' | dd of=" +
           image + " bs=1 seek=462 conv=notrunc status=none");
    };
    ImageComputer computer({big});
    ASSERT_EQ(DaTesting::SfdiskEntries(computer.Image(1)).size(), 2u);
    auto disk = std::move(Disks(*oss::oss_da1_workspace())[0]);
    const uint64_t sector = (1ull << 32) + 4096;
    auto found = disk->partition_containing(sector);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->start(), 4294901760u);
    EXPECT_EQ(found->size(), 131072u);
    // Its sectors are reached whole.
    std::vector<uint8_t> data(512, 0xA5);
    ASSERT_FALSE(found->io(oss::kIoWrite, sector - found->start(), data.data(), 1));
    EXPECT_EQ(Dd(computer.Image(1), 512, sector, 1), Hex(data));
    EXPECT_EQ(disk->partition_containing(4096)->start(), 2048u);
}

TEST_F(Da1Workspace, TakeIdentityGivesTheCopyTheSignatureAndBiosNumber) {
    ImageComputer computer({MbrDisk("0x11223344", 0x80), MbrDisk("0x55667788", 0x81)});
    const std::string tableBefore =
        Sh("sfdisk --dump " + computer.Image(2) + " | grep -v label-id");
    auto ws = oss::oss_da1_workspace();
    auto disks = Disks(*ws);
    ASSERT_FALSE(disks[1]->take_identity(*disks[0], 0xCAFEF00D));
    EXPECT_EQ(SfdiskDiskId(computer.Image(2)), 0xCAFEF00Du);
    EXPECT_EQ(SfdiskDiskId(computer.Image(1)), 0x11223344u);
    EXPECT_EQ(Sh("sfdisk --dump " + computer.Image(2) + " | grep -v label-id"), tableBefore);
    EXPECT_EQ(disks[1]->nt_signature(), 0xCAFEF00Du);
    EXPECT_EQ(disks[1]->bios_number(), 0x80u);
    // The lock on the other disk is given back.
    EXPECT_FALSE(da_disk_locked(computer.Disk(1)));
    EXPECT_FALSE(computer.Disk(1)->held());
    EXPECT_EQ(Walked(*disks[1]), WithoutActive(DaTesting::SfdiskEntries(computer.Image(2))));
}

TEST_F(Da1Workspace, TakeIdentityOfAnUnknownDiskWritesNothing) {
    ImageComputer computer({MbrDisk("0x11223344", 0x80)});
    const std::string sum = Sh("md5sum < " + computer.Image(1));
    auto disk = std::move(Disks(*oss::oss_da1_workspace())[0]);
    auto unknown = oss::da1_creator().disk(0x7FFFFFF0);
    const Common::Error error = disk->take_identity(*unknown, 0xCAFEF00D);
    EXPECT_EQ(error.GetCode(), oss::kErrorNoDiskObject);
    EXPECT_EQ(error.GetMessage(), std::u16string(u"Disk 0 is not contain disk object"));
    EXPECT_EQ(Sh("md5sum < " + computer.Image(1)), sum);
}

TEST_F(Da1Workspace, AnEmptyDiskHasNoPartitions) {
    ImageDisk empty;
    empty.script = "label-id: 0x01020304\n";
    ImageComputer computer({empty});
    auto disk = std::move(Disks(*oss::oss_da1_workspace())[0]);
    auto it = disk->partitions();
    EXPECT_FALSE(it->valid());
    EXPECT_EQ(it->current(), nullptr);
    it->next();
    EXPECT_FALSE(it->valid());
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The machine's own disks as discovery finds them: two loop devices whose BIOS numbers come from
// GRUB's device map, which names them in the other order.
TEST(Da1WorkspaceOnTheMachine, BiosNumbersComeFromTheDeviceMap) {
    Fdisk::Testing::ContentStandIn content;
    DaTesting::LocalMachine machine;
    const TestSupport::Sandbox& box = machine.box();
    for (const char* name : {"a.img", "b.img"}) {
        box.MakeImage(name, 8 << 20);
        DaTesting::SfdiskLabel(box.File(name), std::string("label-id: 0x") +
                                                   (name[0] == 'a' ? "aaaa0001" : "bbbb0002") +
                                                   "\n2048,4096,83\n");
    }
    DaTesting::LoopDevice a(box, "a.img", 8 << 20, 512);
    DaTesting::LoopDevice b(box, "b.img", 8 << 20, 512);
    box.WriteFile("proc/partitions", DaTesting::kPartitionsHeader + DaTesting::ShowLoop(box, a) +
                                         DaTesting::ShowLoop(box, b));
    box.WriteFile("boot/grub/device.map", "(hd0) " + b.node() + "\n(hd1) " + a.node() + "\n");
    da_init(kDaInitReal);
    {
        auto ws = oss::oss_da1_workspace();
        auto local = ws->computers()->current();
        ASSERT_NE(local, nullptr);
        auto first = local->disk_by_signature(0xaaaa0001);
        auto second = local->disk_by_signature(0xbbbb0002);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->bios_number(), 0x81u);
        EXPECT_EQ(second->bios_number(), 0x80u);
        EXPECT_EQ(local->disk_by_bios_number(0x80)->nt_signature(), 0xbbbb0002u);
        EXPECT_EQ(Walked(*first), WithoutActive(DaTesting::SfdiskEntries(a.device())));
    }
    da_shutdown();
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

TEST(Da1WorkspaceHolders, PartitionOfAHolderObject) {
    Fdisk::Testing::ContentStandIn content;
    ImageComputer computer({MbrDisk()});
    const uint32_t id = computer.PartitionId(1, 5);
    ASSERT_NE(id, 0u);
    (void)da_set_value(da::DAC_SELECT_PARTITION, id);
    DaProcessor::Ref<DaProcessor::Holder> holder = DaProcessor::MakeSpaceHolder();
    ASSERT_TRUE(holder.Get() != nullptr);
    (void)da_set_value(da::DAC_SELECT_PARTITION, computer.PartitionId(1, 1));
    auto local = oss::oss_da1_workspace()->computers()->current();
    auto found = local->partition_of_holder(holder.Get());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->start(), 12288u);
    EXPECT_TRUE(found->identifier()->matches(*oss::da1_creator().partition_identifier_of(id)));
    // A disk is no partition.
    DaProcessor::Ref<DaProcessor::Holder> disk =
        DaProcessor::MakeDiskHolder(da_disk_serial(computer.Disk(1)));
    EXPECT_EQ(local->partition_of_holder(disk.Get()), nullptr);
    EXPECT_EQ(local->partition_of_holder(nullptr), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A FAT16 volume made by mkfs.fat: the file-system values, the data area's first sector and the
// root directory through the layer's volume-root opener.
TEST(Da1WorkspaceVolumes, FatValuesDataStartAndRoot) {
    Fdisk::Testing::ContentStandIn content;
    ImageDisk d;
    d.script = "2048,8192,6\n10240,4096,83\n";
    d.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
        Sh("mkfs.fat -F 16 -s 1 -r 512 -n ROOTS --offset 2048 '" + image +
           "' 4096 >/dev/null 2>&1");
        box.WriteFile("hello.txt", "hello");
        Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "@@1048576' '" + box.File("hello.txt") +
           "' ::HELLO.TXT");
    };
    ImageComputer computer({d});
    auto ws = oss::oss_da1_workspace();
    auto parts = Partitions(*Disks(*ws)[0]);
    ASSERT_EQ(parts.size(), 2u);
    oss::partition_info& fat = *parts[0];
    // The content layer's stand-in of these tests reads the FAT type and the root directory's
    // size from the boot sector; the data area follows from the values the layer gives.
    EXPECT_EQ(fat.fs_type(), oss::kFsFat16);
    EXPECT_EQ(fat.root_entries(), 512u);
    EXPECT_EQ(fat.data_start(), fat.start() + fat.reserved_sectors() +
                                    uint64_t{fat.fat_count()} * fat.sectors_per_fat() + 32);
    EXPECT_EQ(fat.partition_type(), 6);
    std::unique_ptr<rio_dir> root = fat.root_dir();
    ASSERT_NE(root, nullptr);
    std::unique_ptr<ri_file> file(root->open_file(u"HELLO.TXT"));
    ASSERT_NE(file, nullptr);
    // No file system: the start is the data start, and there is no root.
    EXPECT_EQ(parts[1]->data_start(), parts[1]->start());
    EXPECT_EQ(parts[1]->root_dir(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A disk that stays busy: the lock that take_identity needs on the other disk fails (the default
// answer to the disk-in-use question gives up), and the copy is not touched.
TEST(Da1WorkspaceLocks, TakeIdentityFromABusyDiskFailsWithTheLockError) {
    Fdisk::Testing::ContentStandIn content;
    ImageComputer computer({MbrDisk("0x11223344", 0x80)});
    const std::string busyImage = computer.box.MakeImage("busy.img", 8 << 20);
    DaTesting::SfdiskLabel(busyImage, "label-id: 0x99887766\n2048,4096,83\n");
    std::unique_ptr<DaTesting::ImageDisk> busy = DaTesting::ImageDisk::Open("/busy.img");
    ASSERT_NE(busy, nullptr);
    busy->busyOpens = 100;
    DaTesting::ImageDisk* raw = busy.get();
    da_local_computer()->append_disk(busy.release());
    const std::string sum = Sh("md5sum < " + computer.Image(1));

    auto ws = oss::oss_da1_workspace();
    auto disks = Disks(*ws);
    ASSERT_EQ(disks.size(), 2u);
    ASSERT_EQ(disks[1]->nt_signature(), 0x99887766u);
    const Common::Error error = disks[0]->take_identity(*disks[1], 0xCAFEF00D);
    EXPECT_EQ(error.GetCode(), oss::kErrorSmartLock);
    EXPECT_EQ(error.GetMessage(), std::u16string(u"Smart lock disk 2 error"));
    EXPECT_GE(raw->exclusiveOpens, 1u);
    EXPECT_FALSE(raw->held());
    EXPECT_EQ(Sh("md5sum < " + computer.Image(1)), sum);
}

}  // namespace CORVALEN_UNIT
}  // namespace
