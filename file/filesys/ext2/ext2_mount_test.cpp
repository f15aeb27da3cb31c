// Mounting ext2 and ext3 images made by mke2fs: space and label as dumpe2fs reports them, the
// superblock checks accepting or refusing patched images, groups whose bitmaps or inode table
// lie on the volume's first blocks refused, and no byte changed by a mount and unmount alone.
#include <gtest/gtest.h>

#include <set>

#include "common/file/file_errors.h"
#include "file/driver_objects.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "file/open_file_system_driver.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::CodeOf;
using Ext2Testing::Ext2Image;
using Ext2Testing::Le;

// One way of making a volume: the tool to run and its options. The parameterized test adds the
// label option itself, so an entry here must not carry a -L of its own.
struct Layout {
    const char* mkfs;
    const char* options;
};

class Ext2MountLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(Ext2MountLayouts, SpaceAndLabelMatchDumpe2fsAndNothingIsWritten) {
    // The label has twelve characters, which leaves room in the sixteen-byte name field; the
    // completely full field has its own test further down.
    Ext2Image image(GetParam().mkfs, std::string(GetParam().options) + " -L volume-label",
                    24 << 20);
    const std::string before = image.Bytes();
    // Taken before the mount, so the expected numbers describe the image as mke2fs left it and not
    // anything the driver did.
    auto header = image.Header();
    {
        // The inner scope ends the mount before the bytes are compared again. Locals go in reverse
        // order, so the driver is destroyed while its device still exists; keep the device
        // declared first.
        auto device = image.OpenDevice();
        ASSERT_NE(device, nullptr);
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        uint64_t capacity = 0;
        uint64_t free = 0;
        uint64_t available = 0;
        driver->GetSpace(capacity, free, available);
        const uint64_t blockSize = std::stoull(header["Block size"]);
        EXPECT_EQ(capacity, blockSize * std::stoull(header["Block count"]));
        // mke2fs normally sets some blocks aside for the superuser. Free space is expected to
        // include them, and the available figure equals it, so a driver that subtracted the
        // reserve would fail here.
        EXPECT_EQ(free, blockSize * std::stoull(header["Free blocks"]));
        EXPECT_EQ(available, free);
        char16_t label[40];
        driver->GetLabel(label, 40);
        EXPECT_EQ(std::u16string(label), u"volume-label");
        // The size counts the terminator: 4 units hold "vol" and the null. A longer label is cut,
        // not refused.
        driver->GetLabel(label, 4);
        EXPECT_EQ(std::u16string(label), u"vol");
        // The earlier call left 'v' in this unit; a fresh marker makes it plain that the next call
        // itself stores the null. With a size of 1 there is room for the terminator alone.
        label[0] = u'x';
        driver->GetLabel(label, 1);
        EXPECT_EQ(label[0], 0);
        // The mounted superblock counts this mount in memory, one above what dumpe2fs printed.
        // Together with the byte comparison after the scope, this pins down that the raised count
        // does not reach the device unless something else is written. The cast keeps the sum in
        // the field's 16 bits.
        EXPECT_EQ(driver->super().superblock().mnt_count(),
                  static_cast<uint16_t>(std::stoul(header["Mount count"]) + 1));
    }
    EXPECT_TRUE(image.Bytes() == before) << "a mount and unmount alone changed the image";
}

// The lists cover both places of the superblock (block 1 with 1 KiB blocks, inside block 0 with
// larger ones), both inode sizes, revision 0, and volumes that carry a journal.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Ext2MountLayouts,
    ::testing::Values(Layout{"mkfs.ext2", "-b 1024 -I 128"}, Layout{"mkfs.ext2", "-b 2048 -I 256"},
                      Layout{"mkfs.ext2", "-b 4096 -I 256"}, Layout{"mkfs.ext2", "-b 1024 -r 0"},
                      Layout{"mkfs.ext2", "-b 4096 -r 0"}, Layout{"mkfs.ext3", "-b 1024 -I 256"},
                      Layout{"mkfs.ext3", "-b 4096 -I 128"}));

// One superblock field overwritten on an otherwise good image, and whether the volume must still
// mount.
struct PatchCase {
    const char* name;
    uint32_t offset;  // in the superblock
    uint64_t value;
    // Width of the field on disk, 2 or 4 here. It has to match the field, since a wider patch
    // would also overwrite its neighbour and the case would no longer test one check.
    int bytes;
    bool mounts;
};

