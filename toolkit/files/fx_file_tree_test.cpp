/*
 * Runs the copy, move, link, remove, join, make and list functions on real files in a sandbox
 * directory and compares the outcome with what system tools such as cp, stat, cat and find report.
 * Most tests follow one pattern: build a tree, record its state, call the function, then compare
 * the state again, so that a refused or failed call can be shown to have changed nothing. Small
 * mounted file systems provoke the cases a single directory cannot: running out of space, crossing
 * to another file system and a directory that contains itself. Building the full tree and mounting
 * need the rights to do so, since a device node is made.
 */
#include "toolkit/files/fx_file_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/files/fx_file_query.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/random_bytes.h"
#include "toolkit/testing/scoped_mount.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/testing/tree_state.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using TestSupport::Shell;
using ToolkitTesting::OracleLines;
using ToolkitTesting::RandomBytes;
using ToolkitTesting::S;
using ToolkitTesting::ScopedMount;
using ToolkitTesting::TreeDiff;
using ToolkitTesting::TreeState;
using ToolkitTesting::U8;

FXString Path(const Sandbox& box, const std::string& name) {
    return S(box.File(name).c_str());
}

// Runs a setup command and shows its output, errors included, if it fails. The assertion returns
// from this helper only, so the calling test goes on after a failed setup, with the failure
// recorded.
void Sh(const std::string& command) {
    std::string output;
    ASSERT_EQ(Shell(command + " 2>&1", &output), 0) << command << ": " << output;
}

// The inode number tells a rename or a hard link, which keep it, from a copy, which gets a new
// one.
std::string Inode(const std::string& path) {
    return OracleLines({"stat", "-c", "%i", path})[0];
}

// A tree of every kind the copies keep: files around the 4096-byte block and of 1 MiB, modes
// with the special bits, empty and read-only directories, links (relative, absolute, dangling,
// to a directory outside the tree), a FIFO and a character device.
void MakeTree(const Sandbox& box, const std::string& name) {
    // The contents are written first and the modes set afterwards, because "ro" takes no new
    // entries from an ordinary user once it is 0555. The directory "outside" is made beside the
    // tree, not in it, so it also turns up in listings of the whole sandbox. The target of
    // link_abs is an absolute path into this very tree, so a faithful copy of that link still
    // points into the source.
    const std::string root = box.File(name);
    uint32_t seed = 1;
    for (const size_t size : {0, 100, 4095, 4096, 4097, 8191, 8192, 12289}) {
        box.WriteFile(name + "/b" + std::to_string(size), RandomBytes(size, seed++));
    }
    box.WriteFile(name + "/mib", RandomBytes(1 << 20, seed++));
    box.WriteFile(name + "/sub/deeper/file", "deep");
    box.WriteFile(name + "/ro/inside", "in a read-only directory");
    box.WriteFile(name + "/private", "secret");
    box.WriteFile(name + "/tool", "#!/bin/sh\n");
    box.MakeDir(name + "/empty");
    box.WriteFile("outside/kept", "outside the tree");
    Sh("cd '" + root +
       "' && chmod 0600 private && chmod 04755 tool && chmod 02750 sub && "
       "ln -s b100 link_rel && ln -s '" +
       root +
       "/b4096' link_abs && ln -s nowhere/at/all "
       "dangling && ln -s '" +
       box.File("outside") +
       "' link_out && mkfifo -m 0640 fifo && "
       "mknod -m 0620 dev c 1 3 && chmod 0555 ro");
}

// cp -a keeps directory modes exactly; copyTree gives directories their owner's write bit.
std::string WithOwnerWriteOnDirectories(const std::string& state) {
    // Works on state lines of the form path|directory|mode|rest; lines of other kinds pass through
    // as they are. Each line is put back with a newline at its end.
    std::istringstream lines(state);
    const std::regex directory("^(.*)\\|directory\\|([0-7]+)\\|(.*)$");
    std::string adjusted;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, directory)) {
            char mode[16];
            // The mode is read and written as octal: 555 becomes 755, while 2750 has the owner's
            // write bit already and stays 2750.
            std::snprintf(mode, sizeof(mode), "%o",
                          static_cast<unsigned>(std::stoul(match[2], nullptr, 8) | 0200));
            line = match[1].str() + "|directory|" + mode + "|" + match[3].str();
        }
        adjusted += line + "\n";
    }
    return adjusted;
}

