// Moves through the drivers between two images of FAT and ext2, each direction: files empty,
// small and of several pieces, a directory with its content, a read-only file, symbolic and hard
// links. The file systems' own tools check what arrived and what was left.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dirizu_zudivezed/mounter.h"
#include "dirizu_zudivezed/mover.h"
#include "dirizu_zudivezed/mover_file.h"
#include "dirizu_zudivezed/testing/move_volumes.h"
#include "dirizu_zudivezed/testing/test_volumes.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

using RelocTesting::Fs;

constexpr uint32_t kSource = 1;
constexpr uint32_t kDestination = 2;
// 48 shifted left by 20 bits is 50331648 bytes, 48 MiB, the size given to both images.
constexpr uint64_t kImageBytes = 48ull << 20;
// FAT keeps write times in steps of two seconds, so the even 06 comes back unchanged from either
// file system.
const char* const kStamp = "2020-01-02 03:04:06";

struct Pair {
    Fs from;
    Fs to;
};

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite.
std::string PairName(const ::testing::TestParamInfo<Pair>& info) {
    return std::string(RelocTesting::FsName(info.param.from)) + "_to_" +
           RelocTesting::FsName(info.param.to);
}

class MoveBetweenVolumes : public ::testing::TestWithParam<Pair> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mkfs.ext2");
        CORVALEN_REQUIRE_TOOL("mtype");
        CORVALEN_REQUIRE_TOOL("debugfs");
        tree = box.File("tree");
        const bool ext2Source = GetParam().from == Fs::kExt2;
        // The steps are chained with &&, so a failing one stops the rest. big.bin is 12345 bytes
        // longer than two chunks of kChunkSize, so it can't pass in one or two of them.
        std::string make =
            "mkdir -p '" + tree + "/dir' && cd '" + tree + "' && : > empty.txt && " +
            "head -c 5000 /dev/urandom > small.txt && chmod 0640 small.txt && " + "head -c " +
            std::to_string(2 * kChunkSize + 12345) + " /dev/urandom > big.bin && " +
            "head -c 777 /dev/urandom > dir/inner.txt && echo read-only > ro.txt && ";
        // FAT can hold neither links nor a Unix mode, so these entries exist only for an ext2
        // source. hard1 and hard2 are two names of one inode.
        if (ext2Source) {
            make +=
                "chmod 0444 ro.txt && ln -s small.txt link && head -c 3000 /dev/urandom > "
                "hard1 && ln hard1 hard2 && ";
        }
        // The stamp comes last because writing a file would renew its time. -h stamps the symbolic
        // link itself instead of small.txt behind it, and * includes dir, whose 2020 time the test
        // later expects not to arrive.
        make += "touch -h -d '" + std::string(kStamp) + "' * dir/*";
        RelocTesting::Run(make);
        source = box.File("source.img");
        destination = box.File("destination.img");
        RelocTesting::MakeVolume(GetParam().from, source, kImageBytes, tree);
        RelocTesting::MakeVolume(GetParam().to, destination, kImageBytes, "");
        // The read-only attribute of a FAT source is set inside the finished image.
        if (!ext2Source) {
            RelocTesting::Run("mattrib -i '" + source + "' +r ::/ro.txt");
        }
        // The mounters are built with these same numbers before SetUp runs, so the images must be
        // registered before the first Move.
        volumes.AddImage(kSource, source);
        volumes.AddImage(kDestination, destination);
    }

    // Moves an entry of a directory ("" for the root) to the same place on the destination.
    int32_t Move(const std::string& dir, const std::string& name) {
        const UString d = Path(from, dir);
        std::unique_ptr<MoverObjectBase> mover(
            create_move_object(&from, &to, d, U(name), Path(to, dir), U(name)));
        // EXPECT records a null mover but doesn't stop the function, so the return below needs its
        // own check before dereferencing it.
        EXPECT_NE(mover, nullptr) << name;
        return mover == nullptr ? -1 : RelocTesting::RunToEnd(*mover);
    }

    // Each char is widened by itself with no UTF-8 decoding, so names must stay ASCII.
    static UString U(const std::string& text) { return UString(text.begin(), text.end()); }
    // An empty path stays empty and "dir" gains the mounter's separator. MoverObjectBase adds a
    // separator only where the last character isn't one, so both forms are accepted and the empty
    // one becomes the root.
    static UString Path(Mounter& mounter, const std::string& dir) {
        UString path = U(dir);
        if (!path.empty()) {
            mounter.add_separator(path);
        }
        return path;
    }

    // Members are destroyed in reverse order: the mounters go first, then the volumes, and the
    // sandbox with the image files last.
    TestSupport::Sandbox box;
    RelocTesting::TestVolumes volumes;
    std::string tree;
    std::string source;
    std::string destination;
    Mounter from{kSource};
    Mounter to{kDestination};
};

