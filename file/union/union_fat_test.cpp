// A union with a FAT volume (an mkfs.fat image through our FAT driver) as one member and a
// sandbox directory as the other, checked afterwards with mdir, mtype and fsck.fat -n.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/union/list_union_dir.h"
#include "file/union/testing/union_listing.h"
#include "file/union/union_directory_factory.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using FatTesting::FatMount;
using FatTesting::Sh;
using TestSupport::Sandbox;
using TestSupport::U8;
using UnionTesting::LsOrder;
using UnionTesting::ReadAll;

// Falls back to the short name where mdir reports no long one, so an entry does not turn up as an
// empty string.
std::vector<std::string> MdirNames(const std::string& image) {
    std::vector<std::string> names;
    for (const FatTesting::MdirEntry& entry : FatTesting::Mdir(image, "/")) {
        names.push_back(entry.longName.empty() ? entry.shortName : entry.longName);
    }
    return names;
}

// A directory counts as existing too, and a failing stat of whatever cause counts as absent.
bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Prepares a FAT image and a sandbox directory that both hold SAME.TXT with different content, and
// that each hold names the other lacks. The content read through a union therefore tells which
// member answered.
class UnionWithFat : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("mdir");
        // The size is 8 << 20 = 8388608, and "-F 12" makes mkfs.fat use 12-bit table entries.
        image = FatTesting::MakeFatImage(box, "v.img", 8 << 20, "-F 12");
        files.MakeDir("in");
        files.WriteFile("in/SAME.TXT", "on fat");
        files.WriteFile("in/FATONLY.TXT", "fat only");
        files.MakeDir("in/SUB");
        Sh("MTOOLS_SKIP_CHECK=1 mcopy -s -i '" + image + "' '" + files.File("in") + "'/* ::");
        local.WriteFile("SAME.TXT", "on posix");
        local.WriteFile("POSIX.TXT", "posix only");
    }

    // Both tests call this after the mount's scope has ended, when the union and its open files
    // are gone as well. The tool's output goes into the failure message.
    void ExpectClean() {
        const FatTesting::FsckReport report = FatTesting::Fsck(image);
        EXPECT_TRUE(report.clean) << report.output;
    }

    Sandbox box;    // the image
    Sandbox files;  // what mcopy puts on it
    Sandbox local;  // the sandbox member
    std::string image;
};

TEST_F(UnionWithFat, SandboxFirstListsBothAndTakesWhatTheVolumeHadOver) {
    // Read before the volume is mounted, and used below as the expected order of the volume's part
    // of the listing.
    const std::vector<std::string> fatBefore = MdirNames(image);
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        // Declared after the mount, so it is destroyed first: the volume's root, which the union
        // took over, goes while the mount still exists.
        std::unique_ptr<rio_dir> joined(
            make_list_union_dir({new posix_dir(local.path()), mount.Root().release()}));
        ASSERT_NE(joined, nullptr);

        // The union lists its members one after the other and does not merge equal names, so
        // SAME.TXT is expected twice, the sandbox's entry first.
        std::vector<std::string> expected = LsOrder(local.path());
        expected.insert(expected.end(), fatBefore.begin(), fatBefore.end());
        std::vector<std::string> names;
        std::vector<std::string> same;
        std::unique_ptr<i_dir::iterator> it(joined->list());
        ASSERT_NE(it, nullptr);
        for (; it->ok(); it->next()) {
            names.push_back(U8(it->name()));
            if (names.back() == "SAME.TXT") {
                // Opens the entry at the iterator's position. A lookup by name would stop at the
                // first member that has the name and give "on posix" both times.
                same.push_back(ReadAll(joined->open_file_at(it.get())));
            }
        }
        EXPECT_EQ(names, expected);
        EXPECT_EQ(same, (std::vector<std::string>{"on posix", "on fat"}));
        EXPECT_EQ(ReadAll(joined->open_file(u"FATONLY.TXT")), "fat only");
        std::unique_ptr<rio_dir> sub(joined->open_dir(u"SUB"));
        EXPECT_NE(sub, nullptr) << "the volume's directory, since the sandbox has none";

        joined->remove_file(u"SAME.TXT");
        EXPECT_TRUE(joined->ok());
        // Made in the sandbox; the volume's copy goes once the new file is there.
        std::unique_ptr<rio_file> created(joined->create_read_write(u"FATONLY.TXT", 0, nullptr));
        ASSERT_NE(created, nullptr);
        ASSERT_TRUE(o_file::write_all(*created, "replaced", 8));
    }
    EXPECT_FALSE(Exists(local.File("SAME.TXT")));
    EXPECT_EQ(local.ReadFile("FATONLY.TXT"), "replaced");
    // SUB alone is left: removing SAME.TXT through the union took it from both members, and
    // creating FATONLY.TXT in the sandbox removed the volume's copy.
    EXPECT_EQ(MdirNames(image), (std::vector<std::string>{"SUB"}));
    ExpectClean();
}

TEST_F(UnionWithFat, VolumeFirstReceivesNewFilesAndDirectories) {
    {
        FatMount mount(box, "v.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> joined(
            make_list_union_dir({mount.Root().release(), new posix_dir(local.path())}));
        ASSERT_NE(joined, nullptr);
        // With the members swapped, the same name now gives the volume's content, while a name
        // that the volume lacks is still found in the sandbox.
        EXPECT_EQ(ReadAll(joined->open_file(u"SAME.TXT")), "on fat");
        EXPECT_EQ(ReadAll(joined->open_file(u"POSIX.TXT")), "posix only");

        // "." gives the union again, also when the first member is a volume's root.
        std::unique_ptr<rio_dir> again(joined->open_dir(u"."));
        // The cast gives null for a plain member directory, so it tells the union from the
        // volume's own root.
        EXPECT_NE(dynamic_cast<list_union_dir*>(again.get()), nullptr);

        std::unique_ptr<rio_file> created(joined->create_read_write(u"POSIX.TXT", 0, nullptr));
        ASSERT_NE(created, nullptr);
        ASSERT_TRUE(o_file::write_all(*created, "now on fat", 10));
        // Destroys the file object before the next change to the same volume.
        created.reset();
        joined->make_dir(u"NEWDIR", 0755);
        EXPECT_TRUE(joined->ok());

        // The volume cannot make the file (a directory has the name): the sandbox's copy stays.
        local.WriteFile("SUB", "keep me");
        // The failure shows in two ways: no file is returned, and ok() turns false after it was
        // true just above.
        EXPECT_EQ(joined->create_read_write(u"SUB", 0, nullptr), nullptr);
        EXPECT_FALSE(joined->ok());
        EXPECT_EQ(local.ReadFile("SUB"), "keep me");
    }
    // The old POSIX.TXT left the sandbox once the volume had the new one, and NEWDIR was made in
    // the first member alone.
    EXPECT_FALSE(Exists(local.File("POSIX.TXT")));
    EXPECT_FALSE(local.IsDir("NEWDIR"));
    // mtype reads the image without the driver, so this checks what really reached the volume.
    EXPECT_EQ(Sh("MTOOLS_SKIP_CHECK=1 mtype -i '" + image + "' ::POSIX.TXT"), "now on fat");
    const std::vector<std::string> names = MdirNames(image);
    EXPECT_NE(std::find(names.begin(), names.end(), "NEWDIR"), names.end());
    ExpectClean();
}

}  // namespace CORVALEN_UNIT
}  // namespace
