// Damage written into the guest-made JFS content (tests/fixtures/jfs-content) at the places of
// single structures: the check names the error of that structure, ends, and writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

constexpr uint64_t kBlock = 4096;

// The text of the check's failure, or "" when it passes.
std::string CheckText(const std::string& image) {
    Testing::OpenedJfs opened(image);
    return Testing::CheckFailure(opened.processor);
}

class JfsDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterJFSProcessor();
        image = Testing::UnpackJfsContent(box, "content.img");
        Testing::OpenedJfs opened(image);
        opened.processor.ReadControlStructures(0, nullptr);
        mapPages = opened.processor.MapPages;
        inodeTableBlock = opened.processor.inodeTableBlock;
        blockCount = static_cast<uint32_t>(opened.processor.blockCount);
        for (const auto& [first, address] : opened.processor.ExtentByInode) {
            extents.emplace_back(first, address);
        }
    }

    // The byte offset of the first used inode the predicate accepts.
    uint64_t FindInode(const std::function<bool(const jfs::InodeView&)>& accept) const {
        for (const auto& [first, address] : extents) {
            const std::vector<uint8_t> bytes = Testing::ReadBytes(image, address * kBlock, 16384);
            for (uint32_t i = 0; i < 32; ++i) {
                const jfs::InodeView inode{bytes.data() + i * 512};
                if (inode.links() != 0 && inode.number() >= 4 && accept(inode)) {
                    return address * kBlock + i * 512;
                }
            }
        }
        ADD_FAILURE() << "no such inode";
        return 0;
    }

    TestSupport::Sandbox box;
    std::string image;
    std::vector<uint32_t> mapPages;
    uint32_t inodeTableBlock = 0;
    uint32_t blockCount = 0;
    std::vector<std::pair<uint32_t, uint32_t>> extents;
};

bool IsType(const jfs::InodeView& inode, uint32_t type) {
    return (inode.mode() & jfs::kModeTypeMask) == type;
}

