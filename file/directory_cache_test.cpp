// Path resolution through the path cache, and the directory objects kept by the directory cache.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/file/file_object.h"
#include "file/driver_objects.h"
#include "file/file_system_driver.h"
#include "file/testing/mounted_test_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using FileTesting::MountedTestVolume;
using TestSupport::U16;
using DirectoryObject = FileSystemDriver::DirectoryObject;

// Each test runs with the driver's lock held, as ResolvePath takes none itself. Directory
// references made through the mount lock again for their own operations, so the lock has to admit
// the same thread twice. The lock is declared last and thus released before the volume goes away.
class DirectoryCacheTest : public ::testing::Test {
protected:
    void MakeDirs(std::initializer_list<const char*> paths) {
        // Parents must come before their children in the list, as each call makes one level. A
        // failed ASSERT leaves only this helper, not the test that called it.
        auto root = mount.Root();
        for (const char* path : paths) {
            root->make_dir(U16(path).c_str(), 0755);
            ASSERT_TRUE(root->ok()) << path;
        }
    }
    DirectoryObject& Resolve(const std::string& path) {
        return mount.driver().ResolvePath(U16(path));
    }
    // What LookupDirectory was asked since the last call, joined with ",".
    std::string Lookups() {
        std::string joined;
        for (const UString& name : mount.volume().lookups) {
            joined += (joined.empty() ? "" : ",") + TestSupport::U8(name);
        }
        // Reading empties the record, so a bare call to Lookups() discards whatever the setup
        // caused.
        mount.volume().lookups.clear();
        return joined;
    }

    TestSupport::Sandbox box;
    MountedTestVolume mount{box};
    Common::MutexLock lock{mount.driver().operation_lock()};
};

TEST_F(DirectoryCacheTest, TheRootNeedsNoLookup) {
    DirectoryObject& root = Resolve("/");
    EXPECT_EQ(root.id(), 0u);
    EXPECT_EQ(Lookups(), "");
    // The same address shows that the second resolution reused the cached object.
    EXPECT_EQ(&Resolve("/"), &root);
}

TEST_F(DirectoryCacheTest, AResolvedPrefixIsNotLookedUpAgain) {
    MakeDirs({"a", "a/b", "a/b/c"});
    // Making the directories resolved their parents and may have filled the path cache, so both
    // the cache and the recorded lookups are emptied before counting.
    mount.driver().ClearPathCache();
    Lookups();
    DirectoryObject& b = Resolve("/a/b");
    EXPECT_EQ(Lookups(), "a,b");
    DirectoryObject& c = Resolve("/a/b/c");
    EXPECT_EQ(Lookups(), "c");
    EXPECT_NE(&b, &c);
    EXPECT_EQ(&Resolve("/a/b/c"), &c);
    EXPECT_EQ(Lookups(), "");
    // The three entries are "a", "a/b" and "a/b/c"; the root is reached by its id 0 and takes no
    // entry.
    EXPECT_EQ(mount.driver().PathCacheSize(), 3u);
}

TEST_F(DirectoryCacheTest, ThePathCacheStartsOverPastTwoHundredFiftySixEntries) {
    auto root = mount.Root();
    for (int i = 0; i < 257; ++i) {
        root->make_dir(U16("d" + std::to_string(i)).c_str(), 0755);
    }
    mount.driver().ClearPathCache();
    for (int i = 0; i < 256; ++i) {
        (void)Resolve("/d" + std::to_string(i));
    }
    // 256 entries are still within the limit, as the check is "greater than". The next path makes
    // 257 and empties the whole cache, its own entry included.
    EXPECT_EQ(mount.driver().PathCacheSize(), 256u);
    (void)Resolve("/d256");
    EXPECT_EQ(mount.driver().PathCacheSize(), 0u);
}

