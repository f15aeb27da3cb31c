// Type and file-system texts, and partitions' roots opened over the layer's emulated computer on
// an sfdisk image whose first partition holds a mkfs.fat volume, over an archive computer whose
// partitions are images of their own, and over the local computer's loop devices where a copy
// and its source carry the same NTFS volume.
#include "processor/diskadm/volume_helpers.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/volume_root.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_facet.h"
#include "disk_admin/types/partition_types.h"
#include "fdisk/ver2/testing/open_image.h"
#include "file/file_system_driver.h"
#include "file/mount/testing/local_drives.h"
#include "file/mount/volume_mount_manager.h"
#include "file/open_file_system_driver.h"
#include "file/volume_driver_cache.h"
#include "processor/diskadm/testing/image_computer.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessor::FileSystemName;
using DaProcessor::OpenPartitionRoot;
using DaProcessor::PartitionTypeFsText;
using DaProcessor::PartitionTypeText;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaProcessorTesting::Utf8;

std::string TypeText(uint32_t type) {
    Processor::String out;
    PartitionTypeText(out, type);
    return Utf8(out);
}

TEST(FileSystemNames, ByCode) {
    struct Case {
        uint32_t code;
        uint32_t selector;
        const char* name;
    };
    const Case cases[] = {{0, 16, "None"},     {1, 16, "Reiser4"},
                          {2, 16, "ReiserFS"}, {3, 16, "JFS"},
                          {4, 16, "Ext3"},     {5, 16, "Ext2"},
                          {6, 16, "XFS"},      {7, 16, "NTFS"},
                          {8, 16, "HPFS"},     {9, 12, "FAT12"},
                          {9, 16, "FAT16"},    {9, 0, "FAT16"},
                          {10, 12, "FAT32"},   {11, 16, "Linux Swap"},
                          {12, 16, "Unknown"}, {0xFFFFFFFF, 12, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(FileSystemName(c.code, c.selector)), c.name) << c.code << "/" << c.selector;
}

TEST(PartitionTypeTexts, TypeAndFileSystem) {
    const std::string fat32lba = TypeText(0x0C);
    EXPECT_EQ(fat32lba.rfind("0x", 0), 0u);
    ASSERT_NE(partition_type_name(0x0C), nullptr);
    EXPECT_NE(fat32lba.find(std::string(" (") + partition_type_name(0x0C) + ")"),
              std::string::npos);
    // A type the table does not list.
    uint32_t unlisted = 0;
    while (unlisted < 0x100 && partition_type_name(unlisted) != nullptr)
        ++unlisted;
    ASSERT_LT(unlisted, 0x100u);
    const std::string text = TypeText(unlisted);
    EXPECT_EQ(text.substr(text.size() - 10), " (Unknown)") << text;

    // The type helpers answer only once the file-system processors switched the codes on.
    const bool enabled = da_fs_codes_enabled();
    set_da_fs_codes_enabled(true);
    struct Case {
        uint32_t type;
        uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {0x0C, 10, "FAT32 (LBA)"},
        {0x0B, 10, "FAT32"},
        {0xBC, 10, "FAT32"},
        {0x0E, 9, "FAT16 (LBA)"},
        {0x83, 5, "Ext2"},
        {0x07, 5, "FS: Ext2 Partition: " + TypeText(0x07)},
        {0x0C, 0, "FS: None Partition: " + TypeText(0x0C)},
        {0x0C, 12, "FS: Unknown Partition: " + TypeText(0x0C)},
        {unlisted, 0, TypeText(unlisted)},
    };
    for (const Case& c : cases) {
        Processor::String out(u"old");
        const int32_t length = PartitionTypeFsText(out, c.type, c.code);
        EXPECT_EQ(Utf8(out), c.text) << std::hex << c.type << " " << c.code;
        EXPECT_EQ(length, out.length());
    }
    // 0xBC is its file system's type whatever the layer answers.
    set_da_fs_codes_enabled(false);
    Processor::String out;
    (void)PartitionTypeFsText(out, 0xBC, 10);
    EXPECT_EQ(Utf8(out), "FAT32");
    (void)PartitionTypeFsText(out, 0x0C, 10);
    EXPECT_EQ(Utf8(out), "FS: FAT32 Partition: " + TypeText(0x0C));
    set_da_fs_codes_enabled(enabled);
}

// The root's names as mdir -b lists them: directories with a trailing '/'.
std::set<std::string> RootNames(rio_dir& root) {
    std::set<std::string> names;
    std::unique_ptr<i_dir::iterator> it(root.list());
    for (; it != nullptr && it->ok(); it->next()) {
        std::string name;
        for (const char16_t* p = it->name(); *p != 0; ++p)
            name.push_back(static_cast<char>(*p));
        if (name != "." && name != "..")
            names.insert(it->type() >= 0x80 ? name + "/" : name);
    }
    return names;
}

// The root's names as `mdir -a -b` lists them for an mtools image spec.
std::set<std::string> MdirRoot(const std::string& volume) {
    std::set<std::string> names;
    std::istringstream listing(DaTesting::Run("mdir -a -b -i '" + volume + "' ::/"));
    for (std::string line; std::getline(listing, line);) {
        if (line.rfind("::/", 0) == 0)
            names.insert(line.substr(3));
    }
    return names;
}

class VolumeRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageDisk disk;
        disk.script = "start=2048, size=8192, type=6\nstart=10240, size=4096, type=83\n";
        // The volume is made before the layer reads the disk.
        disk.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
            const std::string volume = image + "@@" + std::to_string(2048 * 512);
            DaTesting::Run("mkfs.fat -F 16 -s 1 -n ROOTS --offset 2048 '" + image +
                           "' 4096 >/dev/null 2>&1");
            box.WriteFile("a.txt", "first");
            box.WriteFile("Longer Name.bin", "second");
            DaTesting::Run("mcopy -i '" + volume + "' '" + box.File("a.txt") + "' '" +
                           box.File("Longer Name.bin") + "' ::/");
            DaTesting::Run("mmd -i '" + volume + "' ::/Sub");
        };
        images = std::make_unique<ImageComputer>(std::vector<ImageDisk>{disk});
        volume = images->Image(1) + "@@" + std::to_string(2048 * 512);
    }
    const TestSupport::Sandbox& box() { return images->box; }

    std::set<std::string> MdirNames() { return MdirRoot(volume); }

    std::unique_ptr<ImageComputer> images;
    std::string volume;
};

