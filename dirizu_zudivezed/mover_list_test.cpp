// Move lists over FAT and ext2 images of the drivers: what the collecting walk finds (against
// `find` on the host tree the images were made from, less the exclusions), the order of
// directories after their content, allocated sizes against the file systems' own tools, hard
// links and sparse files, the target folder, and stepping a list to its end (`diff -r` of what
// arrived against the tree, both volumes fsck-clean).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/file/file_type.h"
#include "common/file/posix_dir.h"
#include "dirizu_zudivezed/mounter.h"
#include "dirizu_zudivezed/mover_list.h"
#include "dirizu_zudivezed/testing/move_volumes.h"
#include "dirizu_zudivezed/testing/test_volumes.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

using RelocTesting::Fs;
std::string Sh(const std::string& command, int* status = nullptr) {
    return RelocTesting::Run(command, status);
}

constexpr uint32_t kSource = 1;
constexpr uint32_t kDestination = 2;
constexpr uint64_t kImageBytes = 32ull << 20;
constexpr uint64_t kFatCluster = 2048;

// The frame's phases are not this list's concern.
class TestList : public MoverListImpl {
public:
    using MoverListImpl::MoverListImpl;
    uint32_t check(bool) override { return 0; }
    uint32_t plan() override { return 0; }
    uint32_t execute() override { return 0; }
    // What the free-space rule of the frame sets before the run.
    void ready() { set_state(kListReady); }
    void install(SimpleMoverList* list) { object_list_.reset(list); }
};

UString U(const std::string& text) {
    return UString(text.begin(), text.end());
}

std::string Narrow(const UString& text) {
    std::string out;
    for (const char16_t c : text) {
        out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
    }
    return out;
}

// Steps to the end; the number of steps, or -1 past the limit.
int StepToEnd(MoverListImpl& list, int limit = 10000) {
    for (int i = 0; i < limit; ++i) {
        if (!list.step()) {
            return i;
        }
    }
    return -1;
}

struct Collected {
    std::string path;         // source folder and name, '/'-separated
    std::string destination;  // destination folder, '/'-separated
    ObjectInfo info;
    int32_t state;
};

std::vector<Collected> Entries(SimpleMoverList& list) {
    std::vector<Collected> out;
    ObjectCatalogue& catalogue = list.catalogue();
    for (uint32_t i = 0; i < catalogue.entry_count(); ++i) {
        const CatalogueEntry* entry = catalogue.entry_at(i);
        out.push_back({Narrow(catalogue.directory_at(entry->source_directory) + entry->name),
                       Narrow(catalogue.directory_at(entry->destination_directory)), entry->info,
                       entry->state});
    }
    return out;
}

std::set<std::string> Paths(const std::vector<Collected>& entries) {
    std::set<std::string> out;
    for (const Collected& e : entries) {
        out.insert(e.path);
    }
    return out;
}

// The lines of `find` below the tree (relative, without "./"), less the excluded subtrees.
std::set<std::string> Find(const std::string& tree, const std::string& below,
                           const std::vector<std::string>& excluded) {
    std::set<std::string> out;
    const std::string lines =
        Sh("cd '" + tree + "' && find " + (below.empty() ? "." : "'" + below + "'") +
           " -mindepth " + (below.empty() ? "1" : "0") + " | sed 's|^\\./||'");
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        at = end == std::string::npos ? lines.size() : end + 1;
        if (line.empty()) {
            continue;
        }
        const bool skip = std::any_of(excluded.begin(), excluded.end(), [&](const std::string& x) {
            return line == x || line.rfind(x + "/", 0) == 0;
        });
        if (!skip) {
            out.insert(line);
        }
    }
    return out;
}