class Ext2MountChecks : public ::testing::TestWithParam<PatchCase> {};

TEST_P(Ext2MountChecks, PatchedSuperblockIsAcceptedOrRefused) {
    const PatchCase& c = GetParam();
    Ext2Image image("mkfs.ext2", "-b 4096 -I 256", 16 << 20);
    // The superblock starts at byte 1024 of the volume whatever the block size, so the magic at
    // offset 56 lies at byte 1080.
    image.Patch(1024 + c.offset, Le(c.value, c.bytes));
    auto device = image.OpenDevice();
    ASSERT_NE(device, nullptr);
    // Copied after the patch, so the comparison at the end sees only what the mount attempt and
    // the unmount did.
    const std::string before = image.Bytes();
    auto driver = Ext2Image::Mount(*device);
    EXPECT_EQ(driver != nullptr, c.mounts) << c.name;
    // Unmounts before the last comparison, so that writes made by the destructor would show as
    // well. After a refusal the pointer is null and this does nothing.
    driver.reset();
    EXPECT_TRUE(image.Bytes() == before);
}

// Limits come in pairs around the image's 4096-byte blocks. One bitmap block has 8 x 4096 = 32768
// bits, so 32768 blocks per group mount and 32769 do not. The image has 16 MiB / 4096 = 4096
// blocks, so a first data block of 4096 leaves no data. Size fields are shifts of 1024: 3 gives
// 8192, which no longer agrees with the fragment size still at 4096. The "plain" case rewrites the
// magic already there, showing that patching alone does not cause a refusal.
INSTANTIATE_TEST_SUITE_P(
    Checks, Ext2MountChecks,
    ::testing::Values(PatchCase{"plain", 56, 0xEF53, 2, true},
                      PatchCase{"magic", 56, 0xEF54, 2, false},
                      PatchCase{"filetype only", 96, 0x0002, 4, true},
                      PatchCase{"needs recovery", 96, 0x0006, 4, false},
                      PatchCase{"extents", 96, 0x0042, 4, false},
                      PatchCase{"block size 8192 (fragments differ)", 24, 3, 4, false},
                      PatchCase{"block size 16384", 24, 4, 4, false},
                      PatchCase{"fragment size differs", 28, 1, 4, false},
                      PatchCase{"inode size 192", 88, 192, 2, false},
                      PatchCase{"inode size 8192", 88, 8192, 2, false},
                      PatchCase{"inode size 64", 88, 64, 2, false},
                      PatchCase{"not clean", 58, 0, 2, false},
                      PatchCase{"blocks per group 8 x block size", 32, 32768, 4, true},
                      PatchCase{"blocks per group one more", 32, 32769, 4, false},
                      PatchCase{"blocks per group 0", 32, 0, 4, false},
                      PatchCase{"fragments per group one more", 36, 32769, 4, false},
                      PatchCase{"inodes per group one more", 40, 32769, 4, false},
                      PatchCase{"inodes per group 0", 40, 0, 4, false},
                      PatchCase{"first data block at the block count", 20, 4096, 4, false},
                      PatchCase{"unknown compat features", 92, 0xFFFF0000u, 4, true},
                      PatchCase{"metadata checksums (read only)", 100, 0x0400, 4, true}),
    [](const auto& info) { return Ext2Testing::ParamName(info.param.name); });

TEST(Ext2MountTest, BlockSize8192WithMatchingFragmentsMounts) {
    Ext2Image image("mkfs.ext2", "-b 4096 -I 256", 16 << 20);
    // Block and fragment size are both set to 1024 << 3 = 8192. Raising only the first is the
    // refused case in the table above, so the two patches belong together.
    image.Patch(1024 + 24, Le(3, 4));
    image.Patch(1024 + 28, Le(3, 4));
    auto device = image.OpenDevice();
    ASSERT_NE(device, nullptr);
    // The geometry is taken as the superblock says; the group table then lies elsewhere, so
    // the mount reads it from block 1 of 8192 bytes.
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->super().blockSize(), 8192u);
}