TEST_F(VolumeRootTest, FatRootListsAsMdirAndTheDriverIsShared) {
    const uint32_t id = images->PartitionId(1, 1);
    ASSERT_NE(id, 0u);
    std::unique_ptr<rio_dir> first(OpenPartitionRoot(id, 0));
    ASSERT_NE(first, nullptr);
    const std::set<std::string> expected = MdirNames();
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(RootNames(*first), expected);

    // A second opening while the first root lives reuses the cached driver.
    FileSystemDriver* cached = VolumeDriverCache::Find(id);
    ASSERT_NE(cached, nullptr);
    std::unique_ptr<rio_dir> second(da_open_volume_root(id, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(VolumeDriverCache::Find(id), cached);
    cached->Release();
    cached->Release();
    EXPECT_EQ(RootNames(*second), expected);
    second.reset();
    first.reset();
    // Once both roots are gone the driver goes with them.
    EXPECT_EQ(VolumeDriverCache::Find(id), nullptr);
}

// A cached driver marked unusable gives no root, for either flag, and no second driver is made
// in its place; the roots already handed out stay readable.
TEST_F(VolumeRootTest, UnusableCachedDriverGivesNoRoot) {
    const uint32_t id = images->PartitionId(1, 1);
    std::unique_ptr<rio_dir> first(OpenPartitionRoot(id, 0));
    ASSERT_NE(first, nullptr);
    FileSystemDriver* cached = VolumeDriverCache::Find(id);
    ASSERT_NE(cached, nullptr);
    cached->unusable = true;
    EXPECT_EQ(OpenPartitionRoot(id, 0), nullptr);
    EXPECT_EQ(OpenPartitionRoot(id, DaProcessor::kVolumeRootOwnDriver), nullptr);
    EXPECT_EQ(VolumeDriverCache::Find(id), cached);
    cached->Release();
    EXPECT_EQ(RootNames(*first), MdirNames());
    cached->Release();
    first.reset();
    EXPECT_EQ(VolumeDriverCache::Find(id), nullptr);
}

// The local computer over loop devices with the mount manager as the volume mounter: each
// partition's handler is a mounted volume, whose own driver answers flag 0; the own-driver flag
// still goes through a cached driver of the program's own. Both list the root as mdir does.
TEST(MountedVolumeRoot, HandlerBranchAndOwnDriverBranch) {
    MountTesting::LocalDrives drives;
    if (!drives.Ready())
        GTEST_SKIP() << "the layer does not run over the loop devices here";
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        holder* h = drives.Holder(i);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(dynamic_cast<VolumeMountManager::VolHandler*>(h->volume()), nullptr);
        std::set<std::string> expected;
        std::istringstream listing(
            DaTesting::Run("mdir -a -b -i '" + drives.Place(i).mtools() + "' ::/"));
        for (std::string line; std::getline(listing, line);)
            if (line.rfind("::/", 0) == 0)
                expected.insert(line.substr(3));
        ASSERT_FALSE(expected.empty());
        {
            std::unique_ptr<rio_dir> root(OpenPartitionRoot(h->id(), 0));
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(RootNames(*root), expected);
            // The handler's driver is its own: nothing enters the cache.
            EXPECT_EQ(VolumeDriverCache::Find(h->id()), nullptr);
        }
        std::unique_ptr<rio_dir> own(OpenPartitionRoot(h->id(), DaProcessor::kVolumeRootOwnDriver));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(RootNames(*own), expected);
        FileSystemDriver* cached = VolumeDriverCache::Find(h->id());
        EXPECT_NE(cached, nullptr);
        if (cached != nullptr)
            cached->Release();
    }
}

// An archive's partitions have no disk of their own sectors: each is read through the facet's
// reader of its item, a partition image (here a mkfs.fat -C image). The driver owns that device,
// is cached and shared like any other, and takes the device with it when the last root goes. A
// blank image and an item without a reader answer null and cache nothing.
TEST(ArchivedVolumeRoot, PartitionImageIsTheVolumesOwnDevice) {
    TestSupport::Sandbox box;
    const std::string vol = box.File("vol.img");
    DaTesting::Run("mkfs.fat -F 16 -s 1 -n ARCH -C '" + vol + "' 4096 >/dev/null 2>&1");
    box.WriteFile("kept.txt", "archived");
    DaTesting::Run("mcopy -i '" + vol + "' '" + box.File("kept.txt") + "' ::/");
    DaTesting::Run("mmd -i '" + vol + "' ::/Dir");
    const std::set<std::string> expected = MdirRoot(vol);
    ASSERT_EQ(expected, (std::set<std::string>{"kept.txt", "Dir/"}));
    const std::string blank = box.MakeImage("blank.img", 1 << 20);

    Fdisk::Error error;
    std::shared_ptr<Fdisk::SimpleDisk> reader = Fdisk::Testing::OpenImage(vol, error);
    ASSERT_TRUE(reader) << error.GetCode();
    std::shared_ptr<Fdisk::SimpleDisk> blankReader = Fdisk::Testing::OpenImage(blank, error);
    ASSERT_TRUE(blankReader) << error.GetCode();
    auto* facet = new DaTesting::TestFacet;
    facet->AddDisk(1, 99999);
    facet->AddPartition(2048, 8192, 0x06).reader = reader;
    facet->AddPartition(10240, 2048, 0x06).reader = blankReader;
    facet->AddPartition(12288, 2048, 0x06);
    archive_computer* computer = da_create_archive_computer(facet, nullptr);
    std::vector<uint32_t> ids;
    for (holder* h = computer->first_disk()->holders().first(); h != nullptr; h = h->next_holder)
        ids.push_back(h->id());
    ASSERT_EQ(ids.size(), 3u);

    for (const uint32_t flags : {0u, DaProcessor::kVolumeRootOwnDriver}) {
        SCOPED_TRACE(flags);
        facet->opens = 0;
        std::unique_ptr<rio_dir> first(da_open_volume_root(ids[0], flags));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(RootNames(*first), expected);
        FileSystemDriver* cached = VolumeDriverCache::Find(ids[0]);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->device_flags & FileSystemDriver::kOwnsDevice,
                  FileSystemDriver::kOwnsDevice);
        EXPECT_EQ(cached->device_flags & FileSystemDriver::kReportChange, 0u);
        EXPECT_NE(cached->device(), reader.get());
        EXPECT_EQ(cached->device()->GetLastSector(), reader->GetLastSector());
        // The second root comes from the cached driver: no second device is opened.
        std::unique_ptr<rio_dir> second(da_open_volume_root(ids[0], flags));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(facet->opens, 1u);
        EXPECT_EQ(VolumeDriverCache::Find(ids[0]), cached);
        cached->Release();
        cached->Release();
        EXPECT_EQ(RootNames(*second), expected);
        second.reset();
        first.reset();
        EXPECT_EQ(VolumeDriverCache::Find(ids[0]), nullptr);
    }
    // The reader outlives the drivers' devices, which only shared it.
    EXPECT_EQ(reader.use_count(), 2);
    for (const uint32_t id : {ids[1], ids[2]}) {
        EXPECT_EQ(da_open_volume_root(id, 0), nullptr);
        EXPECT_EQ(VolumeDriverCache::Find(id), nullptr);
    }
    computer->destroy();
}