class MoveLists : public ::testing::TestWithParam<Fs> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mkfs.ext2");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("debugfs");
        tree = box.File("tree");
        std::string make =
            "mkdir -p '" + tree + "' && cd '" + tree + "' && " +
            "mkdir -p dir/sub/empty dir/_RESTORE _RESTORE 'System Volume Information' "
            "skip && head -c 5000 /dev/urandom > a.txt && : > zero.txt && "
            "head -c 777 /dev/urandom > dir/inner.txt && "
            "head -c 3000 /dev/urandom > dir/sub/deep.txt && "
            "echo kept > dir/_RESTORE/kept.txt && echo r > _RESTORE/r.txt && "
            "echo s > 'System Volume Information/s.txt' && echo z > skip/z.txt";
        if (GetParam() == Fs::kExt2) {
            // A file with a hole behind its first block, and two names of one file. The tree
            // holds the lost+found that mkfs.ext2 makes, so that find lists it too.
            make +=
                " && mkdir lost+found && head -c 1000 /dev/urandom > sparse.bin && truncate -s "
                "1048576 sparse.bin"
                " && head -c 4000 /dev/urandom > hard1 && ln hard1 dir/hard2";
        }
        Sh(make);
        source = box.File("source.img");
        destination = box.File("destination.img");
        Make(GetParam(), source, tree);
        volumes.AddImage(kSource, source);
    }

    static void Make(Fs fs, const std::string& image, const std::string& from) {
        if (fs == Fs::kExt2) {
            RelocTesting::MakeVolume(fs, image, kImageBytes, from);
            return;
        }
        Sh("rm -f '" + image + "' && truncate -s " + std::to_string(kImageBytes) + " '" + image +
           "' && mkfs.fat -s 4 -S 512 '" + image + "' >/dev/null");
        if (!from.empty()) {
            Sh("cd '" + from + "' && for f in *; do mcopy -s -m -i '" + image +
               "' \"$f\" ::; done");
        }
    }

    // The source path in the source's syntax.
    UString SourcePath(const std::string& path) {
        UString out = U(path);
        if (GetParam() == Fs::kFat) {
            std::replace(out.begin(), out.end(), u'/', u'\\');
        }
        return out;
    }

    void Destination(Fs fs) {
        destinationFs = fs;
        Make(fs, destination, "");
        volumes.AddImage(kDestination, destination);
    }

    // The tree the destination holds below folder, into a host folder.
    std::string Dump(const std::string& folder) {
        const std::string out = box.File("dump");
        Sh("rm -rf '" + out + "' && mkdir -p '" + out + "'");
        if (destinationFs == Fs::kExt2) {
            Sh("debugfs -R 'rdump \"/" + folder + "\" " + out + "' '" + destination +
               "' 2>/dev/null");
            return out + "/" + folder;
        }
        Sh("mcopy -s -n -i '" + destination + "' '::/" + folder + "' '" + out + "/'");
        return out + "/" + folder;
    }

    TestSupport::Sandbox box;
    RelocTesting::TestVolumes volumes;
    std::string tree;
    std::string source;
    std::string destination;
    Fs destinationFs = Fs::kExt2;
    Mounter from{kSource};
    Mounter to{kDestination};
};

std::string FsParamName(const ::testing::TestParamInfo<Fs>& info) {
    return RelocTesting::FsName(info.param);
}

const std::vector<std::string> kExcluded = {"_RESTORE", "System Volume Information", "skip"};

TEST_P(MoveLists, CollectsWhatFindListsLessTheExclusions) {
    Destination(Fs::kExt2);
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::set<std::string> expected;
    } cases[] = {
        {"whole root", {""}, Find(tree, "", kExcluded)},
        {"slash", {"/"}, Find(tree, "", kExcluded)},
        {"backslash", {"\\"}, Find(tree, "", kExcluded)},
        {"a folder and a file",
         {"dir", "a.txt", "missing"},
         [&] {
             std::set<std::string> both = Find(tree, "dir", {});
             both.insert("a.txt");
             return both;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestList list(&from, &to);
        for (const std::string& path : c.paths) {
            list.add_path(SourcePath(path));
        }
        list.add_exclusion(U("skip"));
        ASSERT_TRUE(list.prepare());
        const std::vector<Collected> entries = Entries(*list.object_list());
        EXPECT_EQ(Paths(entries), c.expected);
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].state, kEntryCollected) << entries[i].path;
            // Every directory comes after all of its content.
            if (entries[i].info.kind != kKindDirectory) {
                continue;
            }
            for (size_t j = i + 1; j < entries.size(); ++j) {
                EXPECT_NE(entries[j].path.rfind(entries[i].path + "/", 0), 0u)
                    << entries[j].path << " after " << entries[i].path;
            }
        }
        EXPECT_EQ(list.object_list()->settled_count(), 0u);
    }
}

// A list that moves the whole volume (as a merge does) takes the root whatever paths it was
// given, and still leaves the root's _RESTORE and System Volume Information out.
class WholeVolumeList : public TestList {
public:
    using TestList::TestList;
    bool moves_whole_volume() override { return true; }
};