TEST(Ext2MountTest, ALabelOfSixteenCharactersFillsTheWholeField) {
    // Sixteen characters use up the on-disk name field, so no null follows them there; the reader
    // has to stop at the field's length.
    Ext2Image image("mkfs.ext2", "-b 1024 -L 0123456789abcdef", 8 << 20);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    char16_t label[100];
    // The marker makes overruns visible: the sixteen characters take units 0 to 15, the terminator
    // unit 16, and unit 17 must still hold 'x'.
    std::fill(std::begin(label), std::end(label), u'x');
    driver->GetLabel(label, 100);
    EXPECT_EQ(std::u16string(label), u"0123456789abcdef");
    EXPECT_EQ(label[17], u'x');  // nothing written past the terminator
}

TEST(Ext2MountTest, RevisionZeroTakesFixedInodeSizeAndFirstInode) {
    Ext2Image image("mkfs.ext2", "-b 1024 -r 0", 8 << 20);
    // Offsets 84 and 88 hold the first usable inode and the inode size, which count only from
    // revision 1 on. The odd values 77 and 512 would show up below if the driver took them from a
    // revision 0 superblock instead of using 11 and 128.
    image.Patch(1024 + 84, Le(77, 4));
    image.Patch(1024 + 88, Le(512, 2));
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->super().superblock().inode_size(), 128);
    EXPECT_EQ(driver->super().superblock().first_ino(), 11u);
}

TEST(Ext2MountTest, InodeNumbersOutsideTheVolumeAreRefused) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    // Inode numbers start at 1, so the count is itself the last valid number. It must be readable,
    // while 0 and the count plus one must not be.
    const uint32_t last = super.superblock().inodes_count();
    InodeRecord record;
    super.ReadInode(last, record);
    for (uint32_t number : {0u, last + 1}) {
        try {
            super.ReadInode(number, record);
            ADD_FAILURE() << number;
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), file_error::corrupted);
        }
    }
    EXPECT_THROW((void)super.GetInode(0), Common::Error);
    // The root as id 0 and as inode 2; a regular file's inode makes no directory object.
    for (const uint32_t id : {0u, kRootInode}) {
        // The object comes back as a raw pointer that the caller owns. Both ways of naming the
        // root must report id 0, so the root has a single identity in the framework.
        std::unique_ptr<FileSystemDriver::DirectoryObject> root(driver->CreateDirectoryObject(id));
        EXPECT_EQ(root->id(), 0u);
    }
    // Declared after the driver, these references are released before it is destroyed.
    InodeRef root = super.GetInode(kRootInode);
    InodeRef file = super.inodeAllocator().NewInode(*root, 0);
    file->IncrementLinks();
    // The lookup is expected to throw before the delete runs; the delete only keeps an object from
    // leaking if one is returned after all.
    EXPECT_EQ(Ext2Testing::CodeOf([&] { delete driver->CreateDirectoryObject(file->number()); }),
              file_error::corrupted);
    // Takes back the link added above, so the inode is not left counted as linked while no
    // directory names it.
    file->DecrementLinks();
}

TEST(Ext2MountTest, AnInodeTableAtTheTopOfTheBlockNumbersDoesNotWrapToBlockZero) {
    // Group 0's inode table at block 0xFFFFFFFF: inode 9's record would lie one block further,
    // which 32-bit arithmetic turns into block 0.
    Ext2Image image("mkfs.ext2", "-b 1024 -I 128", 8 << 20);
    // With 1 KiB blocks the descriptor table starts in block 2, at byte 2048, and group 0 comes
    // first. Inodes 1 to 8 fill 8 x 128 = 1024 bytes, so inode 9 is the first record in the
    // table's second block, at 0xFFFFFFFF + 1.
    image.Patch(2048 + GroupDescriptor::kInodeTable, Le(0xFFFFFFFFu, 4));
    const std::string before = image.Bytes();
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        // The mount itself is expected to succeed; the bad table address is refused only when a
        // record is reached through it.
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        InodeRecord record;
        EXPECT_EQ(Ext2Testing::CodeOf([&] { super.ReadInode(9, record); }), file_error::corrupted);
        // Writing and clearing are tried as well as reading, because a wrapped address would make
        // them overwrite block 0. The byte comparison after the scope would catch that even if an
        // error were raised too late.
        EXPECT_EQ(Ext2Testing::CodeOf([&] { super.WriteInode(9, record); }), file_error::corrupted);
        EXPECT_EQ(Ext2Testing::CodeOf([&] { super.ClearInodeRecord(9); }), file_error::corrupted);
    }
    EXPECT_TRUE(image.Bytes() == before);
}

