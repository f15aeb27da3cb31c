// The check of FAT volumes made by mkfs.fat and filled by mtools, against what fsck.fat, mdir,
// mlabel and minfo report; the repairs the model makes (flags 1, 2 and 4) and the damage it
// refuses, both leaving the image byte-equal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fat/testing/fat_images.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;

struct Layout {
    const char* name;
    uint64_t megabytes;
    const char* mkfs;  // BADLIST stands for a file of three bad block numbers
    // The file system number expected in the record: 9 covers FAT12 as well as FAT16, 10 is FAT32.
    int32_t type;
    uint64_t bad;
};

class FatCheckTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
    }
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

// The label field is 11 bytes without a terminator, so the length is given explicitly. Padding of
// spaces or zeros is cut from the end only, and a blank label becomes an empty string.
std::string Trimmed(const uint8_t* label) {
    std::string text(reinterpret_cast<const char*>(label), 11);
    while (!text.empty() && (text.back() == ' ' || text.back() == 0)) {
        text.pop_back();
    }
    return text;
}

TEST_P(FatCheckTest, CountsAgreeWithFsckMdirMlabelAndMinfo) {
    const Layout& layout = GetParam();
    std::string arguments = layout.mkfs;
    // The path of the list is known only once the sandbox exists, so the parameter carries a
    // placeholder, whose length is the 7 replaced here. The three numbers written are the three
    // bad clusters the layout expects.
    if (const size_t at = arguments.find("BADLIST"); at != std::string::npos) {
        box.WriteFile("bad.txt", "300\n301\n900\n");
        arguments.replace(at, 7, box.File("bad.txt"));
    }
    const std::string image = MakeFatImage(box, "fat.img", layout.megabytes << 20, arguments);
    FillTree(box, image);
    // Taken after the volume is filled and before the program opens it, so the comparison at the
    // end covers just the check.
    const std::string before = Md5Of(image);
    const FatFsckCounts fsck = FsckClean(image);
    const MdirSums sums = SumsOf(image);

    OpenedImage disk(image);
    PartitionParameters record = disk.Record();
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.fsType, layout.type);
    EXPECT_EQ(record.valid, 1);
    EXPECT_EQ(record.fsFlags, 0u);
    EXPECT_EQ(record.blockCount, fsck.clusters);
    // The record holds free clusters and fsck reports used ones, so the difference is compared.
    EXPECT_EQ(record.blockCount - record.freeBlocks, fsck.usedClusters);
    EXPECT_EQ(record.badBlocks, layout.bad);
    // fsck counts the label entry as a file and not the root directory.
    EXPECT_EQ(record.fileCount + record.directoryCount - 1 + 1, fsck.files);
    EXPECT_EQ(record.fileBytes, sums.fileBytes);
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(record.clustersNeeded[k], sums.clustersNeeded[k]) << "k = " << k;
    }
    EXPECT_EQ(Trimmed(record.volumeLabel), LabelOf(image));
    EXPECT_EQ(little_endian::GetLe32(record.volumeId), SerialOf(image));
    // The journal shows that no write was asked for, and the checksum below that the image file
    // did not change.
    EXPECT_EQ(disk.journal->Writes(), 0u);
    EXPECT_EQ(Md5Of(image), before);
}

