// Trees put on FAT volumes with mcopy read back through the framework's references: names,
// short names, sizes, attributes, times and contents as mtools and the host files show them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using FatTesting::FatMount;
using FatTesting::MakeFatImage;
using FatTesting::Pattern;
using FatTesting::Sh;
using TestSupport::U16;
using TestSupport::U8;

// The host tree: path relative to its root -> contents (directories end with "/").
using Tree = std::map<std::string, std::string>;

// "Program Files" and "Program Filesx" shorten to the same 8.3 basis and so need different numeric
// tails. The map sorts its keys, so a directory comes before whatever lies in it, in whatever
// order the keys are put in; "many/" can therefore be added last.
Tree SampleTree() {
    Tree tree;
    tree["README.TXT"] = "upper 8.3\n";
    tree["readme2.txt"] = "lower 8.3\n";
    tree["Program Files/"] = "";
    // 70000 bytes take 137 clusters of 512 bytes, more than the 128 entries a FAT32 sector holds,
    // so there the chain has to cross from one FAT sector into another.
    tree["Program Files/Long File Name.document"] = Pattern(70000, 1);
    tree["Program Filesx"] = "tail twice\n";
    tree["a+b.c"] = "replaced\n";
    tree["a b"] = "short basis\n";
    tree[".profile"] = "leading dot\n";
    tree["empty"] = "";
    tree["Müller Straße.txt"] = "non-ascii\n";
    tree["deep/"] = "";
    tree["deep/l1/"] = "";
    tree["deep/l1/l2/"] = "";
    tree["deep/l1/l2/l3/"] = "";
    tree["deep/l1/l2/l3/l4/"] = "";
    tree["deep/l1/l2/l3/l4/leaf with a rather long name of sixty-some characters.bin"] =
        Pattern(5000, 2);
    // Sizes run from 100 to 1543 bytes and thus end at varying places in a cluster. Each name
    // takes two long-name entries and a short one, 96 bytes, so 40 files fill 3840 bytes and the
    // directory itself spans several clusters of 512 or 1024 bytes.
    for (int i = 0; i < 40; ++i) {
        tree["many/file number " + std::to_string(i) + ".dat"] = Pattern(100 + i * 37, 10 + i);
    }
    tree["many/"] = "";
    return tree;
}

void WriteHostTree(const TestSupport::Sandbox& box, const Tree& tree) {
    for (const auto& [path, data] : tree) {
        if (path.back() == '/') {
            box.MakeDir("tree/" + path);
        }
    }
    for (const auto& [path, data] : tree) {
        if (path.back() != '/') {
            box.WriteFile("tree/" + path, data);
        }
    }
}

// Walks the volume's tree through the references.
void ReadVolumeTree(rio_dir& dir, const std::string& prefix, Tree& out) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    if (it == nullptr) {
        return;
    }
    // The listing is copied before anything is opened, so the iterator is finished with by the
    // time the recursion and the file reads begin.
    std::vector<std::pair<std::string, bool>> names;
    for (; it->ok(); it->next()) {
        names.emplace_back(U8(it->name()), it->type() == file_type_directory);
    }
    for (const auto& [name, isDir] : names) {
        if (isDir) {
            out[prefix + name + "/"] = "";
            std::unique_ptr<rio_dir> sub(dir.open_dir(U16(name).c_str()));
            // ASSERT leaves only this call of the function. The callers further up go on with
            // their next entry, and the test, already marked as failed, continues too.
            ASSERT_NE(sub, nullptr) << name;
            ReadVolumeTree(*sub, prefix + name + "/", out);
        } else {
            out[prefix + name] = FatTesting::ReadWhole(dir, U16(name).c_str());
        }
    }
}

class FatReadTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("mdir");
    }
    TestSupport::Sandbox box;
};