TEST(Ext2MountTest, RecognitionEntryMountsExt2AndDeclinesExt4) {
    for (const char* mkfs : {"mkfs.ext2", "mkfs.ext4"}) {
        Ext2Image image(mkfs, "-b 4096", 16 << 20);
        auto device = image.OpenDevice();
        ASSERT_NE(device, nullptr);
        // The range is given as a first sector and a count, hence the last sector plus one.
        std::unique_ptr<FileSystemDriver> driver(
            RecognizeExt2Volume(device.get(), 0, device->GetLastSector() + 1, nullptr));
        EXPECT_EQ(driver != nullptr, std::string(mkfs) == "mkfs.ext2") << mkfs;
    }
}

// The reason a volume is refused reaches the caller of OpenFileSystemDriver: the ext2 driver's
// check that failed, beside the FAT driver's (no boot-sector signature on an ext volume).
TEST(Ext2MountTest, TheRefusalsReasonReachesTheCallerOfOpenFileSystemDriver) {
    struct Case {
        const char* what;
        const char* mkfs;
        uint32_t incompat;
        uint64_t tag;
    };
    // Each value keeps the filetype bit 0x0002 that the plain images mount with, and adds the bits
    // under test. The third, 0x0046 = 0x0040 + 0x0004 + 0x0002, has two grounds for refusal and
    // expects the feature tag, which fixes the order: unsupported features are reported ahead of a
    // journal needing recovery.
    const Case cases[] = {
        {"ext3 whose journal needs recovery", "mkfs.ext3", 0x0006, kNeedsRecoveryTag},
        {"an unknown incompatible feature", "mkfs.ext2", 0x0102, kUnsupportedFeatureTag},
        {"extents and a journal needing recovery", "mkfs.ext3", 0x0046, kUnsupportedFeatureTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ext2Image image(c.mkfs, "-b 4096", 16 << 20);
        image.Patch(1024 + 96, Le(c.incompat, 4));
        auto device = image.OpenDevice();
        ASSERT_NE(device, nullptr);
        const std::string before = image.Bytes();
        VolumeRefusals refusals;
        // Seeded with an error so that finding it empty afterwards proves the call resets what the
        // caller passed in, and a reused structure shows no stale reason.
        refusals.firstSector = Common::Error(1, 1);
        EXPECT_EQ(
            OpenFileSystemDriver(device.get(), 0, device->GetLastSector() + 1, nullptr, &refusals),
            nullptr);
        EXPECT_TRUE(refusals.firstSector.IsEmpty());
        const Common::Error& ext2 = refusals.of(RecognitionSlot::kExt2);
        ASSERT_FALSE(ext2.IsEmpty());
        EXPECT_EQ(ext2.GetCode(), file_error::corrupted);
        // Both kinds of refusal share the code checked above, so only the tag tells which check
        // failed.
        EXPECT_EQ(ext2.GetTag(), c.tag);
        EXPECT_EQ(refusals.of(RecognitionSlot::kFat).GetCode(), file_error::corrupted);
        EXPECT_TRUE(image.Bytes() == before);

        // The driver's own entry point must give the same tag directly, without the recognition
        // step in between.
        Common::Error direct;
        std::unique_ptr<FileSystemDriver> none(
            ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr, &direct));
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(direct.GetTag(), c.tag);
    }
    // A volume that mounts leaves the ext2 slot empty.
    Ext2Image plain("mkfs.ext3", "-b 4096", 16 << 20);
    auto device = plain.OpenDevice();
    ASSERT_NE(device, nullptr);
    VolumeRefusals refusals;
    std::unique_ptr<FileSystemDriver> driver(
        OpenFileSystemDriver(device.get(), 0, device->GetLastSector() + 1, nullptr, &refusals));
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(refusals.of(RecognitionSlot::kExt2).IsEmpty());
}

TEST(Ext2MountTest, BlocksSmallerThanTheDeviceSectorAreRefused) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    // Opens the image with 4096-byte sectors. A 1024-byte block would then be a quarter of a
    // sector, which cannot be transferred on its own.
    auto device = image.OpenDevice(4096);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Ext2Image::Mount(*device), nullptr);
}