// The options vary what moves the data area or changes the counting: cluster size, reserved
// sectors, root entries and the number of FATs. With "-f 1" there is no second copy to compare.
INSTANTIATE_TEST_SUITE_P(MkfsLayouts, FatCheckTest,
                         ::testing::Values(Layout{"fat12", 4, "-F 12", 9, 0},
                                           Layout{"fat12_s4_r224", 6, "-F 12 -s 4 -r 224", 9, 0},
                                           Layout{"fat16_s2_R4", 16, "-F 16 -s 2 -R 4", 9, 0},
                                           Layout{"fat16_f1_r512", 20, "-F 16 -f 1 -r 512", 9, 0},
                                           Layout{"fat16_bad", 16, "-F 16 -s 2 -l BADLIST", 9, 3},
                                           Layout{"fat32_s1", 48, "-F 32 -s 1", 10, 0},
                                           Layout{"fat32_s8_R16", 300, "-F 32 -s 8 -R 16", 10, 0}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             // The names become part of test names, where googletest takes only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A small FAT16 volume with files A (3 clusters), B (2 clusters) and a directory D holding C.
class FatModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        // Two sectors make a cluster of 1024 bytes, so 3000, 2000 and 100 bytes take 3, 2 and 1
        // clusters. The damage in the tests below relies on these lengths.
        image = MakeFatImage(box, "fat.img", 8 << 20, "-F 16 -s 2");
        TestSupport::ShellChecked("head -c 3000 /dev/urandom > " + Quote(box.File("A")) +
                                  " && head -c 2000 /dev/urandom > " + Quote(box.File("B")) +
                                  " && head -c 100 /dev/urandom > " + Quote(box.File("C")));
        Mtools(image, "mcopy " + Quote(box.File("A")) + " " + Quote(box.File("B")) + " ::/");
        Mtools(image, "mmd ::/D");
        Mtools(image, "mcopy " + Quote(box.File("C")) + " ::/D/C");
        // Made only after the files are in place, because the entries and clusters are looked up
        // through it next. That is why it is a pointer and not a plain member.
        geometry = std::make_unique<FatGeometry>(image);
        const uint64_t root = geometry->RootOffset();
        // Names are given as the directory stores them, padded to 11 characters. The search is
        // limited to the fixed root area, 32 bytes to an entry.
        entryA = geometry->EntryOffset(root, geometry->rootEntries * 32, "A          ");
        entryB = geometry->EntryOffset(root, geometry->rootEntries * 32, "B          ");
        entryD = geometry->EntryOffset(root, geometry->rootEntries * 32, "D          ");
        a0 = geometry->EntryCluster(entryA);
        b0 = geometry->EntryCluster(entryB);
        d0 = geometry->EntryCluster(entryD);
    }

    // Checks the image; answers the error and the record.
    Common::Error Check(PartitionParameters& record) {
        // The disk is opened anew on each call, after the test has changed the image, and closed
        // on return. Every test that goes through here also proves that nothing was written.
        OpenedImage disk(image);
        record = disk.Record();
        const Common::Error error = CheckFileSystem(record);
        EXPECT_EQ(disk.journal->Writes(), 0u);
        return error;
    }

    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
    std::string image;
    std::unique_ptr<FatGeometry> geometry;
    // Byte offsets in the image of the three root entries. In an entry, byte 26 holds the low half
    // of the first cluster and byte 28 the file size.
    uint64_t entryA = 0, entryB = 0, entryD = 0;
    // First clusters as the disk numbers them, so they can be written into entries and the FAT
    // unchanged.
    uint32_t a0 = 0, b0 = 0, d0 = 0;
};

TEST_F(FatModelTest, CleanVolumeHasNoFlags) {
    PartitionParameters record;
    ASSERT_FALSE(Check(record));
    EXPECT_EQ(record.fsFlags, 0u);
    EXPECT_EQ(record.fileCount, 3u);
    // The root counts as a directory, next to D.
    EXPECT_EQ(record.directoryCount, 2u);
    // 3000 + 2000 + 100.
    EXPECT_EQ(record.fileBytes, 5100u);
}

struct Repair {
    // Selects the branch that changes the image and also names the test, so a new case needs both
    // a branch and a row in the list.
    const char* name;
    uint32_t flags;
};

class FatRepairTest : public FatModelTest, public ::testing::WithParamInterface<Repair> {};