TEST_F(VolumeRootTest, UnrecognisedOrMissingPartitionAnswersNull) {
    const uint32_t blank = images->PartitionId(1, 2);
    ASSERT_NE(blank, 0u);
    EXPECT_EQ(OpenPartitionRoot(blank, 0), nullptr);
    EXPECT_EQ(OpenPartitionRoot(blank, DaProcessor::kVolumeRootOwnDriver), nullptr);
    EXPECT_EQ(VolumeDriverCache::Find(blank), nullptr);
    EXPECT_EQ(OpenPartitionRoot(0, 0), nullptr);
    EXPECT_EQ(OpenPartitionRoot(0x7FFFFFF0, 0), nullptr);
}

// An ext2 volume (mkfs.ext2 -d) dd'ed into the partition lists its root as debugfs does.
TEST(VolumeRootExt2, RootListsAsDebugfs) {
    ImageDisk disk;
    disk.script = "start=2048, size=4096, type=83\n";
    disk.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
        box.WriteFile("src/a.txt", "first");
        box.WriteFile("src/Sub/b.txt", "second");
        DaTesting::Run("mkfs.ext2 -q -F -d '" + box.File("src") + "' -b 1024 '" +
                       box.File("vol.img") + "' 2048 >/dev/null 2>&1");
        DaTesting::Run("dd if='" + box.File("vol.img") + "' of='" + image +
                       "' bs=512 seek=2048 conv=notrunc status=none");
    };
    ImageComputer images({disk});
    std::set<std::string> expected;
    std::istringstream listing(
        DaTesting::Run("debugfs -R 'ls -p' '" + images.box.File("vol.img") + "' 2>/dev/null"));
    // "/inode/mode/uid/gid/name/size/": directories have a mode of 04....
    for (std::string line; std::getline(listing, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '/');)
            fields.push_back(field);
        if (fields.size() < 6 || fields[5] == "." || fields[5] == "..")
            continue;
        expected.insert(fields[2].rfind("04", 0) == 0 ? fields[5] + "/" : fields[5]);
    }
    ASSERT_EQ(expected, (std::set<std::string>{"a.txt", "Sub/", "lost+found/"}));
    std::unique_ptr<rio_dir> root(OpenPartitionRoot(images.PartitionId(1, 1), 0));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(RootNames(*root), expected);
}