TEST_P(MoveLists, AWholeVolumeLeavesTheSystemFoldersOut) {
    Destination(Fs::kExt2);
    WholeVolumeList list(&from, &to);
    list.add_path(SourcePath("dir"));
    ASSERT_TRUE(list.prepare());
    EXPECT_EQ(Paths(Entries(*list.object_list())),
              Find(tree, "", {"_RESTORE", "System Volume Information"}));
}

TEST_P(MoveLists, SizesKindsAndFlagsAgreeWithTheFileSystemsTools) {
    Destination(Fs::kExt2);
    TestList list(&from, &to);
    list.add_path(U(""));
    ASSERT_TRUE(list.prepare());
    const std::vector<Collected> entries = Entries(*list.object_list());
    uint64_t sum = 0;
    uint32_t checked = 0;
    for (const Collected& e : entries) {
        SCOPED_TRACE(e.path);
        sum += e.info.allocated;
        const std::string host = tree + "/" + e.path;
        const bool directory = Sh("test -d '" + host + "' && echo d || echo f") == "d\n";
        EXPECT_EQ(e.info.kind, directory ? kKindDirectory : kKindRegular);
        EXPECT_NE(e.info.flags & 0x20, 0u);
        if (directory) {
            continue;
        }
        const uint64_t size = std::stoull(Sh("stat -c %s '" + host + "'"));
        if (GetParam() == Fs::kFat) {
            EXPECT_EQ(e.info.allocated, (size + kFatCluster - 1) / kFatCluster * kFatCluster);
        } else {
            const std::string stat = RelocTesting::Ext2Stat(source, e.path);
            const size_t at = stat.find("Blockcount: ");
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(e.info.allocated, std::stoull(stat.substr(at + 12)) * 512);
        }
        const bool sparse = e.path == "sparse.bin";
        EXPECT_EQ((e.info.flags & kFlagSparse) != 0, sparse);
        // Allocation is not counted: the estimate of a file is its allocated size, a sparse
        // file's its data size.
        EXPECT_EQ(e.info.estimate, sparse ? size : e.info.allocated);
        ++checked;
    }
    EXPECT_GE(checked, 5u);
    EXPECT_EQ(list.object_list()->total_bytes(), sum);
    EXPECT_EQ(list.object_list()->sparse_file_count(), GetParam() == Fs::kExt2 ? 1u : 0u);
    EXPECT_EQ(list.object_list()->unopenable_count(), 0u);
    EXPECT_EQ(list.total_size(), list.object_list()->allocated_bytes() / 512);
}

TEST_P(MoveLists, SteppingToTheEndMovesTheTree) {
    for (const Fs to_fs : {Fs::kExt2, Fs::kFat}) {
        if (GetParam() == Fs::kExt2 && to_fs == Fs::kFat) {
            continue;  // hard links: the next test
        }
        SCOPED_TRACE(RelocTesting::FsName(to_fs));
        Destination(to_fs);
        const std::string expected = box.File("expected");
        Sh("rm -rf '" + expected + "' && cp -a '" + tree + "' '" + expected + "' && cd '" +
           expected + "' && rm -rf _RESTORE 'System Volume Information' skip");
        {
            TestList list(&from, &to);
            list.add_path(U(""));
            list.add_exclusion(U("skip"));
            list.set_target_folder(U("Data"));
            ASSERT_TRUE(list.prepare());
            const uint32_t entries = list.object_list()->entry_count();
            list.ready();
            EXPECT_GT(StepToEnd(list), static_cast<int>(entries) - 1);
            EXPECT_EQ(list.state(), kListAllMoved);
            EXPECT_EQ(list.object_list()->result_count(), entries);
            EXPECT_EQ(list.done_size(), list.object_list()->done_bytes() / 512);
            // One more step changes nothing.
            EXPECT_FALSE(list.step());
            EXPECT_EQ(list.state(), kListAllMoved);
        }
        from.close();
        to.close();
        int status = 0;
        const std::string diff = Sh("diff -r '" + expected + "' '" + Dump("Data") + "'", &status);
        EXPECT_EQ(status, 0) << diff;
        std::string report;
        EXPECT_TRUE(RelocTesting::FsckClean(GetParam(), source, &report)) << report;
        EXPECT_TRUE(RelocTesting::FsckClean(to_fs, destination, &report)) << report;
        // What was excluded is still on the source, what was moved is gone.
        EXPECT_TRUE(RelocTesting::Exists(GetParam(), source, "skip/z.txt"));
        EXPECT_TRUE(RelocTesting::Exists(GetParam(), source, "_RESTORE/r.txt"));
        EXPECT_FALSE(RelocTesting::Exists(GetParam(), source, "dir/inner.txt"));
        EXPECT_FALSE(RelocTesting::Exists(GetParam(), source, "dir"));
        // Next round from a fresh source.
        Make(GetParam(), source, tree);
    }
}