TEST_P(FatRepairTest, SetsItsFlagAndLeavesTheImage) {
    const std::string which = GetParam().name;
    if (which == "second_fat_differs") {
        // Changes only the second FAT. The first still has the cluster free, so the copies
        // disagree while no chain is affected.
        geometry->SetFat(1000, 0xFFFF, 1);
    } else if (which == "chain_longer_than_file") {
        // 1000 bytes need one cluster, but the chain has three.
        Poke(image, entryA + 28, Le32(1000));
    } else if (which == "lost_chain") {
        // Clusters 1200 and 1201 form a finished chain that no directory entry points to. Both FAT
        // copies must get it, as the expected flags do not include 2.
        geometry->SetFat(1200, 1201);
        geometry->SetFat(1201, 0xFFFF);
    } else if (which == "swap_file_chain_short") {
        // A chain too short for its size is refused for an ordinary file, as "short_chain" below
        // shows, but accepted with a flag for this name. The file has 2 clusters, while the size
        // set below would need 98.
        box.WriteFile("WIN386.SWP", std::string(2048, 's'));
        Mtools(image, "mcopy " + Quote(box.File("WIN386.SWP")) + " ::/WIN386.SWP");
        const uint64_t swap = geometry->EntryOffset(geometry->RootOffset(),
                                                    geometry->rootEntries * 32, "WIN386  SWP");
        Poke(image, swap + 28, Le32(100000));
    } else if (which == "stray_long_name") {
        std::string entry(32, '\0');
        // 0x40 marks the last piece of a long name and 1 is its number. The attribute 0x0F at byte
        // 11 makes it a long-name entry, and byte 13 is the checksum of the short name it should
        // belong to.
        entry[0] = 0x41;
        entry[1] = 'x';
        entry[11] = 0x0F;
        entry[13] = 0x55;  // no short entry follows
        // Into the first free place of the root, followed by the end of the directory.
        const uint64_t root = geometry->RootOffset();
        const std::string entries = Peek(image, root, 512);
        uint64_t at = 0;
        // A first byte of 0 ends a directory. The few entries of this root leave such a place
        // within the first 512 bytes, which hold 16 entries.
        while (entries[at] != 0) {
            at += 32;
        }
        Poke(image, root + at, entry);
    }
    const std::string before = Md5Of(image);
    PartitionParameters record;
    const Common::Error error = Check(record);
    ASSERT_FALSE(error) << TextOf(error);
    // The check succeeds and only reports through the flags what the model had to change.
    EXPECT_EQ(record.fsFlags, GetParam().flags);
    EXPECT_EQ(Md5Of(image), before);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FatRepairTest,
    ::testing::Values(Repair{"second_fat_differs", 2}, Repair{"chain_longer_than_file", 1},
                      Repair{"lost_chain", 1}, Repair{"swap_file_chain_short", 1},
                      Repair{"stray_long_name", 4}),
    [](const ::testing::TestParamInfo<Repair>& info) { return std::string(info.param.name); });

TEST_F(FatModelTest, Fat32WithoutMirroringDoesNotCompareTheCopies) {
    const std::string image32 = MakeFatImage(box, "f32.img", 48 << 20, "-F 32 -s 1");
    const FatGeometry g(image32);
    // Only the second copy is changed, once for both rounds, so the mirroring flag alone decides
    // the result.
    g.SetFat(5000, 0x0FFFFFFF, 1);
    for (const bool mirrored : {true, false}) {
        // Byte 40 of the FAT32 boot sector holds the extended flags. 0x80 turns mirroring off and
        // leaves FAT 0 as the active one.
        Poke(image32, 40, Le16(mirrored ? 0 : 0x80));
        OpenedImage disk(image32);
        PartitionParameters record = disk.Record();
        ASSERT_FALSE(CheckFileSystem(record));
        EXPECT_EQ(record.fsFlags, mirrored ? 2u : 0u);
    }
}