TEST_P(MoveBetweenVolumes, EntriesArriveWholeAndLeaveTheSource) {
    const Fs fromFs = GetParam().from;
    const Fs toFs = GetParam().to;
    const bool ext2Source = fromFs == Fs::kExt2;
    for (const char* name : {"empty.txt", "small.txt", "big.bin", "ro.txt"}) {
        EXPECT_EQ(Move("", name), kMoveDone) << name;
    }
    // inner.txt goes first, so dir is empty on the source when its own turn comes. The start step
    // of that first move already creates dir on the destination, so the directory's move meets an
    // existing one.
    EXPECT_EQ(Move("dir", "inner.txt"), kMoveDone);
    EXPECT_EQ(Move("", "dir"), kMoveDone);
    // The expected end state of both links depends on the destination, so it is kept here and
    // checked further down.
    int32_t linkState = 0;
    int32_t hardState = 0;
    if (ext2Source) {
        linkState = Move("", "link");
        EXPECT_EQ(Move("", "hard1"), kMoveDone);
        // hard1 has to be on the destination by now, since the last argument names it as the entry
        // hard2 is to be linked to.
        std::unique_ptr<MoverObjectBase> second(create_hard_link_move_object(
            &from, &to, UString(), u"hard2", UString(), u"hard2", u"hard1"));
        hardState = RelocTesting::RunToEnd(*second);
    }
    // The tools below read the image files directly, so both mounters are closed before any of
    // them runs.
    from.close();
    to.close();

    std::string report;
    EXPECT_TRUE(RelocTesting::FsckClean(fromFs, source, &report)) << report;
    EXPECT_TRUE(RelocTesting::FsckClean(toFs, destination, &report)) << report;
    // The host tree is never moved, so its files still give the expected checksums.
    for (const char* path : {"empty.txt", "small.txt", "big.bin", "ro.txt", "dir/inner.txt"}) {
        EXPECT_EQ(RelocTesting::Md5Of(toFs, destination, path),
                  RelocTesting::HostMd5(tree + "/" + path))
            << path;
        EXPECT_FALSE(RelocTesting::Exists(fromFs, source, path)) << path;
    }
    EXPECT_FALSE(RelocTesting::Exists(fromFs, source, "dir"));

    // Times reach files, not directories.
    if (toFs == Fs::kExt2) {
        EXPECT_NE(RelocTesting::Ext2Stat(destination, "small.txt").find("Jan  2 03:04:06 2020"),
                  std::string::npos)
            << RelocTesting::Ext2Stat(destination, "small.txt");
        // The source directory was stamped 2020, so finding that year here would mean its time had
        // been carried over.
        EXPECT_EQ(RelocTesting::Ext2Stat(destination, "dir").find("2020"), std::string::npos);
    } else {
        EXPECT_NE(RelocTesting::FatListing(destination, "small.txt").find("2020-01-02"),
                  std::string::npos)
            << RelocTesting::FatListing(destination, "small.txt");
        const std::string root = RelocTesting::FatListing(destination, "");
        const size_t line = root.find("<DIR>");
        ASSERT_NE(line, std::string::npos) << root;
        // Only the rest of the line after <DIR> is searched, because the files listed beside it
        // rightly carry the 2020 date.
        EXPECT_EQ(root.substr(line, root.find('\n', line) - line).find("2020-01-02"),
                  std::string::npos)
            << root;
    }
    // Attributes and modes where both sides keep them.
    if (fromFs == Fs::kFat && toFs == Fs::kFat) {
        const std::string attributes = RelocTesting::FatAttributes(destination, "ro.txt");
        // The search stops before the "::" that starts the path, so an R in the file name can't
        // pass for the attribute.
        EXPECT_NE(attributes.substr(0, attributes.find("::")).find('R'), std::string::npos)
            << attributes;
    }
    if (fromFs == Fs::kExt2 && toFs == Fs::kExt2) {
        EXPECT_NE(RelocTesting::Ext2Stat(destination, "ro.txt").find("Mode:  0444"),
                  std::string::npos);
        EXPECT_NE(RelocTesting::Ext2Stat(destination, "small.txt").find("Mode:  0640"),
                  std::string::npos);
    }
    if (!ext2Source) {
        return;
    }
    if (toFs == Fs::kExt2) {
        EXPECT_EQ(linkState, kMoveDone);
        // ext2 keeps a target this short in the inode itself, which debugfs reports as a fast
        // link.
        EXPECT_NE(RelocTesting::Ext2Stat(destination, "link").find("Fast link dest: \"small.txt\""),
                  std::string::npos)
            << RelocTesting::Ext2Stat(destination, "link");
        EXPECT_FALSE(RelocTesting::Exists(fromFs, source, "link"));
        EXPECT_EQ(hardState, kMoveDone);
        const uint32_t inode = RelocTesting::Ext2Inode(destination, "hard1");
        // Zero is no valid ext2 inode number; without this check two zeros would pass the
        // comparison below as a shared inode.
        EXPECT_NE(inode, 0u);
        EXPECT_EQ(RelocTesting::Ext2Inode(destination, "hard2"), inode);
        EXPECT_NE(RelocTesting::Ext2Stat(destination, "hard2").find("Links: 2"), std::string::npos);
        EXPECT_FALSE(RelocTesting::Exists(fromFs, source, "hard2"));
    } else {
        // FAT keeps no links: both names the destination refuses stay on the source.
        EXPECT_EQ(linkState, kMoveLinksRefused);
        EXPECT_TRUE(RelocTesting::Exists(fromFs, source, "link"));
        EXPECT_FALSE(RelocTesting::Exists(toFs, destination, "link"));
        EXPECT_EQ(hardState, kMoveLinksRefused);
        EXPECT_TRUE(RelocTesting::Exists(fromFs, source, "hard2"));
        // hard1 has already left the source, so this shows that removing one name kept the data
        // reachable through the other.
        EXPECT_EQ(RelocTesting::Md5Of(fromFs, source, "hard2"),
                  RelocTesting::HostMd5(tree + "/hard2"));
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, MoveBetweenVolumes,
                         ::testing::Values(Pair{Fs::kFat, Fs::kFat}, Pair{Fs::kFat, Fs::kExt2},
                                           Pair{Fs::kExt2, Fs::kFat}, Pair{Fs::kExt2, Fs::kExt2}),
                         PairName);

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