TEST(FileTreeTest, CopiesAgreeWithCpAndLeaveEverythingElseAlone) {
    Sandbox box;
    MakeTree(box, "src");
    // Taken before the copy, so that the last state check can show that the source and its
    // surroundings were left alone.
    const std::string before = TreeState(box.path());
    ASSERT_TRUE(FXFileOps::copyTree(Path(box, "src"), Path(box, "dst")));
    Sh("cp -a '" + box.File("src") + "' '" + box.File("ref") + "'");
    EXPECT_EQ(TreeDiff(box.File("src"), box.File("dst")), "");
    EXPECT_EQ(TreeDiff(box.File("ref"), box.File("dst")), "");
    // The tree has one directory where the two results differ: "ro" is 0555 in the cp reference
    // and 0755 in the copy.
    EXPECT_EQ(TreeState(box.File("dst")), WithOwnerWriteOnDirectories(TreeState(box.File("ref"))));
    // The two new trees are left out of this state; what remains must equal the state from before
    // they existed.
    EXPECT_EQ(TreeState(box.path(), "./dst:./ref"), before);
    // Single entries of each kind, to names of their own.
    for (const char* name : {"b4097", "link_out", "dangling", "fifo", "dev", "empty"}) {
        const std::string copy = std::string("single_") + name;
        ASSERT_TRUE(FXFileOps::copyTree(Path(box, std::string("src/") + name), Path(box, copy)))
            << name;
        // Compares type, mode and device numbers. Without -L, stat describes a link itself and not
        // what it points at, which is what must have been copied.
        EXPECT_EQ(OracleLines({"stat", "-c", "%F %a %t %T", box.File(copy)}),
                  OracleLines({"stat", "-c", "%F %a %t %T", box.File(std::string("ref/") + name)}))
            << name;
    }
    // The link's text is carried over unchanged, so the copy points at the same absolute path as
    // the original.
    EXPECT_EQ(OracleLines({"readlink", box.File("single_link_out")})[0], box.File("outside"));
}

TEST(FileTreeTest, CopiesReplaceLinksInTheTargetAndNeverWriteThroughThem) {
    Sandbox box;
    MakeTree(box, "src");
    box.WriteFile("outside/victim", "not to be touched");
    box.WriteFile("dst/keep", "only in the target");
    box.MakeDir("outside/sub");
    // Each link lies where the source has a real entry: b100 and mib are files there, sub and
    // empty are directories. A copy that followed them would create outside/absent, overwrite
    // outside/victim or fill directories outside the target.
    Sh("cd '" + box.File("dst") + "' && ln -s '" + box.File("outside/absent") +
       "' b100 && "
       "ln -s '" +
       box.File("outside/sub") + "' sub && ln -s '" + box.File("outside/victim") +
       "' mib && ln -s '" + box.File("outside") + "' empty");
    const std::string before = TreeState(box.path());
    const std::string outside = TreeState(box.File("outside"));
    // Without overwrite the first link met refuses the copy, and nothing it made stays.
    EXPECT_FALSE(FXFileOps::copyTree(Path(box, "src"), Path(box, "dst")));
    EXPECT_EQ(TreeState(box.path()), before);
    ASSERT_TRUE(FXFileOps::copyTree(Path(box, "src"), Path(box, "dst"), true));
    // With overwrite the trees are merged: "keep", which the source lacks, survives and is the one
    // difference allowed.
    EXPECT_EQ(TreeDiff(box.File("src"), box.File("dst")),
              "Only in " + box.File("dst") + ": keep\n");
    EXPECT_EQ(TreeState(box.File("outside")), outside);
    EXPECT_FALSE(FXFileOps::isSymbolicLink(Path(box, "dst/sub")));
    EXPECT_FALSE(FXFileOps::isSymbolicLink(Path(box, "dst/empty")));
    // No name with fxtmp in it may be left at the top of the target. grep -c prints 0 but exits
    // with 1 when nothing matches, hence the "|| true".
    EXPECT_EQ(
        OracleLines({"sh", "-c", "ls -A '" + box.File("dst") + "' | grep -c fxtmp || true"})[0],
        "0");
}

