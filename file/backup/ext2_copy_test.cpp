// Entry copies with ext2 volumes: onto a kernel-mounted ext2 loop image (in a child process with
// a mount namespace of its own; skipped where mounting is not permitted), and out of an ext2
// image through the ext2 driver, whose own backup objects feed the generic restore. Checked with
// diff -r, stat, debugfs rdump and e2fsck -fn.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "common/testing/waiters.h"
#include "file/backup/entry_copy.h"
#include "file/backup/testing/memory_streams.h"
#include "file/driver_hold.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ShellChecked;

// Returns what diff prints, empty when the trees match. The exit status is ignored, since grep -v
// ends with 1 when it has no line to pass on. diff cannot compare two FIFOs or two device nodes
// and prints a line for such a pair even when they are alike, so those lines are dropped; a FIFO
// facing a regular file still shows.
std::string TreeDiff(const std::string& a, const std::string& b) {
    std::string out;
    TestSupport::Shell("diff -r --no-dereference '" + a + "' '" + b +
                           "' 2>&1 | grep -v -e 'is a fifo while file .* is a fifo' -e "
                           "'special file while file .* special file'",
                       &out);
    return out;
}

// Gives one line per entry, with paths relative to the root and a fixed sort order, so that the
// tables of two trees compare as plain strings. Only regular files show a modification time: a
// directory's changes as entries are made in it. The -L tests are needed because -f follows links
// and would take a link to a file for the file.
std::string StatTable(const std::string& root) {
    return ShellChecked(
        "cd '" + root +
        "' && find . -mindepth 1 ! -name lost+found ! -path './lost+found/*' | LC_ALL=C sort | "
        "while read -r f; do if [ -f \"$f\" ] && [ ! -L \"$f\" ]; then stat -c '%n %F %a %u %g %Y' "
        "\"$f\"; elif [ -L \"$f\" ]; then echo \"$f -> $(readlink \"$f\")\"; else stat -c '%n %F "
        "%a %u %g %t %T' \"$f\"; fi; done");
}

// Making the device node and changing the owner need root. With 1024-byte blocks and 256 block
// numbers per indirect block, large takes 1465 blocks, past the 12 + 256 = 268 that direct and
// single indirect blocks reach. sparse is a 2 MiB hole with 4 bytes behind it, 2097156 bytes long.
// touch comes last so that no later write changes the times it sets.
void MakeTree(const std::string& at) {
    ShellChecked("mkdir -p '" + at + "/sub/deeper' && cd '" + at +
                 "' && printf 'hello' > small && : > empty && head -c 1500000 /dev/urandom > large "
                 "&& truncate -s 2M sparse && printf tail >> sparse && printf inner > sub/inner && "
                 "ln -s sub/inner link && mkfifo fifo && mknod chr c 1 7 && chown 1234:4321 small "
                 "&& chmod 0640 sub/inner && touch -d '2004-05-06 07:08:09' small sub/inner large");
}

TEST(Ext2Copy, OntoAKernelMountedExt2Image) {
#ifdef CORVALEN_TESTING_TSAN
    // The copy runs threads in a child forked from the threaded test process, which
    // ThreadSanitizer does not support; the other builds run it.
    GTEST_SKIP()
        << "threads after a fork of a threaded process are not supported under ThreadSanitizer";
#endif
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("e2fsck");
    Ext2Testing::Ext2Image image("mkfs.ext2", "-q -b 1024", 16 << 20);
    TestSupport::Sandbox& box = image.box();
    MakeTree(box.File("src"));
    box.MakeDir("mnt");
    const std::string mnt = box.File("mnt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only this child sees the mount; it goes with the child's namespace.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            // 77 tells the parent to skip the test. _exit ends the child without running
            // destructors for its copies of the parent's objects, such as image.
            _exit(77);
        }
        if (std::system(("mount -t ext2 -o loop '" + image.path() + "' '" + mnt + "' 2>/dev/null")
                            .c_str()) != 0) {
            _exit(77);
        }
        int status = 0;
        {
            // Both directory objects are gone at the end of this block, before the umount, which
            // fails on a mount still in use.
            posix_dir from(box.File("src"));
            posix_dir to(mnt);
            bool pending = false;
            status = copy_directory(&from, &to, pending, nullptr) ? 1 : 0;
        }
        if (status == 0) {
            // mkfs.ext2 makes lost+found, which the source lacks and diff would report.
            std::system(("rmdir '" + mnt + "/lost+found'").c_str());
            TestSupport::WriteFile(box.File("diff.txt"), TreeDiff(box.File("src"), mnt));
            TestSupport::WriteFile(box.File("stat-copy.txt"), StatTable(mnt));
        }
        // Unmounting writes out what the kernel still caches, so that e2fsck in the parent sees
        // the finished image.
        std::system(("umount '" + mnt + "'").c_str());
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "mounting a loop image in a mount namespace is not permitted here";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the copy failed";
    EXPECT_EQ(box.ReadFile("diff.txt"), "");
    EXPECT_EQ(box.ReadFile("stat-copy.txt"), StatTable(box.File("src")));
    std::string fsck;
    EXPECT_EQ(image.Fsck(&fsck), 0) << fsck;
}

TEST(Ext2Copy, OutOfExt2ThroughTheDriversOwnBackup) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("debugfs");
    Ext2Testing::Ext2Image image;
    TestSupport::Sandbox& box = image.box();
    MakeTree(box.File("tree"));
    image.Format("mkfs.ext2", "-q -b 1024", 16 << 20, true);
    box.MakeDir("rdump");
    (void)image.Debugfs("rdump / '" + box.File("rdump") + "'");
    box.MakeDir("out");
    {
        std::unique_ptr<Fdisk::ImageFileDisk> device = image.OpenDevice();
        ASSERT_NE(device, nullptr);
        FileSystemDriver* opened =
            roziri_ext2::ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
        ASSERT_NE(opened, nullptr);
        // The locals go in reverse order: root first, then the hold on the driver, then the device
        // underneath.
        DriverHold hold(*opened);
        std::unique_ptr<rio_dir> root(opened->OpenRoot());
        posix_dir out(box.File("out"));
        bool pending = false;
        BackupTesting::RecordingProgress progress;
        const Common::Error error = copy_directory(root.get(), &out, pending, &progress);
        EXPECT_EQ(error.GetCode(), 0u) << std::hex << error.GetCode();
    }
    ShellChecked("rm -rf '" + box.File("out") + "/lost+found' '" + box.File("rdump") +
                 "/lost+found'");
    EXPECT_EQ(TreeDiff(box.File("tree"), box.File("out")), "");
    EXPECT_EQ(StatTable(box.File("out")), StatTable(box.File("tree")));
    // debugfs leaves devices and FIFOs out of its dump.
    ShellChecked("rm '" + box.File("out") + "/fifo' '" + box.File("out") + "/chr'");
    EXPECT_EQ(TreeDiff(box.File("rdump"), box.File("out")), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