TEST_P(FatReadTest, TreeReadsBackByteForByteWithNamesAsMdirShows) {
    const Tree tree = SampleTree();
    WriteHostTree(box, tree);
    // A volume with fewer than 65525 clusters counts as FAT16. 34 MiB is 69632 sectors, enough for
    // FAT32 with one sector per cluster; 8 MiB gives the FAT12 case at most 2048 clusters of 8
    // sectors, below the 4085 where FAT16 begins.
    const uint64_t bytes =
        std::string(GetParam()).find("32") != std::string::npos ? 34 << 20 : 8 << 20;
    const std::string image = MakeFatImage(box, "v.img", bytes, GetParam());
    // Fragment the big file: small files first, every other one removed, then the tree.
    for (int i = 0; i < 12; ++i) {
        box.WriteFile("frag" + std::to_string(i), Pattern(3000, 100 + i));
        Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' '" + box.File("frag" + std::to_string(i)) +
           "' ::");
    }
    for (int i = 0; i < 12; i += 2) {
        Sh("MTOOLS_SKIP_CHECK=1 mdel -i '" + image + "' ::frag" + std::to_string(i));
    }
    // The shell's * leaves out names that begin with a dot, so .profile is named on its own.
    Sh("cd '" + box.File("tree") + "' && MTOOLS_SKIP_CHECK=1 mcopy -s -i '" + image +
       "' * .profile ::");
    Sh("MTOOLS_SKIP_CHECK=1 mattrib -i '" + image + "' +r +h '::README.TXT'");
    Sh("MTOOLS_SKIP_CHECK=1 mattrib -i '" + image + "' +s -a '::a b'");

    FatMount mount(box, "v.img");
    ASSERT_TRUE(mount.mounted());
    std::unique_ptr<rio_dir> root = mount.Root();
    Tree read;
    ReadVolumeTree(*root, "", read);
    Tree expected = tree;
    for (int i = 1; i < 12; i += 2) {
        expected["frag" + std::to_string(i)] = Pattern(3000, 100 + i);
    }
    // The loop below finds missing or altered entries; only the count shows entries that should
    // not be there.
    EXPECT_EQ(read.size(), expected.size());
    for (const auto& [path, data] : expected) {
        const auto it = read.find(path);
        ASSERT_NE(it, read.end()) << path;
        // Compared inside EXPECT_TRUE, so a mismatch prints the path and not up to 70000 bytes of
        // contents.
        EXPECT_TRUE(it->second == data) << path;
    }

    // Names, short names, sizes and kinds as mdir -a lists them.
    for (const char* path : {"/", "/Program Files", "/many"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<rio_dir> dir(mount.fat().OpenDirectory(U16(std::string("C:") + path)));
        ASSERT_NE(dir, nullptr);
        std::map<std::string, FatTesting::MdirEntry> listed;
        for (const FatTesting::MdirEntry& entry : FatTesting::Mdir(image, path)) {
            listed[entry.longName.empty() ? entry.shortName : entry.longName] = entry;
        }
        std::unique_ptr<i_dir::iterator> it(dir->list());
        size_t seen = 0;
        for (; it != nullptr && it->ok(); it->next()) {
            ++seen;
            const std::string name = U8(it->name());
            const auto found = listed.find(name);
            ASSERT_NE(found, listed.end()) << name;
            // Short names beyond ASCII too: mtools reads them in code page 850, as the driver.
            EXPECT_EQ(U8(it->alt_name() != nullptr ? it->alt_name() : u""), found->second.shortName)
                << name;
            EXPECT_EQ(it->type() == file_type_directory, found->second.directory) << name;
            if (!found->second.directory) {
                EXPECT_EQ(static_cast<uint64_t>(it->size()), found->second.size) << name;
            }
        }
        // The loop checks only names the driver reports, so one that it leaves out shows up here.
        // A null iterator leaves seen at 0 and fails too unless the listing is empty.
        EXPECT_EQ(seen, listed.size());
    }

    // Attributes as mattrib set them.
    std::unique_ptr<i_dir::iterator> upper(root->find(u"README.TXT"));
    ASSERT_NE(upper, nullptr);
    // 0x27 keeps read-only (0x01), hidden (0x02), system (0x04) and archive (0x20). 0x23 is the
    // archive bit of a freshly copied file with +r +h added.
    EXPECT_EQ(upper->attributes() & 0x27, 0x23u);
    EXPECT_TRUE(upper->hidden());
    std::unique_ptr<i_dir::iterator> spaced(root->find(u"A B"));
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->attributes() & 0x27, 0x04u);
    EXPECT_FALSE(spaced->hidden());
}

INSTANTIATE_TEST_SUITE_P(Types, FatReadTest,
                         ::testing::Values("-F 12 -s 8", "-F 16 -s 2", "-F 32 -s 1"));