TEST(FileTreeTest, AFailedCopyLeavesTheTargetAsItWas) {
    Sandbox box;
    const auto small = ScopedMount::Tmpfs(box, "small", 1536);
    ASSERT_TRUE(small.mounted());
    // Two files of 1 MiB in separate directories, so that the copy can run out of space after part
    // of the tree is done.
    box.WriteFile("src/a/one", RandomBytes(1 << 20, 1));
    box.WriteFile("src/b/two", RandomBytes(1 << 20, 2));
    box.WriteFile("src/c", "new c");
    box.WriteFile("small/dst/a/one", "old one");
    box.WriteFile("small/dst/c", "old c");
    box.WriteFile("small/dst/d", "old d");
    // The source has a directory "b" where the target has a dangling link, so the target must get
    // back a link as well as files with old contents. "d" exists in the target alone.
    Sh("ln -s nowhere '" + box.File("small/dst/b") + "'");
    const std::string before = TreeState(box.File("small"));
    EXPECT_FALSE(FXFileOps::copyTree(Path(box, "src"), Path(box, "small/dst"), true));
    EXPECT_EQ(TreeState(box.File("small")), before);
    // The same failure with no target there before: the partly made "fresh" must be gone too.
    EXPECT_FALSE(FXFileOps::copyTree(Path(box, "src"), Path(box, "small/fresh")));
    EXPECT_EQ(TreeState(box.File("small")), before);
    // The space taken while copying is free again.
    box.WriteFile("small/dst/a/one", RandomBytes(1 << 20, 3));
}

TEST(FileTreeTest, SameFilesAndOwnTreesAreRefused) {
    Sandbox box;
    box.WriteFile("a/x", "x stays");
    box.WriteFile("a/sub/y", "y");
    box.WriteFile("d/x/x/z", "z");
    box.WriteFile("d/f", "f");
    // One state serves the whole test, since each call below must be refused without a change.
    const std::string before = TreeState(box.path());
    // The two paths differ as text but name the same file, so comparing strings would not catch
    // it. The move and link functions compare the nodes found by stat instead.
    const FXString dotted = Path(box, "a/./x");
    const FXString plain = Path(box, "a/x");
    EXPECT_FALSE(FXFileOps::copyTree(dotted, plain, true));
    EXPECT_FALSE(FXFileOps::moveTree(dotted, plain, true));
    EXPECT_FALSE(FXFileOps::hardLink(dotted, plain, true));
    EXPECT_FALSE(FXFileOps::softLink(dotted, plain, true));
    // The target lies inside the source, so a copy would keep meeting its own output.
    // "a/sub/../new" is the same case in disguise: it resolves to a/new, which is still in "a".
    EXPECT_FALSE(FXFileOps::copyTree(Path(box, "a"), Path(box, "a/sub/new")));
    EXPECT_FALSE(FXFileOps::moveTree(Path(box, "a"), Path(box, "a/sub/new")));
    EXPECT_FALSE(FXFileOps::copyTree(Path(box, "a"), Path(box, "a/sub/../new")));
    // Into the directory that holds the source: "d/x/x" would be merged into "d/x" itself.
    EXPECT_FALSE(FXFileOps::copyTree(Path(box, "d/x"), Path(box, "d"), true));
    // Over a directory that holds the source or the link's file.
    EXPECT_FALSE(FXFileOps::moveTree(Path(box, "d/x"), Path(box, "d"), true));
    // Replacing "d" by a link to d/f would remove the very file the link is for. This is refused
    // even with overwrite.
    EXPECT_FALSE(FXFileOps::softLink(Path(box, "d/f"), Path(box, "d"), true));
    EXPECT_FALSE(FXFileOps::hardLink(Path(box, "d/f"), Path(box, "d"), true));
    EXPECT_FALSE(FXFileOps::copyTree(plain, plain, true));
    EXPECT_FALSE(FXFileOps::moveTree(plain, plain, true));
    EXPECT_EQ(TreeState(box.path()), before);
}