// A volume a driver knows and will not take answers null with the driver's reason through the
// layer's opener: its kind as the record's typed field and a text that names it. A volume no
// driver knows (a partition of zeros, an XFS) answers null with no reason.
TEST(VolumeRootRefusals, TheReasonReachesTheOpenersCaller) {
    struct Case {
        const char* name;
        const char* make;  // makes the volume in the file $P (8 MiB)
        RefusalKind kind;
        const char* words;  // in the reason's text; null for no reason
    };
    const Case cases[] = {
        {"ext3 needing recovery",
         "mke2fs -q -F -t ext3 $P && debugfs -w -R 'feature needs_recovery' $P >/dev/null 2>&1",
         RefusalKind::kNeedsRecovery, "journal needs recovery"},
        // Byte 13, the sectors per cluster, set to 3: no power of two.
        {"FAT with a damaged boot sector",
         "mkfs.fat -F 16 -s 1 $P >/dev/null && printf '\\003' | dd of=$P bs=1 seek=13 conv=notrunc "
         "status=none",
         RefusalKind::kDamaged, "FAT boot sector"},
        {"ext4", "mke2fs -q -F -t ext4 -O ^has_journal $P", RefusalKind::kUnsupported, "features"},
        {"zeros", "true", RefusalKind::kNotThisFileSystem, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDisk disk;
        disk.script = "start=2048, size=16384, type=83\n";
        disk.bytes = 16ull << 20;
        disk.fill = [&c](const TestSupport::Sandbox& box, const std::string& image) {
            const std::string vol = box.File("vol.img");
            DaTesting::Run("rm -f '" + vol + "' && truncate -s 8M '" + vol + "' && P='" + vol +
                           "' && " + c.make);
            DaTesting::Run("dd if='" + vol + "' of='" + image +
                           "' bs=512 seek=2048 conv=notrunc status=none");
        };
        ImageComputer images({disk});
        const uint32_t id = images.PartitionId(1, 1);
        ASSERT_NE(id, 0u);
        Common::Error reason;
        EXPECT_EQ(da_open_volume_root(id, DaProcessor::kVolumeRootOwnDriver, &reason), nullptr);
        EXPECT_EQ(RefusalKindOf(reason), c.kind);
        if (c.words == nullptr) {
            EXPECT_TRUE(reason.IsEmpty()) << std::hex << reason.GetTag();
            continue;
        }
        ASSERT_FALSE(reason.IsEmpty());
        std::string text;
        icu::UnicodeString(reason.GetMessage().c_str()).toUTF8String(text);
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
    }
}

TEST(VolumeRootOverLoop, FourKilobyteSectorDisk) {
    // The partition's sectors are 4096 bytes: the driver gets the holder's start and size in
    // the disk's own sectors.
    ImageDisk disk;
    disk.script = "start=256, size=8192, type=6\n";
    disk.sectorSize = 4096;
    disk.bytes = 40ull << 20;
    disk.loop = true;
    disk.fill = [](const TestSupport::Sandbox& box, const std::string& device) {
        const std::string vol = box.File("vol.img");
        DaTesting::Run("mkfs.fat -F 16 -S 4096 -s 1 -n BIG -C '" + vol + "' 32768 >/dev/null 2>&1");
        box.WriteFile("big.txt", "four kilobytes");
        DaTesting::Run("mcopy -i '" + vol + "' '" + box.File("big.txt") + "' ::/");
        DaTesting::Run("dd if='" + vol + "' of='" + device +
                       "' bs=4096 seek=256 conv=notrunc status=none");
    };
    ImageComputer images({disk});
    ASSERT_NE(images.Loop(1), nullptr);
    const uint32_t id = images.PartitionId(1, 1);
    ASSERT_NE(id, 0u);
    std::unique_ptr<rio_dir> root(OpenPartitionRoot(id, DaProcessor::kVolumeRootOwnDriver));
    ASSERT_NE(root, nullptr);
    std::set<std::string> expected;
    std::istringstream listing(
        DaTesting::Run("mdir -a -b -i '" + images.box.File("vol.img") + "' ::/"));
    for (std::string line; std::getline(listing, line);) {
        if (line.rfind("::/", 0) == 0)
            expected.insert(line.substr(3));
    }
    EXPECT_EQ(expected, std::set<std::string>{"big.txt"});
    EXPECT_EQ(RootNames(*root), expected);
}

// A copy of an NTFS volume on a second disk has its source's serial number and every byte of it:
// the local computer over loop devices with the mount manager as the volume mounter, as the
// commit of a clone sees the two disks. A file made through the copy's root while the source's
// root is open and read lands on the copy only (ntfscat, ntfsfix -n); the source's image stays
// byte for byte as it was and its root does not list the file.
TEST(SameSerialVolumes, AWriteThroughTheCopyNeverReachesTheSource) {
    for (const char* tool : {"mkntfs", "ntfscat", "ntfsls", "ntfsfix", "sha256sum"})
        CORVALEN_REQUIRE_TOOL(tool);
    constexpr uint64_t kSectors = 16384;
    const auto disk = [](uint64_t start) {
        ImageDisk d;
        d.script =
            "start=" + std::to_string(start) + ", size=" + std::to_string(kSectors) + ", type=7\n";
        d.bytes = 24ull << 20;
        // The volume goes through the device as a copy would, by dd without a sync of its own.
        d.fill = [start](const TestSupport::Sandbox& box, const std::string& device) {
            const std::string vol = box.File("vol.img");
            if (!std::ifstream(vol).good())
                DaTesting::Run("truncate -s " + std::to_string(kSectors * 512) + " '" + vol +
                               "' && mkntfs -q -F -Q -L SAME -p 2048 '" + vol +
                               "' >/dev/null 2>&1");
            DaTesting::Run("dd if='" + vol + "' of='" + device +
                           "' bs=512 seek=" + std::to_string(start) + " conv=notrunc status=none");
        };
        return d;
    };
    VolumeMountManager manager;
    ImageComputer images({disk(2048), disk(4096)}, 0x100, DaProcessorTesting::ComputerKind::kLocal);
    const std::string serial = "dd if='" + images.Image(1) +
                               "' bs=1 skip=$((2048 * 512 + 72)) count=8 status=none | od -An -tx1";
    const std::string copySerial =
        "dd if='" + images.Image(2) +
        "' bs=1 skip=$((4096 * 512 + 72)) count=8 status=none | od -An -tx1";
    ASSERT_EQ(DaTesting::Run(serial), DaTesting::Run(copySerial)) << "the copy has the serial";
    const std::string before = DaTesting::Run("sha256sum < '" + images.Image(1) + "'");
    holder* source = images.Partition(1, 1);
    holder* copy = images.Partition(2, 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* copyVolume = dynamic_cast<VolumeMountManager::VolHandler*>(copy->volume());
    ASSERT_NE(copyVolume, nullptr);
    {
        std::unique_ptr<rio_dir> sourceRoot(OpenPartitionRoot(source->id(), 0));
        std::unique_ptr<rio_dir> copyRoot(OpenPartitionRoot(copy->id(), 0));
        ASSERT_NE(sourceRoot, nullptr);
        ASSERT_NE(copyRoot, nullptr);
        const std::set<std::string> listed = RootNames(*sourceRoot);
        std::unique_ptr<rio_file> file(copyRoot->create_read_write(u"written.txt", 0, nullptr));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(o_file::write_all(*file, "on the copy\n", 12));
        file.reset();
        EXPECT_EQ(RootNames(*sourceRoot), listed);
        EXPECT_EQ(listed.count("written.txt"), 0u);
    }
    ASSERT_EQ(copyVolume->dismount().GetCode(), 0u);
    const std::string part = images.box.File("copy.img");
    DaTesting::Run("dd if='" + images.Image(2) + "' of='" + part +
                   "' bs=512 skip=4096 count=" + std::to_string(kSectors) + " status=none");
    EXPECT_EQ(DaTesting::Run("ntfscat '" + part + "' written.txt"), "on the copy\n");
    std::string fsck;
    EXPECT_EQ(TestSupport::Shell("ntfsfix -n '" + part + "'", &fsck), 0) << fsck;
    EXPECT_EQ(DaTesting::Run("sha256sum < '" + images.Image(1) + "'"), before)
        << "the source is never written";
}

}  // namespace CORVALEN_UNIT
}  // namespace
