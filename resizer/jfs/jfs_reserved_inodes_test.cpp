// File-set inodes 0 to 3 are reserved and inode 2 is the root: an inode map that calls one of
// them free is refused by the check, so that a copy, which renumbers the used inodes densely,
// never starts and writes nothing (the root would otherwise leave inode 2).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/jfs_volume_input.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kBlock = 4096;
constexpr const char* kRefusal = "I-node bitmap corrupted";

// Plans and runs the copy of the source processor into a destination over the disk.
std::string CopyOnto(JFSProcessor& source, Fdisk::SimpleDisk* disk, uint64_t bytes) {
    JFSProcessor target;
    target.SetPlacement(disk, 512, 0, bytes / 512, nullptr, nullptr, nullptr);
    return TextOf(Testing::Raised([&] {
        target.CalculateParameters({}, &source);
        target.Resize(source);
    }));
}

class JfsReservedInodesTest : public ::testing::Test {
protected:
    void SetUp() override { CORVALEN_REQUIRE_TOOL("fsck.jfs"); }
    TestSupport::Sandbox box;
};

// The input the copy's fuzz target found: a fresh mkfs.jfs volume whose map has inode 0 free
// in its persistent map, with the free counts made to agree.
TEST_F(JfsReservedInodesTest, FuzzFindingIsRefusedBeforeAnythingIsWritten) {
    const char* root = std::getenv("CORVALEN_SOURCE_DIR");
    std::ifstream file(std::string(root != nullptr ? root : ".") +
                           "/fuzz/regressions/resizer_jfs_copy/free-reserved-inode-moves-root",
                       std::ios::binary);
    const std::vector<uint8_t> input{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(input.size(), 2u);
    const uint64_t bytes = JfsFuzzInput::VolumeBytes(input.data());
    Fdisk::Testing::MemoryDisk disk(bytes / 512);
    JfsFuzzInput::Fill(disk, input.data(), input.size(), bytes);

    // fsck.jfs calls the volume damaged too.
    const std::string image = box.File("finding.img");
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(disk.Bytes().data()),
               static_cast<std::streamsize>(disk.Bytes().size()));
    EXPECT_NE(Testing::RunJfsFsck(image).status, 0);

    JFSProcessor source;
    source.SetPlacement(&disk, 512, 0, bytes / 512, nullptr, nullptr, nullptr);
    source.ReadSuperblock();
    EXPECT_EQ(TextOf(Testing::Raised([&] { source.ReadControlStructures(0, nullptr); })), kRefusal);
    EXPECT_EQ(source.checked, 0);
    Fdisk::Testing::MemoryDisk copy(32 * kMiB / 512);
    EXPECT_EQ(CopyOnto(source, &copy, 32 * kMiB), kRefusal);
    for (const auto* requests : {&disk.Requests(), &copy.Requests()}) {
        for (const auto& request : *requests) {
            EXPECT_NE(request.operation, Fdisk::SimpleDisk::kWrite) << request.first;
        }
    }
}