TEST(FileTreeTest, ALoopThroughABindMountIsCopiedEmpty) {
    Sandbox box;
    box.WriteFile("src/file", "f");
    box.MakeDir("src/sub");
    // The mount makes src appear again below itself, as src/sub/loop.
    const auto loop = ScopedMount::Bind(box, box.File("src"), "src/sub/loop");
    ASSERT_TRUE(loop.mounted());
    ASSERT_TRUE(FXFileOps::copyTree(Path(box, "src"), Path(box, "dst")));
    // The loop is left out on both sides, because the source shows its own contents there and the
    // copy does not. The next two checks cover it: a directory must be there, and it must be
    // empty.
    EXPECT_EQ(TreeState(box.File("dst"), "./sub/loop"), TreeState(box.File("src"), "./sub/loop"));
    EXPECT_TRUE(FXFileOps::isDirectoryPath(Path(box, "dst/sub/loop")));
    EXPECT_EQ(OracleLines({"ls", "-A", box.File("dst/sub/loop")}), std::vector<std::string>{});
}

TEST(FileTreeTest, MovesWithinAFileSystemRename) {
    Sandbox box;
    MakeTree(box, "src");
    // Inode and state are read now, as the source path is gone after the move.
    const std::string inode = Inode(box.File("src"));
    const std::string state = TreeState(box.File("src"));
    ASSERT_TRUE(FXFileOps::moveTree(Path(box, "src"), Path(box, "moved")));
    EXPECT_FALSE(FXFileOps::pathExists(Path(box, "src")));
    // The same inode shows that the tree was renamed and not copied.
    EXPECT_EQ(Inode(box.File("moved")), inode);
    EXPECT_EQ(TreeState(box.File("moved")), state);

    // Over a file, directly; over a directory that is not empty and over a file, replacing it.
    box.WriteFile("f1", "one");
    box.WriteFile("f2", "two");
    const std::string f1 = Inode(box.File("f1"));
    // Without overwrite an existing target refuses the move, and f2 keeps its contents.
    EXPECT_FALSE(FXFileOps::moveTree(Path(box, "f1"), Path(box, "f2")));
    EXPECT_EQ(box.ReadFile("f2"), "two");
    // A file over a file needs one rename, which replaces the target in a single step.
    ASSERT_TRUE(FXFileOps::moveTree(Path(box, "f1"), Path(box, "f2"), true));
    EXPECT_EQ(Inode(box.File("f2")), f1);
    EXPECT_EQ(box.ReadFile("f2"), "one");
    box.WriteFile("full/old", "old");
    // One rename cannot replace a directory that is not empty. The old one is renamed aside, the
    // source takes its name, and the old one is then removed. The equal state shows that full/old
    // is gone, so a move replaces and does not merge.
    ASSERT_TRUE(FXFileOps::moveTree(Path(box, "moved"), Path(box, "full"), true));
    EXPECT_EQ(TreeState(box.File("full")), state);
    // A directory over a file takes the same detour, as a plain rename fails with ENOTDIR.
    ASSERT_TRUE(FXFileOps::moveTree(Path(box, "full"), Path(box, "f2"), true));
    EXPECT_EQ(TreeState(box.File("f2")), state);
    // The sandbox holds the last target and the "outside" made with the tree; nothing set aside on
    // the way has been left behind.
    EXPECT_EQ(OracleLines({"ls", "-A", box.path()}), (std::vector<std::string>{"f2", "outside"}));
}