// mcopy -m keeps the host file's modification time in the local fields; the driver converts
// them back through the same zone.
TEST(FatTimes, ModificationTimesRoundTripThroughTheLocalZone) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    TestSupport::Sandbox box;
    const std::string image = MakeFatImage(box, "v.img", 4 << 20, "-F 12");
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        // Set before the mount and destroyed after it, since locals go in reverse order, so every
        // conversion of the driver in this round uses the same zone.
        FatTesting::ScopedTimeZone tz(zone);
        struct Case {
            const char* name;
            const char* stamp;  // touch -d, in UTC
        };
        // Berlin is one hour ahead of UTC in winter and two in summer. There the second stamp
        // falls on 16 July, 01:59:58, and the third on 1 January 2000, 00:00, so date and year
        // change as well as the hour.
        const Case cases[] = {{"WINTER.TXT", "2021-01-15 08:30:42 UTC"},
                              {"SUMMER.TXT", "2021-07-15 23:59:58 UTC"},
                              {"OLD.TXT", "1999-12-31 23:00:00 UTC"}};
        for (const Case& c : cases) {
            box.WriteFile(c.name, c.name);
            Sh("TZ=" + std::string(zone) + " touch -d '" + c.stamp + "' '" + box.File(c.name) +
               "' && TZ=" + zone + " MTOOLS_SKIP_CHECK=1 mcopy -o -m -i '" + image + "' '" +
               box.File(c.name) + "' ::");
        }
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        for (const Case& c : cases) {
            struct stat host {};
            ASSERT_EQ(stat(box.File(c.name).c_str(), &host), 0);
            std::unique_ptr<i_dir::iterator> it(root->find(U16(c.name).c_str()));
            ASSERT_NE(it, nullptr) << c.name;
            // FAT times count in steps of two seconds, so the host time is rounded down to an even
            // second: 43 would become 42. Widening to int64_t comes before the multiplication by
            // 1000.
            EXPECT_EQ(it->modification_time(), int64_t{host.st_mtime} / 2 * 2 * 1000) << c.name;
        }
    }
}

// A volume that is only read stays exactly as it was, whatever its FSInfo count says: one of
// 0xFFFFFFFF (older systems leave it so) or one beyond the clusters makes the driver count the
// free clusters, and that count is not stored at the unmount of a mount that changed nothing.
TEST(FatReadOnly, ReadingAVolumeWritesNoByteOfIt) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    CORVALEN_REQUIRE_TOOL("sha256sum");
    TestSupport::Sandbox box;
    const Tree tree = SampleTree();
    WriteHostTree(box, tree);
    const std::string image = MakeFatImage(box, "v.img", 34 << 20, "-F 32 -s 1");
    Sh("cd '" + box.File("tree") + "' && MTOOLS_SKIP_CHECK=1 mcopy -s -i '" + image +
       "' * .profile ::");
    const uint64_t fsinfo = 512;      // mkfs.fat puts FSInfo in sector 1
    const uint64_t backup = 7 * 512;  // and its copy in sector 7, after the backup boot sector
    // Checked before the patches, while FSInfo still holds what mkfs.fat and mcopy left; clusters
    // and used then give the free count that the driver has to arrive at.
    const FatTesting::FsckReport report = FatTesting::Fsck(image);
    ASSERT_TRUE(report.clean) << report.output;
    const uint32_t scanned = report.clusters - report.used;
    for (const uint32_t stored : {0xFFFFFFFFu, report.clusters + 1}) {
        SCOPED_TRACE(stored);
        for (const uint64_t copy : {fsinfo, backup}) {
            // The free count is at offset 488 of an FSInfo sector, low byte first. Both copies get
            // the same value, so neither offers a usable count.
            FatTesting::Patch(image, copy + 488,
                              std::string{static_cast<char>(stored & 0xFF),
                                          static_cast<char>((stored >> 8) & 0xFF),
                                          static_cast<char>((stored >> 16) & 0xFF),
                                          static_cast<char>(stored >> 24)});
        }
        const std::string before = Sh("sha256sum < '" + image + "'");
        {
            FatMount mount(box, "v.img");
            ASSERT_TRUE(mount.mounted());
            std::unique_ptr<rio_dir> root = mount.Root();
            uint64_t total = 0, free = 0, available = 0;
            root->space(total, free, available);
            // One sector per cluster makes each free cluster 512 bytes, so taking over the patched
            // value instead of counting would fail here.
            EXPECT_EQ(free, uint64_t{scanned} * 512);
            char16_t label[16];
            root->volume_label(label, 16);
            Tree read;
            ReadVolumeTree(*root, "", read);
            EXPECT_TRUE(read == tree);
            // The references go before the unmount, and the write counter is read after it, as the
            // unmount is the moment when a changed free count would be stored.
            root.reset();
            mount.Unmount();
            EXPECT_EQ(mount.device().Writes(), 0u);
        }
        EXPECT_EQ(Sh("sha256sum < '" + image + "'"), before);
    }
}
}  // namespace CORVALEN_UNIT
}  // namespace