TEST_F(DirectoryCacheTest, TheTrimKeepsEightAndSparesHeldObjects) {
    MakeDirs({"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"});
    mount.driver().ClearPathCache();
    // Start from the root alone.
    DirectoryObject& d0 = Resolve("/d0");
    ASSERT_EQ(mount.driver().directory_count(), 2u);
    const uint32_t d0Id = d0.id();
    // d0 becomes the oldest object below, so without this hold it would be the first to go.
    DirectoryHold hold(d0);
    uint32_t d1Id = 0;
    for (int i = 1; i <= 6; ++i) {
        const uint32_t id = Resolve("/d" + std::to_string(i)).id();
        if (i == 1) {
            d1Id = id;
        }
    }
    // The root and d0 to d6 make eight, so nothing has been trimmed yet. Resolving d7 makes a
    // ninth: the trim passes over the held d0 and deletes d1.
    ASSERT_EQ(mount.driver().directory_count(), 8u);
    const uint32_t d7Id = Resolve("/d7").id();
    EXPECT_EQ(mount.driver().directory_count(), 8u);
    EXPECT_TRUE(mount.driver().HasDirectoryObject(d0Id)) << "held";
    EXPECT_FALSE(mount.driver().HasDirectoryObject(d1Id)) << "the oldest unheld one";
    EXPECT_TRUE(mount.driver().HasDirectoryObject(d7Id)) << "the result";
    // The root survives without a hold because each uncached path starts there, which moves it up
    // the recency list every time.
    EXPECT_TRUE(mount.driver().HasDirectoryObject(0));
}

TEST_F(DirectoryCacheTest, UsingACachedObjectMakesItTheNewest) {
    MakeDirs({"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"});
    mount.driver().ClearPathCache();
    uint32_t ids[8];
    for (int i = 0; i < 7; ++i) {
        ids[i] = Resolve("/d" + std::to_string(i)).id();
    }
    // The root and d0..d6 make eight objects, d0 the oldest; using it makes d1 the oldest.
    (void)mount.driver().GetDirectory(ids[0]);
    const uint32_t objects = mount.volume().directoryObjectsMade;
    (void)mount.driver().GetDirectory(ids[0]);
    EXPECT_EQ(mount.volume().directoryObjectsMade, objects) << "a cached object is not made again";
    // This ninth object forces one deletion. d0 is not held here, so only its recent use saves it,
    // and d1 goes instead.
    ids[7] = Resolve("/d7").id();
    EXPECT_TRUE(mount.driver().HasDirectoryObject(ids[0]));
    EXPECT_FALSE(mount.driver().HasDirectoryObject(ids[1]));
}

TEST_F(DirectoryCacheTest, ALookupFailureInTheMiddlePropagatesAndKeepsTheResolvedPrefix) {
    MakeDirs({"a", "a/b"});
    auto root = mount.Root();
    std::unique_ptr<o_file> file(root->create_file(u"a/b/file", 0, nullptr));
    file.reset();
    mount.driver().ClearPathCache();
    struct Case {
        const char* path;
        uint32_t code;
    };
    // In both paths the third component fails, so "x" is never reached: "missing" does not exist,
    // and "file" exists but is no directory.
    const Case cases[] = {{"/a/b/missing/x", file_error::not_found},
                          {"/a/b/file/x", file_error::open}};
    for (const Case& c : cases) {
        try {
            (void)Resolve(c.path);
            FAIL() << c.path;
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), c.code) << c.path;
        }
        uint32_t id = 0;
        // Each prefix is cached as soon as its lookup succeeds, so the failure further along does
        // not lose "a" or "a/b".
        EXPECT_TRUE(mount.driver().CachedPathId(u"a", id));
        EXPECT_TRUE(mount.driver().CachedPathId(u"a/b", id));
    }
}

// Mounts its own volume, since the fixture's has no Windows syntax. The lock is taken only after
// the directories are made.
TEST(DirectoryCacheWindows, KeysAreNormalizedBeforeTheyAreLookedUp) {
    TestSupport::Sandbox box;
    FileTesting::MountOptions options;
    options.syntax = FileTesting::Syntax::kWindows;
    MountedTestVolume mount(box, options);
    auto root = mount.Root();
    root->make_dir(u"Docs", 0);
    root->make_dir(u"Docs\\Sub", 0);
    ASSERT_TRUE(root->ok());
    Common::MutexLock lock(mount.driver().operation_lock());
    mount.driver().ClearPathCache();
    DirectoryObject& first = mount.driver().ResolvePath(u"/docs/SUB");
    mount.volume().lookups.clear();
    // Both spellings normalize to the key "DOCS/SUB", so the second resolution finds the full path
    // at once and looks nothing up.
    EXPECT_EQ(&mount.driver().ResolvePath(u"/DOCS/sub"), &first);
    EXPECT_TRUE(mount.volume().lookups.empty());
    uint32_t id = 0;
    EXPECT_TRUE(mount.driver().CachedPathId(u"DOCS/SUB", id));
}

}  // namespace CORVALEN_UNIT
}  // namespace