TEST(FileTreeTest, MovesOntoAnotherFileSystemCopyWholeThenRemoveTheSource) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    Sandbox box;
    const auto disk = ScopedMount::Ext2(box, "disk", 8192);
    ASSERT_TRUE(disk.mounted());
    MakeTree(box, "src");
    // The move deletes its source, so a reference copy is needed to compare the result with.
    Sh("cp -a '" + box.File("src") + "' '" + box.File("ref") + "'");
    box.WriteFile("disk/moved/old", "the old target");
    // The rename fails with EXDEV, so the tree is copied to a free name on the disk, swapped with
    // the old target and synced before the source is removed.
    ASSERT_TRUE(FXFileOps::moveTree(Path(box, "src"), Path(box, "disk/moved"), true));
    EXPECT_FALSE(FXFileOps::pathExists(Path(box, "src")));
    // An empty difference also shows that moved/old did not survive the swap.
    EXPECT_EQ(TreeDiff(box.File("ref"), box.File("disk/moved")), "");
    // A move keeps directory modes as they were.
    EXPECT_EQ(TreeState(box.File("disk/moved")), TreeState(box.File("ref")));
    // lost+found comes with a new ext2 file system. Beside it only the moved tree may remain, with
    // no temporary copy or old target.
    EXPECT_EQ(OracleLines({"ls", "-A", box.File("disk")}),
              (std::vector<std::string>{"lost+found", "moved"}));
    // A file across, over a file.
    box.WriteFile("single", "single file");
    // The same path for a single file, here over a file that arrived with the tree.
    ASSERT_TRUE(FXFileOps::moveTree(Path(box, "single"), Path(box, "disk/moved/b100"), true));
    EXPECT_EQ(box.ReadFile("disk/moved/b100"), "single file");
    EXPECT_FALSE(FXFileOps::pathExists(Path(box, "single")));
}

TEST(FileTreeTest, AMoveOntoAFullFileSystemChangesNothing) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    Sandbox box;
    const auto disk = ScopedMount::Ext2(box, "disk", 2048);
    ASSERT_TRUE(disk.mounted());
    // The source comes to 3 MiB in three files, so the copy can fail with some of them already
    // written.
    for (int i = 0; i < 3; ++i) {
        box.WriteFile("src/part" + std::to_string(i), RandomBytes(1 << 20, 10 + i));
    }
    box.WriteFile("disk/target/old", RandomBytes(100000, 20));
    // Both sides get a reference copy, because a failed move must leave the source as well as the
    // target intact.
    Sh("cp -a '" + box.File("src") + "' '" + box.File("src_copy") + "' && cp -a '" +
       box.File("disk/target") + "' '" + box.File("target_copy") + "'");
    const std::string diskBefore = TreeState(box.File("disk"));
    // The copy goes to a free name beside the target and fails there. The swap is not reached, so
    // the old target has not been touched, and the source would be removed only after the swap.
    EXPECT_FALSE(FXFileOps::moveTree(Path(box, "src"), Path(box, "disk/target"), true));
    EXPECT_EQ(TreeDiff(box.File("src_copy"), box.File("src")), "");
    EXPECT_EQ(TreeDiff(box.File("target_copy"), box.File("disk/target")), "");
    EXPECT_EQ(TreeState(box.File("disk")), diskBefore);
    // Again without an existing target: no part of "other" may stay on the disk.
    EXPECT_FALSE(FXFileOps::moveTree(Path(box, "src"), Path(box, "disk/other")));
    EXPECT_EQ(TreeState(box.File("disk")), diskBefore);
    EXPECT_EQ(TreeDiff(box.File("src_copy"), box.File("src")), "");
}