TEST_F(FatModelTest, ChainLongerThanFileIsCutAndReleased) {
    Poke(image, entryA + 28, Le32(1000));
    OpenedImage disk(image);
    PartitionParameters record = disk.Record();
    ASSERT_FALSE(CheckFileSystem(record));
    // Two clusters of A are no longer in use in the model.
    PartitionParameters clean;
    {
        // The comparison uses a copy in a sandbox of its own, because the first image is still
        // open. Setting the size back to 3000 makes the copy consistent again.
        TestSupport::Sandbox other;
        const std::string copy = other.File("clean.img");
        TestSupport::ShellChecked("cp " + Quote(image) + " " + Quote(copy));
        Poke(copy, entryA + 28, Le32(3000));
        OpenedImage cleanDisk(copy);
        clean = cleanDisk.Record();
        ASSERT_FALSE(CheckFileSystem(clean));
    }
    // The free count stays that of the undamaged volume even though the chain was cut in the
    // model. Only the clusters needed show the difference.
    EXPECT_EQ(record.freeBlocks, clean.freeBlocks);
    // Index 1 belongs to clusters of two sectors, the size of this volume: 3000 bytes need 3
    // clusters there and 1000 bytes need 1.
    EXPECT_EQ(record.clustersNeeded[1] + 2, clean.clustersNeeded[1]);
}

struct Damage {
    const char* name;
    uint32_t code;
};

class FatDamageTest : public FatModelTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(FatDamageTest, IsRefusedWithoutWriting) {
    const std::string which = GetParam().name;
    // The first cluster of D starts with the entries "." and "..", 32 bytes each.
    const uint64_t dot = geometry->ClusterOffset(d0);
    if (which == "cross_linked") {
        // A was copied to a fresh volume, so its clusters are consecutive and a0 + 1 is its
        // second. B now runs into it, and two chains share a cluster.
        geometry->SetFat(b0, a0 + 1);
    } else if (which == "looping") {
        // The second cluster of A points back to the first, so the chain never ends.
        geometry->SetFat(a0 + 1, a0);
    } else if (which == "chain_ends_free") {
        // Cluster 3000 is free, so the chain leads to an entry that holds neither a successor nor
        // an end mark.
        geometry->SetFat(a0 + 1, 3000);
    } else if (which == "wrong_dot") {
        Poke(image, dot + 26, Le16(static_cast<uint16_t>(d0 + 1)));
    } else if (which == "wrong_dotdot") {
        // For a directory in the root, ".." holds cluster 0, so any other number is wrong.
        Poke(image, dot + 32 + 26, Le16(static_cast<uint16_t>(a0)));
    } else if (which == "directory_with_size") {
        // A directory entry always carries size 0, since the length follows from the chain.
        Poke(image, entryD + 28, Le32(100));
    } else if (which == "short_chain") {
        // 5000 bytes need 5 clusters and the chain has 3. The opposite case, a chain too long, is
        // only flagged in the tests above.
        Poke(image, entryA + 28, Le32(5000));
    } else if (which == "directory_out_of_range") {
        // An 8 MB volume with clusters of 1024 bytes has at most 8192 of them, far fewer than
        // 0xFFF0.
        Poke(image, entryD + 26, Le16(0xFFF0));
    } else if (which == "file_on_free_cluster") {
        Poke(image, entryB + 26, Le16(3000));
    }
    // Taken after the damage is done, so it shows that the refused check left the damaged image as
    // it was.
    const std::string before = Md5Of(image);
    PartitionParameters record;
    const Common::Error error = Check(record);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.GetCode(), GetParam().code) << TextOf(error);
    EXPECT_EQ(Md5Of(image), before);
}

// Faults in the FAT chains give 0x7000b, faults of a directory or its entry 0x7000e, and a file
// longer than its chain 0x7000f. A directory with a cluster out of range counts as a directory
// fault, a file on a free cluster as a chain fault.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FatDamageTest,
    ::testing::Values(Damage{"cross_linked", 0x7000b}, Damage{"looping", 0x7000b},
                      Damage{"chain_ends_free", 0x7000b}, Damage{"wrong_dot", 0x7000e},
                      Damage{"wrong_dotdot", 0x7000e}, Damage{"directory_with_size", 0x7000e},
                      Damage{"short_chain", 0x7000f}, Damage{"directory_out_of_range", 0x7000e},
                      Damage{"file_on_free_cluster", 0x7000b}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