TEST_F(JfsReservedInodesTest, ReservedInodesAreNeverTakenAsFree) {
    CORVALEN_REQUIRE_TOOL("mkfs.jfs");
    const std::string pristine = Testing::MakeJfs(box, "pristine.img", 24 * kMiB);
    std::vector<uint32_t> mapPages;
    uint64_t firstExtent = 0;
    {
        Testing::OpenedJfs opened(pristine);
        ASSERT_EQ(Testing::CheckFailure(opened.processor), "");
        mapPages = opened.processor.MapPages;
        firstExtent = uint64_t{opened.processor.ExtentByInode.at(0)} * kBlock;
    }
    const uint64_t control = uint64_t{mapPages[0]} * kBlock;
    const uint64_t group = uint64_t{mapPages[1]} * kBlock;
    const auto word = [](const std::string& image, uint64_t at) {
        const std::vector<uint8_t> b = Testing::ReadBytes(image, at, 4);
        return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    };
    // The inode's bit cleared in the first extent's working and persistent maps; the group's
    // and the map's free counts grow by one, so that the map agrees with itself.
    const auto markFree = [&](const std::string& image, uint32_t inode) {
        for (const uint64_t at : {group + 2048, group + 2560}) {
            const uint32_t bits = word(image, at);
            ASSERT_NE(bits & 0x80000000u >> inode, 0u);
            Testing::PatchLittleEndian(image, at, bits & ~(0x80000000u >> inode), 4);
        }
        for (const uint64_t at : {group + 64, control + 12}) {
            Testing::PatchLittleEndian(image, at, word(image, at) + 1, 4);
        }
    };
    // The inode in use in the map, but its own image reads as free: no links and no mode.
    const auto looksFree = [&](const std::string& image, uint32_t inode) {
        Testing::PatchLittleEndian(image, firstExtent + inode * 512 + 40, 0, 4);
        Testing::PatchLittleEndian(image, firstExtent + inode * 512 + 52, 0, 4);
    };
    // Free in the map: the map is damaged (fsck.jfs says so too) and the copy never starts.
    for (uint32_t inode = 0; inode < jfs::kReservedInodes; ++inode) {
        SCOPED_TRACE("free in the map: inode " + std::to_string(inode));
        const std::string image = box.File("free.img");
        TestSupport::ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
        markFree(image, inode);
        EXPECT_NE(Testing::RunJfsFsck(image).status, 0);
        const std::string before = Testing::Md5Of(image);
        {
            Testing::OpenedJfs opened(image);
            EXPECT_EQ(Testing::CheckFailure(opened.processor), kRefusal);
        }
        const std::string target = box.MakeImage("target.img", 48 * kMiB);
        const std::string empty = Testing::Md5Of(target);
        {
            Testing::OpenedJfs from(image);
            Testing::ImageDisk to(target);
            EXPECT_EQ(CopyOnto(from.processor, to.disk.get(), 48 * kMiB), kRefusal);
        }
        EXPECT_EQ(Testing::Md5Of(target), empty);
        EXPECT_EQ(Testing::Md5Of(image), before);
    }
    // In use in the map but reading as free (no links, no mode): the check takes reserved
    // inodes as in use without looking at them. The copy keeps them in their places, with the
    // root at inode 2, and leaves fsck.jfs's verdict as it was (it flags inode 1 so, not 3).
    for (const uint32_t inode : {1u, 3u}) {
        SCOPED_TRACE("reads as free: inode " + std::to_string(inode));
        const std::string image = box.File("free.img");
        TestSupport::ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
        looksFree(image, inode);
        const bool sourceClean = Testing::RunJfsFsck(image).status == 0;
        EXPECT_EQ(sourceClean, inode == 3);
        const std::string before = Testing::Md5Of(image);
        const std::string target = box.MakeImage("target.img", 48 * kMiB);
        {
            Testing::OpenedJfs from(image);
            Testing::ImageDisk to(target);
            EXPECT_EQ(CopyOnto(from.processor, to.disk.get(), 48 * kMiB), "");
        }
        const Testing::JfsFsck fsck = Testing::RunJfsFsck(target);
        EXPECT_EQ(fsck.status == 0, sourceClean) << fsck.output;
        Testing::OpenedJfs copy(target);
        ASSERT_EQ(Testing::CheckFailure(copy.processor), "");
        EXPECT_EQ(copy.processor.inodeCount - copy.processor.freeInodes, 4u);
        const uint64_t extent = uint64_t{copy.processor.ExtentByInode.at(0)} * kBlock;
        const std::vector<uint8_t> root = Testing::ReadBytes(target, extent + 2 * 512, 512);
        EXPECT_EQ(jfs::InodeView{root.data()}.number(), 2u);
        EXPECT_EQ(jfs::InodeView{root.data()}.mode() & jfs::kModeTypeMask, jfs::kModeDirectory);
        EXPECT_EQ(Testing::Md5Of(image), before);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