TEST(FileTreeTest, LinksReplaceWhatIsThereOnlyOnceTheyAreMade) {
    Sandbox box;
    box.WriteFile("existing", "the file");
    box.WriteFile("other", "another file");
    box.WriteFile("dir/inner", "inner");
    const FXString existing = Path(box, "existing");
    ASSERT_TRUE(FXFileOps::hardLink(existing, Path(box, "hard")));
    // A hard link is a second name for one file, so both names must report the same inode.
    EXPECT_EQ(Inode(box.File("hard")), Inode(box.File("existing")));
    EXPECT_FALSE(FXFileOps::hardLink(existing, Path(box, "other")));
    EXPECT_EQ(box.ReadFile("other"), "another file");
    // With overwrite the link is made under a free name first and then renamed over "other".
    ASSERT_TRUE(FXFileOps::hardLink(existing, Path(box, "other"), true));
    EXPECT_EQ(Inode(box.File("other")), Inode(box.File("existing")));
    // The target of the next links is itself a link to nothing. It has to count as existing: if it
    // were taken for a free name, making the link there would fail with EEXIST.
    Sh("ln -s nowhere '" + box.File("dangling") + "'");
    // The existing path is taken as it is given, from the working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The relative path is looked up from the test's own working directory, which is expected to
    // hold no "existing", so the call fails and the dangling link stays.
    EXPECT_FALSE(FXFileOps::softLink(S("existing"), Path(box, "dangling"), true));
    ASSERT_EQ(chdir(box.path().c_str()), 0);
    const bool linked = FXFileOps::softLink(S("existing"), S("dangling"), true);
    // The working directory is restored before the result is asserted. A failed assertion leaves
    // the test at once and would otherwise strand later tests in the sandbox.
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(linked);
    // The link stores the path exactly as given. It resolves because the link lies in the same
    // directory as the file.
    EXPECT_EQ(U8(FXFileOps::linkTarget(Path(box, "dangling"))), "existing");
    EXPECT_EQ(box.ReadFile("dangling"), "the file");
    // With overwrite even a directory with contents gives way to the link; dir/inner goes with it.
    ASSERT_TRUE(FXFileOps::softLink(existing, Path(box, "dir"), true));
    EXPECT_EQ(U8(FXFileOps::linkTarget(Path(box, "dir"))), box.File("existing"));
    // The existing path must be there: softLink does not make dangling links.
    EXPECT_FALSE(FXFileOps::softLink(Path(box, "missing"), Path(box, "new")));
    EXPECT_FALSE(FXFileOps::softLink(existing, existing, true));
    EXPECT_FALSE(FXFileOps::pathExists(Path(box, "new")));
    EXPECT_EQ(OracleLines({"sh", "-c", "ls -A '" + box.path() + "' | grep -c fxtmp || true"})[0],
              "0");

    // A hard link that cannot be made (to another file system) leaves the old file there.
    const auto other = ScopedMount::Tmpfs(box, "other_fs", 256);
    ASSERT_TRUE(other.mounted());
    box.WriteFile("other_fs/old", "stays");
    // The link fails under its free name on the other file system, before the old file is touched.
    EXPECT_FALSE(FXFileOps::hardLink(existing, Path(box, "other_fs/old"), true));
    EXPECT_EQ(box.ReadFile("other_fs/old"), "stays");
    EXPECT_EQ(OracleLines({"ls", "-A", box.File("other_fs")}), (std::vector<std::string>{"old"}));
}

TEST(FileTreeTest, RemovalsStayInTheirTree) {
    Sandbox box;
    MakeTree(box, "tree");
    box.WriteFile("outside/sub/x", "x");
    // Two ways out of the tree: a link deep inside it, met while removing, and a link given as the
    // path to remove.
    Sh("ln -s '" + box.File("outside") + "' '" + box.File("tree/sub/deeper/out") + "' && ln -s '" +
       box.File("outside") + "' '" + box.File("to_outside") + "'");
    const std::string outside = TreeState(box.File("outside"));
    // With a slash at the end, path lookup would normally follow the link to its directory. Here
    // the link itself must go and the directory stay.
    ASSERT_TRUE(FXFileOps::removeTree(Path(box, "to_outside/")));
    EXPECT_FALSE(FXFileOps::isSymbolicLink(Path(box, "to_outside")));
    ASSERT_TRUE(FXFileOps::removeTree(Path(box, "tree")));
    EXPECT_FALSE(FXFileOps::pathExists(Path(box, "tree")));
    EXPECT_EQ(TreeState(box.File("outside")), outside);
    EXPECT_FALSE(FXFileOps::removeTree(Path(box, "missing")));
    // Paths that end in "." or ".." are refused, although both of these lead to the existing
    // "outside". An empty path and a missing one fail as well.
    EXPECT_FALSE(FXFileOps::removeTree(Path(box, "outside/.")));
    EXPECT_FALSE(FXFileOps::removeTree(Path(box, "outside/sub/..")));
    EXPECT_FALSE(FXFileOps::removeTree(FXString()));
    EXPECT_EQ(TreeState(box.File("outside")), outside);
}