// A group whose bitmap or inode table names the boot block, the superblock or a block of the
// descriptor table would read its bits and inodes from there and write them back over them: the
// volume is refused before anything of the group is read. Each descriptor field of the first,
// second and last group is pointed at each of those blocks in turn.
class Ext2GroupPlacement : public ::testing::TestWithParam<const char*> {};

TEST_P(Ext2GroupPlacement, GroupStructuresOnTheVolumesFirstBlocksAreRefused) {
    Ext2Image image("mkfs.ext2", GetParam(), 40 << 20);
    auto header = image.Header();
    const uint32_t blockSize = std::stoul(header["Block size"]);
    const uint32_t firstBlock = std::stoul(header["First block"]);
    const uint32_t perGroup = std::stoul(header["Blocks per group"]);
    // Rounded up, so a shorter last group counts too. With 1 KiB blocks: (40960 - 1 + 511) / 512 =
    // 80 groups; with 4 KiB blocks: (10240 + 8191) / 8192 = 2.
    const uint32_t groups =
        (std::stoul(header["Block count"]) - firstBlock + perGroup - 1) / perGroup;
    // Integer division gives block 1 for 1 KiB blocks and block 0 for 4 KiB ones.
    const uint32_t superBlock = 1024 / blockSize;
    const uint32_t tableFirst = superBlock + 1;
    // Descriptors take 32 bytes each. 80 groups need 2560 bytes, rounded up to three blocks, so
    // the table spans blocks 2 to 4; two groups need 64 bytes, and first and last are both block
    // 1.
    const uint32_t tableLast = tableFirst + (groups * 32 + blockSize - 1) / blockSize - 1;
    ASSERT_GE(groups, 2u);
    const std::string before = image.Bytes();
    for (const uint32_t group : {0u, 1u, groups - 1}) {
        for (const uint32_t field : {GroupDescriptor::kBlockBitmap, GroupDescriptor::kInodeBitmap,
                                     GroupDescriptor::kInodeTable}) {
            // Byte position of the field on the volume. For group 1 with 1 KiB blocks it is 2 x
            // 1024 + 32 = 2080 plus the field's offset.
            const uint64_t at = uint64_t{tableFirst} * blockSize + group * 32 + field;
            const std::string original = before.substr(at, 4);
            // The set drops blocks that coincide: 0, 1, 2 and 4 with 1 KiB blocks, but only 0 and
            // 1 with 4 KiB ones.
            for (const uint32_t block : std::set<uint32_t>{0u, superBlock, tableFirst, tableLast}) {
                image.Patch(at, Le(block, 4));
                const std::string name = "group " + std::to_string(group) + " field " +
                                         std::to_string(field) + " at block " +
                                         std::to_string(block);
                // e2fsck agrees that the descriptor is damaged.
                std::string out;
                (void)image.Fsck(&out);
                EXPECT_NE(out.find("Corrupt group descriptor"), std::string::npos) << name;
                auto device = image.OpenDevice();
                ASSERT_NE(device, nullptr);
                // Constructing the driver directly exposes the error code, which the null result
                // of Mount below does not show. The count is in 512-byte sectors: 40 MiB is 40 <<
                // 11 = 81920.
                EXPECT_EQ(CodeOf([&] { ext2Driver driver(device.get(), 0, 40 << 11); }),
                          file_error::corrupted)
                    << name;
                EXPECT_EQ(Ext2Image::Mount(*device), nullptr) << name;
            }
            // Puts the saved four bytes back before the next field is tried, so that each refusal
            // has one damaged field as its cause and the final comparison can expect the original
            // image.
            image.Patch(at, original);
        }
    }
    EXPECT_TRUE(image.Bytes() == before) << "a refused volume was written";
    // The untouched volume mounts again.
    auto device = image.OpenDevice();
    EXPECT_NE(Ext2Image::Mount(*device), nullptr);
}

// 1 KiB blocks (superblock in block 1, a descriptor table of three blocks, backups in sparse
// groups) and 4 KiB blocks (superblock inside block 0).
INSTANTIATE_TEST_SUITE_P(Geometries, Ext2GroupPlacement,
                         ::testing::Values("-b 1024 -g 512", "-b 4096 -g 8192"));

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
