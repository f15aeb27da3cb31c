// select_paths over FAT volumes of an image file seen through the drive-letter namespace (C:),
// compared with GNU find over an mcopy -s extraction of the same volume.
#include <gtest/gtest.h>

#include <set>

#include "archive/sel_dir/sel_dir.h"
#include "archive/sel_dir/testing/selection_walk.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/mount/testing/fat_drives.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using SelTesting::Seen;
using SelTesting::Wide;
using Strings = std::vector<std::string>;

struct DriveCase {
    const char* label;
    Strings includes;
    Strings excludes;
};

class SelNamespaceTest : public ::testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override {
        for (const char* tool : {"mkfs.fat", "mcopy"}) {
            if (!TestSupport::HaveTool(tool)) {
                if (TestSupport::InCi())
                    FAIL() << tool;
                GTEST_SKIP() << tool << " missing";
            }
        }
        box.MakeDir("tree");
        box.WriteFile("tree/top.txt", "top of the drive\n");
        box.WriteFile("tree/notes.txt", "notes\n");
        box.MakeDir("tree/Data");
        box.WriteFile("tree/Data/readme.txt", "read me\n");
        box.MakeDir("tree/Data/Sub");
        box.WriteFile("tree/Data/Sub/b.bin", FatTesting::Pattern(70000, 7));
        box.WriteFile("tree/Data/Sub/c.txt", "c\n");
        box.MakeDir("tree/Docs");
        box.WriteFile("tree/Docs/one.txt", "one\n");
        box.MakeDir("tree/Docs/Two");
        box.WriteFile("tree/Docs/Two/x.txt", "x\n");
        image = box.MakeImage("disk.img", 32u << 20);
        place = {image, 512, 2048, 32768, 'C'};
        MountTesting::MakeFatVolume(box, place, "-F 16", "SELECTION");
        box.MakeDir("extract");
        MountTesting::Run("mcopy -s -n -i " + place.mtools() + " '::*' '" + box.File("extract") +
                          "'");
        previous = set_program_mount_manager(&manager);
        disk = std::make_unique<MountTesting::FatDisk>(box, "disk.img", 512);
        ASSERT_NE(disk->Bind(place), nullptr);
        root.reset(get_root_directory());
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        root.reset();
        disk.reset();
        (void)set_program_mount_manager(previous);
    }

    TestSupport::Sandbox box;
    VolumeMountManager manager;
    MountManager* previous = nullptr;
    std::string image;
    MountTesting::FatPlace place;
    std::unique_ptr<MountTesting::FatDisk> disk;
    std::unique_ptr<rio_dir> root;
};

TEST_P(SelNamespaceTest, WalkBelowTheDriveEqualsFindOverTheExtraction) {
    const DriveCase& c = GetParam();
    std::unique_ptr<rio_dir> drive(root->open_dir(u"C:\\"));
    ASSERT_NE(drive, nullptr);
    std::unique_ptr<ri_dir> selection(select_paths(drive.get(), SelTesting::WideList(c.includes),
                                                   SelTesting::WideList(c.excludes)));
    if (c.includes.empty() && c.excludes.empty()) {
        EXPECT_EQ(selection, nullptr);
        return;
    }
    ASSERT_NE(selection, nullptr);
    Strings findIncludes;
    for (const auto& include : c.includes) {
        // find knows only '/' as the separator.
        std::string slashed = include;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        if (!slashed.empty())
            findIncludes.push_back(slashed);
    }
    const auto expected = SelTesting::FindSet(box.File("extract"), findIncludes, c.excludes);
    std::map<std::string, Seen> seen;
    std::map<std::string, Strings> order;
    SelTesting::WalkBelow(*selection, SelTesting::Narrow(drive->path()), seen, &order);
    std::set<std::string> want, got;
    for (const auto& [path, what] : expected)
        want.insert(path);
    for (const auto& [path, what] : seen)
        got.insert(path);
    EXPECT_EQ(got, want);
    for (const auto& [path, what] : expected) {
        auto found = seen.find(path);
        if (found == seen.end())
            continue;
        EXPECT_EQ(found->second.type >= 0x80, what.first == 'd') << path;
        if (what.first == 'f') {
            EXPECT_EQ(found->second.size, what.second) << path;
        }
    }
    // A directory taken whole lists in the order of the real directory.
    for (const auto& [dir, names] : order) {
        bool whole = findIncludes.empty();
        for (std::string include : findIncludes) {
            while (!include.empty() && include.back() == '/')
                include.pop_back();
            if (dir == include || dir.rfind(include + "/", 0) == 0)
                whole = true;
        }
        if (!whole)
            continue;
        std::string inside = dir;
        for (char& ch : inside)
            if (ch == '/')
                ch = '\\';
        std::unique_ptr<rio_dir> real(root->open_dir(Wide("C:\\" + inside).c_str()));
        ASSERT_NE(real, nullptr) << dir;
        Strings kept;
        for (const std::string& name : SelTesting::ListingOrder(*real)) {
            if (std::find(names.begin(), names.end(), name) != names.end())
                kept.push_back(name);
        }
        EXPECT_EQ(names, kept) << "order of " << dir;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drive, SelNamespaceTest,
    ::testing::Values(DriveCase{"Files", {"top.txt", "Data/readme.txt", "Docs/Two/x.txt"}, {}},
                      DriveCase{"Directories", {"Data", "Docs"}, {}},
                      DriveCase{
                          "ExcludesInsideIncludes", {"Data", "Docs"}, {"Data/Sub", "Docs/one.txt"}},
                      DriveCase{"IncludesInsideExcludes", {"Data/Sub"}, {"Data"}},
                      DriveCase{"TrailingSeparators", {"Data/", "Docs\\"}, {}},
                      DriveCase{"OneEmptyIncludeWithAnExclude", {""}, {"Data/Sub/b.bin"}},
                      DriveCase{"NothingAtAll", {}, {}}),
    [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.label); });

}  // namespace CORVALEN_UNIT
}  // namespace