TEST(FileTreeTest, JoinedFilesAreWrittenBesideTheTarget) {
    Sandbox box;
    box.WriteFile("first", RandomBytes(5000, 1));
    box.WriteFile("second", RandomBytes(4096, 2));
    box.WriteFile("outside", "outside");
    // The expected result comes from cat: 5000 + 4096 = 9096 bytes.
    const std::string joined =
        ToolkitTesting::RunOracle({"cat", box.File("first"), box.File("second")}, "");
    const FXString first = Path(box, "first");
    const FXString second = Path(box, "second");
    ASSERT_TRUE(FXFileOps::joinFiles(first, second, Path(box, "joined")));
    EXPECT_EQ(box.ReadFile("joined"), joined);
    // The target exists by now and overwrite is off by default, so the second join is refused.
    EXPECT_FALSE(FXFileOps::joinFiles(first, second, Path(box, "joined")));
    // A failed join (a source missing) leaves the old target.
    EXPECT_FALSE(FXFileOps::joinFiles(first, Path(box, "missing"), Path(box, "joined"), true));
    EXPECT_EQ(box.ReadFile("joined"), joined);
    // A link at the target is replaced, not written through.
    Sh("ln -s outside '" + box.File("link") + "'");
    ASSERT_TRUE(FXFileOps::joinFiles(first, second, Path(box, "link"), true));
    EXPECT_FALSE(FXFileOps::isSymbolicLink(Path(box, "link")));
    EXPECT_EQ(box.ReadFile("link"), joined);
    EXPECT_EQ(box.ReadFile("outside"), "outside");
    // A replaced file keeps its mode; a target among the sources is read before it goes.
    ASSERT_TRUE(FXFileOps::changeMode(Path(box, "joined"), 0640));
    // "./joined" gets past the check that compares the paths as text, so the target really is the
    // first source. The old 9096 bytes are read while the new file grows beside them, which gives
    // 13192 bytes with the second source.
    ASSERT_TRUE(FXFileOps::joinFiles(Path(box, "joined"), second, Path(box, "./joined"), true));
    EXPECT_EQ(box.ReadFile("joined"), joined + box.ReadFile("second"));
    // The new file takes its mode from the one it replaces, not from the mode it was created with.
    EXPECT_EQ(OracleLines({"stat", "-c", "%a", box.File("joined")})[0], "640");
    // The same text for source and target is refused, even with overwrite.
    EXPECT_FALSE(FXFileOps::joinFiles(first, second, first, true));
    box.MakeDir("dir");
    // A directory is not replaced by a joined file, whatever overwrite says.
    EXPECT_FALSE(FXFileOps::joinFiles(first, second, Path(box, "dir"), true));
    // The full listing shows that the failed joins left no partly written file.
    EXPECT_EQ(OracleLines({"ls", "-A", box.path()}),
              (std::vector<std::string>{"dir", "first", "joined", "link", "outside", "second"}));
}

TEST(FileTreeTest, MadeFilesDirectoriesAndLinks) {
    Sandbox box;
    box.WriteFile("outside", "outside");
    ASSERT_TRUE(FXFileOps::makeFile(Path(box, "made"), 0640));
    // Size and mode of the new file. The modes used in this test hold no bits that the common
    // umask of 022 would clear.
    EXPECT_EQ(OracleLines({"stat", "-c", "%s %a", box.File("made")})[0], "0 640");
    box.WriteFile("made", "content");
    // An existing file is emptied rather than refused.
    ASSERT_TRUE(FXFileOps::makeFile(Path(box, "made"), 0600));
    EXPECT_EQ(box.ReadFile("made"), "");
    Sh("ln -s outside '" + box.File("link") + "'");
    // O_NOFOLLOW makes the open fail on a link, so the file behind it is not emptied.
    EXPECT_FALSE(FXFileOps::makeFile(Path(box, "link"), 0600));
    EXPECT_EQ(box.ReadFile("outside"), "outside");
    ASSERT_TRUE(FXFileOps::makeDirectory(Path(box, "dir"), 0750));
    EXPECT_EQ(OracleLines({"stat", "-c", "%F %a", box.File("dir")})[0], "directory 750");
    EXPECT_FALSE(FXFileOps::makeDirectory(Path(box, "dir"), 0750));
    EXPECT_EQ(U8(FXFileOps::linkTarget(Path(box, "link"))), "outside");
    // For something that is not a link the result is an empty string.
    EXPECT_TRUE(FXFileOps::linkTarget(Path(box, "made")).empty());
}