// A target folder is glued in front of every destination path: only a relative path of plain
// names in the destination's syntax is taken, with a separator behind it; anything else fails
// the collection before anything is read or moved.
TEST_P(MoveLists, TheTargetFolderIsARelativePathOfPlainNames) {
    Destination(GetParam());
    struct Case {
        const char* folder;
        const char* prefix;  // of every destination folder; null: refused
    } cases[] = {
        {"", ""},
        {"Data", "Data/"},
        {"Data/", "Data/"},
        {"Data/sub", "Data/sub/"},
        {"/Data", nullptr},
        {"../Data", nullptr},
        {"Data/..", nullptr},
        {"Data/./x", nullptr},
        {".", nullptr},
        {"a//b", nullptr},
        {"\\Data", GetParam() == Fs::kFat ? nullptr : "\\Data/"},
        {"a\\..\\b", GetParam() == Fs::kFat ? nullptr : "a\\..\\b/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TestList list(&from, &to);
        list.add_path(U(""));
        list.set_target_folder(U(c.folder));
        const bool ok = list.prepare();
        if (c.prefix == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(list.state(), kListValidationFailed);
            EXPECT_EQ(list.object_list()->entry_count(), 0u);
            list.ready();
            EXPECT_FALSE(list.step());
            continue;
        }
        ASSERT_TRUE(ok);
        std::string prefix = c.prefix;
        for (const Collected& e : Entries(*list.object_list())) {
            EXPECT_EQ(e.destination.rfind(Narrow(U(prefix)), 0), 0u) << e.path;
            // A root entry goes right below the folder, not into a name glued to it.
            if (e.path.find('/') == std::string::npos) {
                EXPECT_EQ(e.destination, Narrow(U(prefix))) << e.path;
            }
        }
    }
    // Nothing was moved by any of them.
    from.close();
    EXPECT_TRUE(RelocTesting::Exists(GetParam(), source, "dir/inner.txt"));
}

// A directory that cannot be opened is left out with everything in it.
class ClosedDirectoryMounter : public Mounter {
public:
    ClosedDirectoryMounter(uint32_t volume, UString closed)
        : Mounter(volume), closed_(std::move(closed)) {}
    rio_dir* open_directory(const UString& path) override {
        return path == closed_ ? nullptr : Mounter::open_directory(path);
    }
    using Mounter::open_directory;

private:
    UString closed_;
};

TEST_P(MoveLists, ADirectoryThatDoesNotOpenIsLeftOutWithItsContent) {
    Destination(Fs::kExt2);
    ClosedDirectoryMounter closed(kSource, SourcePath("dir/sub/"));
    TestList list(&closed, &to);
    list.add_path(U(""));
    ASSERT_TRUE(list.prepare());
    std::set<std::string> expected = Find(tree, "", {"_RESTORE", "System Volume Information"});
    for (auto at = expected.begin(); at != expected.end();) {
        at = at->rfind("dir/sub", 0) == 0 ? expected.erase(at) : std::next(at);
    }
    EXPECT_EQ(Paths(Entries(*list.object_list())), expected);
}

INSTANTIATE_TEST_SUITE_P(Drivers, MoveLists, ::testing::Values(Fs::kFat, Fs::kExt2), FsParamName);

// An ext2 source with a file "one" of 4000 bytes, its second name, and a file "plain", and an
// empty destination of the file system, installed as the two volumes.
struct LinkedTree {
    LinkedTree(const std::string& second, Fs to) {
        Sh("mkdir -p '" + tree + "/d' && cd '" + tree + "' && head -c 4000 /dev/urandom > one" +
           " && ln one '" + second + "' && head -c 100 /dev/urandom > plain");
        RelocTesting::MakeVolume(Fs::kExt2, source, kImageBytes, tree);
        RelocTesting::MakeVolume(to, destination, kImageBytes, "");
        volumes.AddImage(kSource, source);
        volumes.AddImage(kDestination, destination);
    }

    TestSupport::Sandbox box;
    std::string tree = box.File("tree");
    std::string source = box.File("source.img");
    std::string destination = box.File("destination.img");
    RelocTesting::TestVolumes volumes;
};

// Hard links of an ext2 source, with the option on and off.
TEST(MoveListsWithLinks, TheSecondNameBecomesALinkOrAFileOfItsOwn) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("debugfs");
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        LinkedTree linked("d/two", Fs::kExt2);
        const std::string& tree = linked.tree;
        const std::string& source = linked.source;
        const std::string& destination = linked.destination;
        Mounter from(kSource);
        Mounter to(kDestination);
        {
            TestList list(&from, &to);
            list.options()[kOptionKeepHardLinks] = keep ? 1 : 0;
            list.add_path(U(""));
            ASSERT_TRUE(list.prepare());
            SimpleMoverList& objects = *list.object_list();
            EXPECT_EQ(dynamic_cast<SimpleMoverListWithHardLink*>(&objects) != nullptr, keep);
            std::map<std::string, ObjectInfo> infos;
            for (const Collected& e : Entries(objects)) {
                infos[e.path] = e.info;
            }
            ASSERT_EQ(infos.count("one"), 1u);
            ASSERT_EQ(infos.count("d/two"), 1u);
            EXPECT_EQ(infos["one"].identity, infos["d/two"].identity);
            EXPECT_NE(infos["one"].identity, 0u);
            EXPECT_NE(infos["one"].identity, infos["plain"].identity);
            EXPECT_EQ(infos["one"].link_count, 2u);
            // With the option the group counts once, and nothing is shared outside the list.
            const uint64_t group = infos["one"].allocated;
            EXPECT_EQ(objects.allocated_bytes(), objects.total_bytes() - (keep ? group : 0));
            EXPECT_EQ(objects.shared_allocated_bytes(), keep ? 0 : 2 * group - group);
            list.ready();
            ASSERT_GE(StepToEnd(list), 0);
            EXPECT_EQ(list.state(), kListAllMoved);
        }
        from.close();
        to.close();
        const uint32_t one = RelocTesting::Ext2Inode(destination, "one");
        const uint32_t two = RelocTesting::Ext2Inode(destination, "d/two");
        ASSERT_NE(one, 0u);
        ASSERT_NE(two, 0u);
        EXPECT_EQ(one == two, keep);
        EXPECT_NE(RelocTesting::Ext2Stat(destination, "d/two").find(keep ? "Links: 2" : "Links: 1"),
                  std::string::npos);
        EXPECT_EQ(RelocTesting::Md5Of(Fs::kExt2, destination, "d/two"),
                  RelocTesting::HostMd5(tree + "/one"));
        EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, source));
        EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, destination));
    }
}