TEST_F(JfsDamageTest, EachDamageGetsItsErrorAndNothingIsWritten) {
    const std::string pristine = box.File("pristine.img");
    TestSupport::ShellChecked("cp " + Testing::Quote(image) + " " + Testing::Quote(pristine));
    ASSERT_EQ(CheckText(image), "");

    const uint64_t plain = FindInode([](const jfs::InodeView& inode) {
        return IsType(inode, jfs::kModeRegular) && inode.size() == 64 * kBlock;
    });
    const uint64_t slowLink = FindInode([](const jfs::InodeView& inode) {
        return IsType(inode, jfs::kModeSymlink) && inode.size() > 128;
    });
    const uint64_t withEa = FindInode(
        [](const jfs::InodeView& inode) { return (inode.eaFlag() & jfs::kEaInExtent) != 0; });
    const uint64_t bigDir = FindInode([](const jfs::InodeView& inode) {
        return IsType(inode, jfs::kModeDirectory) && inode.nextIndex() > 800;
    });
    const uint64_t smallDir = FindInode([](const jfs::InodeView& inode) {
        return IsType(inode, jfs::kModeDirectory) && inode.nextIndex() > 14 &&
               inode.nextIndex() < 100;
    });
    // A leaf page of the big directory: its root's first child, down to a leaf.
    uint64_t leaf = 0;
    {
        std::vector<uint8_t> node = Testing::ReadBytes(image, bigDir + 224, 288);
        const uint8_t* table = node.data() + 24;
        for (int depth = 0; depth < 4; ++depth) {
            const jfs::Extent child = jfs::ExtentAt(node.data() + table[0] * 32);
            leaf = child.address * kBlock;
            node = Testing::ReadBytes(image, leaf, kBlock);
            if ((node[16] & jfs::kTreeLeaf) != 0) {
                break;
            }
            table = node.data() + node[21] * 32;
        }
        ASSERT_NE(leaf, 0u);
    }
    const std::vector<uint8_t> leafPage = Testing::ReadBytes(image, leaf, kBlock);
    // The first entry's name runs on in continuation slots: the second of them is made to
    // lead back to the first.
    const uint8_t entry = leafPage[leafPage[21] * 32];
    const uint8_t first = leafPage[entry * 32 + 4];
    ASSERT_LT(first, 128);
    const uint8_t second = leafPage[first * 32];
    ASSERT_LT(second, 128);

    struct Damage {
        const char* name;
        std::vector<std::pair<uint64_t, std::vector<uint8_t>>> writes;
        const char* text;
    };
    const uint64_t group = uint64_t{mapPages[1]} * kBlock;
    const uint64_t secondMapInode = uint64_t{inodeTableBlock} * kBlock - 16384 + 16 * 512;
    const std::vector<uint8_t> mapXad = Testing::ReadBytes(image, secondMapInode + 256, 16);
    const uint32_t mapBlock = mapPages[0];
    const std::vector<Damage> damages = {
        // One more inode of the first extent marked in use.
        {"inode-map word", {{group + 2560, {0xFF, 0xFF, 0xFF, 0xFF}}}, "I-node bitmap corrupted"},
        // The plain file's first extent moved onto the inode table.
        {"overlapping extent",
         {{plain + 224 + 32 + 11,
           {0, static_cast<uint8_t>(inodeTableBlock), static_cast<uint8_t>(inodeTableBlock >> 8), 0,
            0}}},
         "Block bitmap corrupted"},
        // Two slots whose continuations name each other.
        {"dtree slot chain", {{leaf + second * 32, {first}}}, "Directory corrupted"},
        {"symlink without root", {{slowLink + 240, {0x00}}}, "I-node corrupted"},
        // The map's two pages named one by one in the other order.
        {"second map copy in another order",
         {{secondMapInode + 242, {4, 0}},
          {secondMapInode + 256,
           {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, static_cast<uint8_t>(mapBlock + 1),
            static_cast<uint8_t>((mapBlock + 1) >> 8), 0, 0}},
          {secondMapInode + 272,
           {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, static_cast<uint8_t>(mapBlock),
            static_cast<uint8_t>(mapBlock >> 8), 0, 0}}},
         "corrupt second copy of inode map"},
        {"attributes in two blocks", {{withEa + 112, {2}}}, "Attribute list corrupted"},
        {"directory of size 0", {{smallDir + 24, {0, 0, 0, 0, 0, 0, 0, 0}}}, "Directory corrupted"},
        // Free blocks near the end marked used, the dmap's free count left as it was.
        {"on-disk map word",
         {{0x10000 + 4 * kBlock + 2048 + 4 * ((blockCount - 100) / 32), {0xFF, 0xFF, 0xFF, 0xFF}}},
         "Block bitmap corrupted"},
    };
    ASSERT_EQ(mapXad[8], 2) << "the map file is one extent of two pages";
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        TestSupport::ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
        for (const auto& [offset, bytes] : damage.writes) {
            Testing::PatchBytes(image, offset, bytes);
        }
        const std::string before = Testing::Md5Of(image);
        EXPECT_EQ(CheckText(image), damage.text);
        EXPECT_EQ(Testing::Md5Of(image), before);
    }
}

// A volume left mounted whose journal says it was replayed is not compared with its on-disk
// map; a clean one is.
TEST_F(JfsDamageTest, MountedVolumeIsNotComparedWithItsMap) {
    // A free block marked used in the working map of the dmap, with its free count kept right.
    const uint32_t free = blockCount - 100;
    const uint64_t dmap = 0x10000 + 4 * kBlock;
    const std::vector<uint8_t> counts = Testing::ReadBytes(image, dmap + 4, 4);
    const uint32_t freeCount = counts[0] | counts[1] << 8 | counts[2] << 16 | counts[3] << 24;
    Testing::PatchLittleEndian(image, dmap + 4, freeCount - 1, 4);
    // Block k of a dmap is the bit 0x80000000 >> (k mod 32) of its little-endian word k / 32.
    const uint32_t bit = 31 - free % 32;
    const std::vector<uint8_t> word = Testing::ReadBytes(image, dmap + 2048 + free / 32 * 4, 4);
    const uint64_t at = dmap + 2048 + free / 32 * 4 + bit / 8;
    Testing::PatchBytes(image, at,
                        std::vector<uint8_t>{static_cast<uint8_t>(word[bit / 8] | 1 << bit % 8)});
    EXPECT_EQ(CheckText(image), "BlockBitmap formed by check differs from original");
    Testing::PatchLittleEndian(image, 0x8000 + 40, jfs::kStateMounted, 4);
    EXPECT_EQ(CheckText(image), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