TEST(FileTreeTest, ListingsHoldTheMatchingNames) {
    Sandbox box;
    // 300 matches exceed the first room of 256 names, so the array has to grow once and keep the
    // names it already holds.
    for (int i = 0; i < 300; ++i) {
        box.WriteFile("dir/f" + std::to_string(i) + ".txt", "");
    }
    box.WriteFile("dir/.hidden.txt", "");
    box.WriteFile("dir/other.dat", "");
    FXString* list = nullptr;
    // With these flags "*.txt" must not return .hidden.txt; the find command below leaves out
    // names with a leading dot to match.
    const int32_t count = FXFileOps::listDirectory(list, Path(box, "dir"), S("*.txt"), 0x1 | 0x4);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        names.push_back(U8(list[i]));
    }
    delete[] list;
    // Directory order is unspecified, so both lists are sorted. LC_ALL=C makes sort compare bytes,
    // as std::string does.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected =
        OracleLines({"sh", "-c",
                     "find \"$1\" -mindepth 1 -maxdepth 1 -name '*.txt' ! -name '.*' -printf "
                     "'%f\\n' | LC_ALL=C sort",
                     "sh", box.File("dir")});
    EXPECT_EQ(names, expected);
    EXPECT_EQ(count, 300);

    const int32_t all = FXFileOps::listDirectory(list, Path(box, "dir"), S("*"), 0);
    names.clear();
    for (int32_t i = 0; i < all; ++i) {
        names.push_back(U8(list[i]));
    }
    delete[] list;
    // The 300 files, .hidden.txt, other.dat, "." and ".." make 304: with flags of 0 the star also
    // matches a leading dot.
    EXPECT_EQ(all, 304);
    EXPECT_NE(std::find(names.begin(), names.end(), "."), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), ".."), names.end());

    EXPECT_EQ(FXFileOps::listDirectory(list, FXString(), S("*"), 0), 1);
    EXPECT_EQ(U8(list[0]), "/");
    delete[] list;
    EXPECT_EQ(FXFileOps::listDirectory(list, Path(box, "missing"), S("*"), 0), 0);
    // The pointer still held the array freed above, so this shows that a failed listing resets it
    // to null.
    EXPECT_EQ(list, nullptr);
}

TEST(FileTreeTest, UniqueNamesSkipEverythingThatIsThere) {
    Sandbox box;
    // A free path comes back unchanged.
    EXPECT_EQ(U8(FXFileOps::uniqueName(Path(box, "a.txt"))), box.File("a.txt"));
    box.WriteFile("a.txt", "");
    EXPECT_EQ(U8(FXFileOps::uniqueName(Path(box, "a.txt"))), box.File("a0.txt"));
    // The link points at nothing, yet its name is taken: the check looks at the link itself, so
    // the next number is used.
    Sh("ln -s nowhere '" + box.File("a0.txt") + "'");
    EXPECT_EQ(U8(FXFileOps::uniqueName(Path(box, "a.txt"))), box.File("a1.txt"));
    box.WriteFile(".profile", "");
    // The leading dot does not start an extension, so the number goes at the end.
    EXPECT_EQ(U8(FXFileOps::uniqueName(Path(box, ".profile"))), box.File(".profile0"));
    box.WriteFile("n", "");
    // Takes n0 to n999, the whole range of numbers tried, so no name is left to return.
    Sh("cd '" + box.path() + "' && for i in $(seq 0 999); do : > n$i; done");
    EXPECT_TRUE(FXFileOps::uniqueName(Path(box, "n")).empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