// FAT has no hard links: the second name stays on the source and the run ends in state 7.
TEST(MoveListsWithLinks, ANameLeftBehindEndsInStateSeven) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    LinkedTree linked("two", Fs::kFat);
    const std::string& source = linked.source;
    const std::string& destination = linked.destination;
    Mounter from(kSource);
    Mounter to(kDestination);
    {
        TestList list(&from, &to);
        list.options()[kOptionKeepHardLinks] = 1;
        list.add_path(U(""));
        ASSERT_TRUE(list.prepare());
        list.ready();
        ASSERT_GE(StepToEnd(list), 0);
        EXPECT_EQ(list.state(), kListSomeLeft);
        uint32_t notSupported = 0;
        for (const Collected& e : Entries(*list.object_list())) {
            notSupported += e.state == kEntryNotSupported ? 1 : 0;
        }
        EXPECT_EQ(notSupported, 1u);
    }
    from.close();
    to.close();
    // One of the two names went over, the other is still on the source.
    const bool oneLeft = RelocTesting::Exists(Fs::kExt2, source, "one");
    const bool twoLeft = RelocTesting::Exists(Fs::kExt2, source, "two");
    EXPECT_NE(oneLeft, twoLeft);
    EXPECT_NE(RelocTesting::Exists(Fs::kFat, destination, "one"), oneLeft);
    EXPECT_FALSE(RelocTesting::Exists(Fs::kExt2, source, "plain"));
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, source));
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kFat, destination));
}

