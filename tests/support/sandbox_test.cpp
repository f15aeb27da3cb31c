/*
 * Checks the sandbox helpers against the real file system, using shell tools and direct system
 * calls as independent witnesses. Most removal checks save the path, let the sandbox end, and then
 * look for the path with Exists(). The process test forks to show that ownership follows the
 * process id, and the last test nests ScopedRoot objects to check what each one restores.
 */
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/shell.h"

namespace TestSupport {
namespace {
namespace CORVALEN_UNIT {

// lstat does not follow links, so even a dangling link left behind counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(Sandbox, WritesReadsAndMakesBelowItself) {
    Sandbox box;
    ASSERT_TRUE(box.path().front() == '/' && box.path().back() != '/') << box.path();
    EXPECT_EQ(box.File("a/b"), box.path() + "/a/b");

    // The explicit length of 7 keeps the embedded null and what follows it; a plain literal would
    // end at "one".
    box.WriteFile("deep/er/file.bin", std::string("one\0two", 7));
    EXPECT_EQ(box.ReadFile("deep/er/file.bin"), std::string("one\0two", 7));
    EXPECT_EQ(ReadFile(box.File("deep/er/file.bin")), std::string("one\0two", 7));
    EXPECT_TRUE(box.IsDir("deep/er"));
    EXPECT_FALSE(box.IsDir("deep/er/file.bin"));
    EXPECT_EQ(box.ReadFile("missing"), "");

    box.MakeDir("x/y/z");
    EXPECT_TRUE(box.IsDir("x/y/z"));

    const std::string image = box.MakeImage("disks/sda.img", 3 * 512);
    EXPECT_EQ(image, box.File("disks/sda.img"));
    std::string stats;
    // cmp compares all 1536 bytes (3 * 512) with zeros and prints nothing when they match, so the
    // output holds just the size from stat.
    ASSERT_EQ(Shell("stat -c %s '" + image + "' && cmp -n 1536 '" + image + "' /dev/zero", &stats),
              0);
    EXPECT_EQ(stats, "1536\n");

    box.WriteScript("bin/helper", "echo \"$0 $1\"");
    std::string output;
    EXPECT_EQ(Shell("'" + box.File("bin/helper") + "' arg", &output), 0);
    // For a script started by path, $0 is that path, which shows that the file itself was
    // executed.
    EXPECT_EQ(output, box.File("bin/helper") + " arg\n");
}

TEST(Sandbox, EachIsFreshAndBelowTheTemporaryFolder) {
    Sandbox one;
    Sandbox two;
    EXPECT_NE(one.path(), two.path());
    std::string listing;
    ASSERT_EQ(Shell("ls -A '" + one.path() + "'", &listing), 0);
    EXPECT_EQ(listing, "");
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    EXPECT_EQ(one.path().rfind(base + "/", 0), 0u) << one.path();
}

// The sandbox goes with everything in it, folders a test locked included, but what a link in
// it points at stays.
TEST(Sandbox, RemovalTakesLockedFoldersAndLeavesLinkTargets) {
    Sandbox outside;
    outside.WriteFile("keep/precious", "data");
    std::string path;
    {
        Sandbox box;
        path = box.path();
        box.WriteFile("locked/inner/file", "x");
        box.WriteFile("unreadable/file", "y");
        // The link leads to a folder in the other sandbox, so a removal that followed links would
        // delete "precious" there.
        ASSERT_EQ(::symlink(outside.File("keep").c_str(), box.File("link").c_str()), 0);
        ASSERT_EQ(::chmod(box.File("locked/inner").c_str(), 0500), 0);
        ASSERT_EQ(::chmod(box.File("locked").c_str(), 0500), 0);
        // Mode 0 forbids even listing, while 0500 above forbids deleting entries. For an ordinary
        // user, removal has to overcome both.
        ASSERT_EQ(::chmod(box.File("unreadable").c_str(), 0), 0);
    }
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(outside.ReadFile("keep/precious"), "data");
}

// A forked child that destroys a sandbox of its parent (an exit running destructors) leaves it.
TEST(Sandbox, OnlyTheProcessThatMadeItRemovesIt) {
    // Allocated on the heap so that parent and child can each run the destructor at a chosen
    // point.
    auto* box = new Sandbox;
    box->WriteFile("file", "parent's");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child runs the destructor itself because _exit skips destructors and exit handlers,
        // which keeps the rest of the inherited test state from being torn down here.
        delete box;
        ::_exit(0);
    }
    int status = 0;
    // Waiting first ensures that the child's destructor has finished before the file is checked.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(box->ReadFile("file"), "parent's");
    const std::string path = box->path();
    delete box;
    EXPECT_FALSE(Exists(path));
}

// A child process takes over its parent's sandbox by path.
TEST(Sandbox, TakenOverDirectoryIsRemovedByItsNewOwner) {
    const std::string made = Sandbox().path();  // made and removed again: the name is free
    ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
    {
        // The added slash checks that the constructor trims it, since path() must equal the name
        // without it.
        Sandbox taken(made + "/");
        EXPECT_EQ(taken.path(), made);
        taken.WriteFile("f", "x");
    }
    EXPECT_FALSE(Exists(made));
}

TEST(ScopedRoot, SetsTheRootAndRestoresThePreviousOne) {
    // The variable must be set on entry, because a std::string cannot be built from a null
    // pointer.
    const std::string before = std::getenv("CORVALEN_ROOT");
    {
        ScopedRoot outer("/first");
        EXPECT_STREQ(std::getenv("CORVALEN_ROOT"), "/first");
        {
            ScopedRoot inner("/second");
            EXPECT_STREQ(std::getenv("CORVALEN_ROOT"), "/second");
        }
        EXPECT_STREQ(std::getenv("CORVALEN_ROOT"), "/first");
        // A root that was unset is unset again afterwards.
        ::unsetenv("CORVALEN_ROOT");
        {
            ScopedRoot inner("/third");
            EXPECT_STREQ(std::getenv("CORVALEN_ROOT"), "/third");
        }
        EXPECT_EQ(std::getenv("CORVALEN_ROOT"), nullptr);
    }
    // The outer object restores the value it saved at construction, even though the variable was
    // unset in the meantime.
    EXPECT_STREQ(std::getenv("CORVALEN_ROOT"), before.c_str());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace TestSupport