// A POSIX directory over the kernel's mount of an ext2 image, as a source the program's drivers do
// not serve: the attributes are unknown, so a file with holes shows through its allocation map;
// the inode numbers group the names of one file; a file that does not open for writing is
// counted. The mount lives in a mount namespace of this test process alone.
TEST(MoveListsOnTheHost, APosixDirectoryOverALoopMount) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("chattr");
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace here";
    }
    TestSupport::Sandbox box;
    const std::string image = box.File("host.img");
    RelocTesting::MakeVolume(Fs::kExt2, image, kImageBytes, "");
    TestSupport::AttachedLoop loop(image);
    if (loop.device().empty()) {
        GTEST_SKIP() << "no loop device: " << loop.error();
    }
    const std::string mnt = box.File("mnt");
    box.MakeDir("mnt");
    int status = 0;
    const std::string out = Sh("mount -t ext2 '" + loop.device() + "' '" + mnt + "'", &status);
    if (status != 0) {
        GTEST_SKIP() << "mounting is not permitted here: " << out;
    }
    Sh("cd '" + mnt + "' && mkdir -p dir/sub _RESTORE && echo r > _RESTORE/r && " +
       "head -c 5000 /dev/urandom > a.txt && head -c 777 /dev/urandom > dir/sub/deep && " +
       "head -c 3000 /dev/urandom > one && ln one dir/two && " +
       "head -c 1000 /dev/urandom > holes && truncate -s 1048576 holes && " +
       "head -c 1000 /dev/urandom > middle && truncate -s 600000 middle && " +
       "head -c 1000 /dev/urandom >> middle && " + "echo locked > locked && chattr +i locked");
    const std::string destination = box.File("destination.img");
    RelocTesting::MakeVolume(Fs::kExt2, destination, kImageBytes, "");
    RelocTesting::TestVolumes volumes;
    volumes.AddRoot(kSource, [mnt] { return new posix_dir(mnt); });
    volumes.AddImage(kDestination, destination);
    {
        Mounter from(kSource);
        Mounter to(kDestination);
        ASSERT_FALSE(from.is_driver_volume());
        TestList list(&from, &to);
        list.options()[kOptionKeepHardLinks] = 1;
        list.add_path(U(""));
        ASSERT_TRUE(list.prepare());
        SimpleMoverList& objects = *list.object_list();
        const std::vector<Collected> entries = Entries(objects);
        EXPECT_EQ(Paths(entries), Find(mnt, "", {"_RESTORE"}));
        std::map<std::string, ObjectInfo> infos;
        for (const Collected& e : entries) {
            SCOPED_TRACE(e.path);
            infos[e.path] = e.info;
            const std::string host = mnt + "/" + e.path;
            EXPECT_EQ(e.info.allocated, std::stoull(Sh("stat -c %b '" + host + "'")) * 512);
            // A hole at the end leaves one range shorter than the file, one in the middle two.
            EXPECT_EQ((e.info.flags & kFlagSparse) != 0, e.path == "holes" || e.path == "middle");
            EXPECT_EQ((e.info.flags & kFlagUnopenable) != 0, e.path == "locked");
        }
        EXPECT_EQ(infos["holes"].estimate, 1048576u);
        EXPECT_EQ(infos["middle"].estimate, 601000u);
        EXPECT_EQ(infos["one"].identity, infos["dir/two"].identity);
        EXPECT_EQ(infos["one"].identity, std::stoull(Sh("stat -c %i '" + mnt + "/one'")));
        EXPECT_NE(infos["one"].identity, infos["a.txt"].identity);
        EXPECT_EQ(objects.unopenable_count(), 1u);
        EXPECT_EQ(objects.sparse_file_count(), 2u);
        EXPECT_EQ(objects.allocated_bytes(), objects.total_bytes() - infos["one"].allocated);
    }
    Sh("chattr -i '" + mnt + "/locked' && umount '" + mnt + "'");
}

// Byte sums past 2 TiB: the sizes in 512-byte units keep their upper bits.
class HugeList : public SimpleMoverListWithoutHardLink {
public:
    HugeList(Mounter* source, Mounter* destination, const uint8_t* options)
        : SimpleMoverListWithoutHardLink(source, destination, options) {}
    uint64_t allocated_bytes() override { return 5ull << 40; }
    uint64_t done_bytes() override { return 3ull << 40; }
};

TEST(MoveListSizes, SizesBeyondTwoTebibytesStayWhole) {
    RelocTesting::TestVolumes volumes;
    Mounter from(kSource);
    Mounter to(kDestination);
    TestList list(&from, &to);
    EXPECT_EQ(list.total_size(), 0u);
    list.install(new HugeList(&from, &to, list.options()));
    EXPECT_EQ(list.total_size(), (5ull << 40) / 512);
    EXPECT_EQ(list.done_size(), (3ull << 40) / 512);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
