// Directory blocks: names read in code-unit order as debugfs and the kernel list them; entries
// added, linked and removed (files, directories, hard links) leave volumes e2fsck -fn accepts and
// debugfs and the kernel's ext2 agree with; the record edge cases, damaged record lengths, names
// the volume cannot hold, directories with a hashed index, and a rename whose second step fails.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "common/file/file_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "file/testing/counting_disk.h"
#include "tests/support/shell.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::CodeOf;
using Ext2Testing::ExpectClean;
using Ext2Testing::Ext2Image;

using Dir = ext2InodeDirImpl;

// The reference points into the inode, so the InodeRef passed in has to stay alive while it is
// used.
Dir& AsDir(const InodeRef& ref) {
    auto* dir = dynamic_cast<Dir*>(ref.get());
    EXPECT_NE(dir, nullptr);
    return *dir;
}

// Cuts each code unit to one byte, which keeps the text right for ASCII names, the kind these
// tests compare.
std::string Narrow(const UString& text) {
    return std::string(text.begin(), text.end());
}

// Every path below the directory with its inode number, walked through the name index.
void Walk(ext2InodeDirImpl& dir, const std::string& prefix, std::map<std::string, uint32_t>& out) {
    UString name;
    std::vector<std::pair<UString, InodeRef>> children;
    try {
        // EntryAfter reads the old name and writes the next one into the same variable. The loop
        // ends through the end_of_file error, for an empty directory already at FirstEntry.
        for (InodeRef child = dir.FirstEntry(name);; child = dir.EntryAfter(name, name)) {
            children.emplace_back(name, child);
        }
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), file_error::end_of_file);
    }
    // Recursion starts after the listing is complete. The index must leave out "." and "..", or
    // this would not come to an end.
    for (auto& [childName, child] : children) {
        const std::string path = prefix + Narrow(childName);
        out[path] = child->number();
        if (auto* sub = dynamic_cast<ext2InodeDirImpl*>(child.get())) {
            Walk(*sub, path + "/", out);
        }
    }
}

// debugfs's view: every path below `dir` with its inode number, through "ls -p".
void DebugfsWalk(const Ext2Image& image, const std::string& dir,
                 std::map<std::string, uint32_t>& out) {
    // A line looks like "/12/100644/0/0/file/1/". Split at the slashes, part 0 is empty, part 1 is
    // the inode, part 2 the octal mode and part 5 the name.
    std::istringstream lines(image.Debugfs("ls -p \"" + (dir.empty() ? "/" : dir) + "\""));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> parts;
        std::stringstream fields(line);
        std::string part;
        while (std::getline(fields, part, '/')) {
            parts.push_back(part);
        }
        // Inode 0 marks an unused record. Short lines, such as blank ones, are passed over before
        // their parts are read.
        if (parts.size() < 6 || parts[5].empty() || parts[1] == "0" || parts[5] == "." ||
            parts[5] == "..") {
            continue;
        }
        // dir carries a leading slash for debugfs and the map keys have none: "/made" and "alpha"
        // give "made/alpha", the form Walk produces.
        const std::string path = (dir.empty() ? "" : dir.substr(1) + "/") + parts[5];
        out[path] = static_cast<uint32_t>(std::stoul(parts[1]));
        // Directories print as 040755 and the like, so the first two digits are enough to tell
        // them.
        if (parts[2].substr(0, 2) == "04") {
            DebugfsWalk(image, "/" + path, out);
        }
    }
}

// The kernel's ext2 on a read-only loop mount in a private mount namespace (the loop device
// clears itself at unmount): path, inode and link count per line.
std::string KernelFind(Ext2Image& image, const std::string& fstype = "ext2") {
    std::string out;
    const std::string mnt = image.box().File("mnt");
    (void)TestSupport::Shell("mkdir -p '" + mnt + "'");
    // umount follows a semicolon, so it runs even when find fails, and its status is the one
    // returned; it also fails when the mount did not succeed. Error text goes into out and shows
    // up in the failed expectation.
    const int status = TestSupport::Shell(
        "unshare -m sh -c \"mount -t " + fstype + " -o ro,loop '" + image.path() + "' '" + mnt +
            "' && find '" + mnt + "' -mindepth 1 -printf '%P %i %n\\n' | LC_ALL=C sort; umount '" +
            mnt + "'\" 2>&1",
        &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Parses the "path inode links" lines and drops the link count. Fields are split at white space,
// so the trees used here have no blanks in their names.
std::map<std::string, uint32_t> KernelNames(const std::string& find) {
    std::map<std::string, uint32_t> names;
    std::istringstream lines(find);
    std::string path;
    uint32_t inode = 0;
    uint32_t links = 0;
    while (lines >> path >> inode >> links) {
        names[path] = inode;
    }
    return names;
}

// The parameter is the option string handed to mkfs, so the same tree is built with several block
// and inode sizes.
class Ext2DirectoryLayouts : public ::testing::TestWithParam<const char*> {};

// Compares the driver's walk with debugfs on a fresh volume, then makes changes through the driver
// and compares debugfs with the kernel afterwards.
TEST_P(Ext2DirectoryLayouts, TreeReadsAndChangesAsDebugfsAndTheKernelSeeThem) {
    Ext2Image image;
    image.box().MakeDir("tree");
    std::string deep = "tree";
    // The path grows by one level per round, giving six nested directories with one file in each.
    for (int i = 0; i < 6; ++i) {
        deep += "/level" + std::to_string(i);
        image.box().MakeDir(deep);
        image.box().WriteFile(deep + "/file", "x");
    }
    image.box().MakeDir("tree/many");
    for (int i = 0; i < 150; ++i) {
        image.box().WriteFile("tree/many/name-with-some-length-" + std::to_string(i), "y");
    }
    image.box().WriteFile("tree/Zeta", "z");
    image.box().WriteFile("tree/alpha", "a");
    // Gives alpha a second name before the volume is made, so that the link count starts at 2.
    ASSERT_EQ(TestSupport::Shell("ln '" + image.box().File("tree/alpha") + "' '" +
                                 image.box().File("tree/level0/hard") + "'"),
              0);
    image.Format("mkfs.ext2", GetParam(), 16 << 20, true);
    // Six levels with a directory and a file each make 12, "many" holds 150 files, and the other
    // five are many, Zeta, alpha, level0/hard and lost+found: 167 in all.
    EXPECT_EQ(KernelNames(KernelFind(image)).size(), 6u * 2 + 150 + 5);

    std::map<std::string, uint32_t> expected;
    DebugfsWalk(image, "", expected);
    {
        // The device is declared before the driver and so outlives it. Both are gone at the end of
        // this block, before outside tools look at the image.
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        InodeRef root = super.GetInode(kRootInode);
        std::map<std::string, uint32_t> seen;
        Walk(AsDir(root), "", seen);
        EXPECT_EQ(seen, expected);
        // Names come in code-unit order: "Zeta" before "alpha".
        UString first;
        (void)AsDir(root).FirstEntry(first);
        EXPECT_EQ(first, u"Zeta");

        // mkdir, files enough to need new blocks, a hard link, removals.
        InodeRef made = super.inodeAllocator().NewInode(*root, 128);
        AsDir(root).AddEntry(*made, u"made");
        EXPECT_EQ(made->image().links_count(), 2);
        InodeRef many = AsDir(root).Lookup(u"many");
        // The names differ by a letter and by the number of q's: 0 ends in "aq", 26 in "aqq" and
        // 27 in "bqq", so 120 names come out without a repeat.
        for (int i = 0; i < 120; ++i) {
            InodeRef file = super.inodeAllocator().NewInode(*made, 0);
            AsDir(made).AddEntry(*file, u"new-file-number-" + std::u16string(1, u'a' + i % 26) +
                                            std::u16string(i / 26 + 1, u'q'));
        }
        InodeRef alpha = AsDir(root).Lookup(u"alpha");
        AsDir(made).LinkName(*alpha, u"alpha-again");
        // Steps of three from 0 to 147 remove 50 of the 150 names and leave gaps between live
        // records.
        for (int i = 0; i < 150; i += 3) {
            const std::string n = "name-with-some-length-" + std::to_string(i);
            AsDir(many).RemoveEntry(UString(n.begin(), n.end()));
        }
        InodeRef empty = super.inodeAllocator().NewInode(*many, 128);
        AsDir(many).AddEntry(*empty, u"short-lived");
        // The reference must go first, so that removing the name can free the inode.
        empty.Reset();
        AsDir(many).RemoveEntry(u"short-lived");
        // The deepest directory is emptied before its own name is removed from level4; together
        // that takes two paths off the tree.
        InodeRef level5 = super.GetInode(expected["level0/level1/level2/level3/level4/level5"]);
        AsDir(level5).RemoveEntry(u"file");
        level5.Reset();
        InodeRef level4 = super.GetInode(expected["level0/level1/level2/level3/level4"]);
        AsDir(level4).RemoveEntry(u"level5");
    }
    ExpectClean(image);
    std::map<std::string, uint32_t> after;
    DebugfsWalk(image, "", after);
    EXPECT_EQ(after.count("made/alpha-again"), 1u);
    // A hard link is a second name for the same inode, so the two numbers must match.
    EXPECT_EQ(after["made/alpha-again"], after["alpha"]);
    EXPECT_EQ(after.count("many/name-with-some-length-0"), 0u);
    EXPECT_EQ(after.count("many/name-with-some-length-1"), 1u);
    EXPECT_EQ(after.count("level0/level1/level2/level3/level4/level5"), 0u);
    EXPECT_EQ(after.count("many/short-lived"), 0u);
    // Added are "made", its 120 files and alpha-again; gone are the 50 names from "many", level5
    // and its file. From 167 paths that gives 237. short-lived came and went and does not count.
    EXPECT_EQ(after.size(), expected.size() + 1 + 120 + 1 - 50 - 2);
    EXPECT_EQ(KernelNames(KernelFind(image)), after);
    // The three names are alpha, level0/hard and made/alpha-again.
    EXPECT_NE(image.Debugfs("stat /alpha").find("Links: 3"), std::string::npos);
}

// The block size decides how many records share a block, so the 150 names spread differently in
// each case. The ext3 case adds a journal to the volume.
INSTANTIATE_TEST_SUITE_P(Layouts, Ext2DirectoryLayouts,
                         ::testing::Values("-b 1024 -I 128", "-b 2048 -I 256", "-b 4096 -I 256",
                                           "-b 1024 -I 256 -t ext3"),
                         [](const auto& info) { return Ext2Testing::ParamName(info.param); });

// Follows one directory through exact record positions and lengths. The steps build on each other,
// so changing the length or order of a name shifts the numbers checked later.
TEST(Ext2DirectoryTest, RecordEdgeCasesOfAFourKilobyteBlock) {
    Ext2Image image("mkfs.ext2", "-b 4096", 16 << 20);
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        InodeRef root = super.GetInode(kRootInode);
        InodeRef sub = super.inodeAllocator().NewInode(*root, 128);
        AsDir(root).AddEntry(*sub, u"sub");
        Dir& dir = AsDir(sub);
        // "." 12 bytes, ".." the rest: 4084, free 4072.
        ASSERT_EQ(dir.hints().size(), 1u);
        // The hint is the free room in the block: ".." needs 12 of its 4084 bytes (8 of header and
        // 2 of name, rounded up to a multiple of 4), which leaves 4072.
        EXPECT_EQ(dir.hints()[0], 4072);
        EXPECT_EQ(dir.ReadEntry(0, 12).recLen, 4084);
        const uint32_t parentLinks = root->image().links_count();
        InodeRef file = super.inodeAllocator().NewInode(*sub, 0);
        // "abcd" needs 8 + 4 = 12 bytes. The record of ".." shrinks to 12, the new one starts at
        // 24 and takes the remaining 4072, of which 4060 are free.
        dir.AddEntry(*file, u"abcd");
        EXPECT_EQ(dir.names().at(u"abcd").position, 24u);
        EXPECT_EQ(dir.ReadEntry(0, 12).recLen, 12);
        EXPECT_EQ(dir.ReadEntry(0, 24).recLen, 4072);
        EXPECT_EQ(dir.hints()[0], 4060);
        // Removing it gives ".." its length back.
        dir.UnlinkName(u"abcd");
        EXPECT_EQ(dir.ReadEntry(0, 12).recLen, 4084);
        // Positions off the record chain.
        EXPECT_EQ(CodeOf([&] { dir.RemoveEntryAt(16); }), file_error::corrupted);
        EXPECT_EQ(CodeOf([&] { (void)dir.Lookup(u"abcd"); }), file_error::not_found);
        EXPECT_EQ(CodeOf([&] { dir.UnlinkName(u"abcd"); }), file_error::not_found);
        UString name;
        EXPECT_EQ(CodeOf([&] { (void)dir.FirstEntry(name); }), file_error::end_of_file);
        // A subdirectory counts once in its parent; removing it gives the count back.
        InodeRef child = super.inodeAllocator().NewInode(*sub, 128);
        dir.AddEntry(*child, u"child");
        // The directory had its entry in the root and its own "."; the child's ".." is the third
        // link.
        EXPECT_EQ(sub->image().links_count(), 3);
        EXPECT_EQ(child->image().links_count(), 2);
        // Dropped before the removal, so the child has no reference left when its last name goes.
        child.Reset();
        dir.RemoveEntry(u"child");
        EXPECT_EQ(sub->image().links_count(), 2);
        EXPECT_EQ(root->image().links_count(), parentLinks);
        // A name already present is refused before anything changes.
        InodeRef other = super.inodeAllocator().NewInode(*sub, 0);
        dir.AddEntry(*other, u"x");
        EXPECT_EQ(CodeOf([&] { dir.LinkName(*other, u"x"); }), file_error::exists);
        EXPECT_EQ(other->image().links_count(), 1);
        // The first record of a block, once removed, stays with inode 0 and its length and takes
        // a later entry that fits.
        for (int i = 0; dir.hints().size() < 2; ++i) {
            InodeRef more = super.inodeAllocator().NewInode(*sub, 0);
            const std::string n = "filler-name-to-fill-the-first-block-" + std::to_string(i);
            dir.AddEntry(*more, UString(n.begin(), n.end()));
        }
        // Positions count through the whole directory, so 4096 is offset 0 of its second block.
        const uint32_t firstOfSecond = 4096;
        UString atStart;
        // Searches by position because the name that opened the second block depends on how many
        // fillers the first one took.
        for (const auto& [n, slot] : dir.names()) {
            if (slot.position == firstOfSecond) {
                atStart = n;
            }
        }
        ASSERT_FALSE(atStart.empty());
        dir.UnlinkName(atStart);
        const Dir::Entry hole = dir.ReadEntry(1, 0);
        EXPECT_EQ(hole.inode, 0u);
        // The removed filler was alone in its block and its record spanned all of it. There is no
        // record before it to take over the length, so the length stays with the hole.
        EXPECT_EQ(hole.recLen, 4096) << Narrow(atStart) << " " << dir.names().size();
        InodeRef reuse = super.inodeAllocator().NewInode(*sub, 0);
        // As long as the fillers, so that the first block has no room for it.
        dir.AddEntry(*reuse, u"filler-name-to-fill-the-first-block-X");
        EXPECT_EQ(dir.names().at(u"filler-name-to-fill-the-first-block-X").position, 4096u);
    }
    ExpectClean(image);
}

// Reading offset 0 of a missing directory block yields an empty record and maps the block; another
// offset is treated as damage.
TEST(Ext2DirectoryTest, AHoleBlockBecomesAnEmptyBlockOnlyAtOffsetZero) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.Debugfs("mkdir /d", true);
    const uint32_t d = image.InodeOf("d");
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef dir = driver->super().GetInode(d);
        dir->SetSize(2048);  // block 1 is a hole
        EXPECT_FALSE(AsDir(dir).IsBlockMapped(1));
        // No record chain leads to offset 12 of a block that does not exist, so this has to be
        // refused.
        EXPECT_EQ(CodeOf([&] { (void)AsDir(dir).ReadEntry(1, 12); }), file_error::corrupted);
        const Dir::Entry empty = AsDir(dir).ReadEntry(1, 0);
        EXPECT_EQ(empty.inode, 0u);
        // One unused record covers the whole 1024-byte block, which is how an empty directory
        // block looks on disk.
        EXPECT_EQ(empty.recLen, 1024);
        EXPECT_TRUE(AsDir(dir).IsBlockMapped(1));
    }
    // e2fsck complains about holes in directories, so a clean result shows that the block was
    // really written.
    ExpectClean(image);
}

// One way to damage a record: the label names the test, the other two values overwrite the
// record's length and name length.
struct DamagedRecord {
    const char* name;
    uint16_t recLen;
    uint8_t nameLen;
};

class Ext2DamagedRecords : public ::testing::TestWithParam<DamagedRecord> {};

// A damaged record must stop both reading and adding. If an add went ahead, it would write
// according to a length that cannot be trusted.
TEST_P(Ext2DamagedRecords, AreRefusedAsCorrupted) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.Debugfs("mkdir /d", true);
    (void)image.Debugfs("write /dev/null /d/victim", true);
    const uint32_t d = image.InodeOf("d");
    std::string blocks = image.Debugfs("blocks <" + std::to_string(d) + ">");
    // debugfs prints the block numbers in a row, and stoull stops after the first, which is the
    // directory's only block here.
    const uint64_t block = std::stoull(blocks);
    // The third record ("victim") starts at offset 24 of the block.
    const uint64_t at = block * 1024 + 24;
    // In a directory record the inode number takes bytes 0 to 3, the record length bytes 4 and 5
    // in little-endian order, and the name length byte 6.
    image.Patch(at + 4, Ext2Testing::Le(GetParam().recLen, 2));
    image.Patch(at + 6, std::string(1, static_cast<char>(GetParam().nameLen)));
    const std::string bytes = image.Bytes();
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef dir = driver->super().GetInode(d);
        UString name;
        EXPECT_EQ(CodeOf([&] { (void)AsDir(dir).FirstEntry(name); }), file_error::corrupted);
        InodeRef root = driver->super().GetInode(kRootInode);
        EXPECT_EQ(CodeOf([&] {
                      // The inode is allocated without trouble; the error must come from AddEntry,
                      // before it writes the name.
                      InodeRef f = driver->super().inodeAllocator().NewInode(*dir, 0);
                      AsDir(dir).AddEntry(*f, u"new");
                  }),
                  file_error::corrupted);
    }
    EXPECT_EQ(image.Debugfs("ls -p /d").find("new"), std::string::npos);
}

// An intact record would have 1024 - 24 = 1000 bytes. 998 is no multiple of 4, 12 is under the 14
// that header and name need, 1004 runs 4 past the block, and 4 does not cover the 8-byte header.
INSTANTIATE_TEST_SUITE_P(Cases, Ext2DamagedRecords,
                         ::testing::Values(DamagedRecord{"zero", 0, 6},
                                           DamagedRecord{"not_multiple_of_4", 998, 6},
                                           DamagedRecord{"shorter_than_entry", 12, 6},
                                           DamagedRecord{"past_block_end", 1004, 6},
                                           DamagedRecord{"shorter_than_header", 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unused record's name length is not bounded by its record: one at the end of a block that
// claims 255 name bytes must not make the walk read past the block when an entry is added or
// removed beside it.
TEST(Ext2DirectoryTest, AnUnusedRecordsNameLengthStaysInsideItsRecord) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.Debugfs("mkdir /d", true);
    (void)image.Debugfs("write /dev/null /d/victim", true);
    const uint32_t d = image.InodeOf("d");
    const uint64_t block = std::stoull(image.Debugfs("blocks <" + std::to_string(d) + ">"));
    // "victim" at offset 24 gives up its last 12 bytes to an unused record.
    image.Patch(block * 1024 + 24 + 4, Ext2Testing::Le(1024 - 24 - 12, 2));
    const uint64_t last = block * 1024 + 1024 - 12;
    // Inode 0, length 12, name length 255, type 0. Taken at its word, the name would run from
    // offset 1020 to 1275, well past the 1024-byte block.
    image.Patch(last, Ext2Testing::Le(0, 4) + Ext2Testing::Le(12, 2) + std::string(1, '\xFF') +
                          std::string(1, '\0'));
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef dir = driver->super().GetInode(d);
        InodeRef f = driver->super().inodeAllocator().NewInode(*dir, 0);
        // Adding and removing both walk the record chain, so the unused record is passed in each
        // direction of change; the victim must still be found afterwards.
        AsDir(dir).AddEntry(*f, u"new");
        AsDir(dir).RemoveEntry(u"new");
        EXPECT_NE(AsDir(dir).Lookup(u"victim").get(), nullptr);
    }
}

// The label becomes the test's name, because the names themselves hold characters a test name
// cannot have.
struct BadName {
    const char* label;
    UString name;
};

class Ext2BadNames : public ::testing::TestWithParam<BadName> {};

// Calls LinkName directly, so the refusal has to come from the inode layer and not from the checks
// of the directory object.
TEST_P(Ext2BadNames, AreRefusedBeforeAnyChange) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    const std::string before = image.Bytes();
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef root = driver->super().GetInode(kRootInode);
        InodeRef lostFound = AsDir(root).Lookup(u"lost+found");
        const uint16_t links = lostFound->image().links_count();
        EXPECT_EQ(CodeOf([&] { AsDir(root).LinkName(*lostFound, GetParam().name); }),
                  file_error::create);
        // A count raised before the name was checked would stay one too high, since no entry
        // follows.
        EXPECT_EQ(lostFound->image().links_count(), links);
        // A clean root shows that the refusal came before the directory was touched.
        EXPECT_FALSE(root->dirty());
    }
    ExpectClean(image);
}

// The limit is 255 bytes as stored, not characters: 128 two-byte characters make 256 and are one
// too many. The nul case passes its length of 3, or the string would end at "a". A lone surrogate
// has no valid UTF-8 form.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ext2BadNames,
    ::testing::Values(BadName{"empty", u""}, BadName{"slash", u"a/b"},
                      BadName{"nul", UString(u"a\0b", 3)}, BadName{"256_bytes", UString(256, u'x')},
                      BadName{"300_characters", UString(300, u'y')},
                      BadName{"128_two_byte_characters", UString(128, u'\u00fc')},
                      BadName{"unpaired_surrogate", UString(1, char16_t{0xD800})}),
    [](const auto& info) { return std::string(info.param.label); });

// The accepted side of the limit: 255 one-byte characters fit exactly, and 127 two-byte ones take
// 254.
TEST(Ext2DirectoryTest, NameLengthIsTheStoredByteCount) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    const UString longest(255, u'n');
    const UString wide(127, u'\u00e9');  // 254 bytes
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef root = driver->super().GetInode(kRootInode);
        for (const UString& name : {longest, wide}) {
            InodeRef file = driver->super().inodeAllocator().NewInode(*root, 0);
            AsDir(root).AddEntry(*file, name);
        }
    }
    ExpectClean(image);
    EXPECT_NE(image.InodeOf(std::string(255, 'n')), 0u);
    // Builds the UTF-8 bytes of the wide name by hand, two per character, so that debugfs looks
    // for what should be on disk without using the driver's converter.
    std::string utf8;
    for (int i = 0; i < 127; ++i) {
        utf8 += "\xc3\xa9";
    }
    EXPECT_NE(image.InodeOf(utf8), 0u);
}

// Guards loops that delete as they go: the next entry is found by comparing names, so the current
// one need not exist any more.
TEST(Ext2DirectoryTest, IterationSurvivesRemovingTheCurrentEntry) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.DebugfsScript(
        "mkdir /d\nwrite /dev/null /d/a\n"
        "write /dev/null /d/b\nwrite /dev/null /d/c\n",
        true);
    const uint32_t d = image.InodeOf("d");
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef dir = driver->super().GetInode(d);
        std::vector<UString> seen;
        UString name;
        InodeRef at = AsDir(dir).FirstEntry(name);
        // FirstEntry returned a reference to the file; keeping it would leave the inode in use
        // when its name is removed.
        at.Reset();
        while (true) {
            seen.push_back(name);
            // A copy is needed, because EntryAfter overwrites name with the next entry.
            const UString current = name;
            AsDir(dir).RemoveEntry(current);
            // CodeOf gives 0 when nothing was raised. Another value ends the loop, and the list
            // checked below shows whether it ended too early.
            if (CodeOf([&] { (void)AsDir(dir).EntryAfter(current, name); }) != 0) {
                break;
            }
        }
        EXPECT_EQ(seen, (std::vector<UString>{u"a", u"b", u"c"}));
    }
    ExpectClean(image);
    // The listing puts slashes around each field, so "/a/" matches the whole name and not part of
    // another.
    EXPECT_EQ(image.Debugfs("ls -p /d").find("/a/"), std::string::npos);
}

// The driver adds names without updating the hash tree. Leaving the index flag set would send the
// kernel through a tree that lacks the new names, so the flag has to go with the first change.
TEST(Ext2DirectoryTest, AHashIndexedDirectoryLosesItsIndexAtTheFirstChange) {
    Ext2Image image;
    image.box().MakeDir("tree");
    image.box().MakeDir("tree/big");
    for (int i = 0; i < 400; ++i) {
        image.box().WriteFile("tree/big/entry-number-" + std::to_string(i), "");
    }
    image.Format("mkfs.ext2", "-b 1024 -O dir_index", 16 << 20, true);
    // e2fsck -D rebuilds directories and indexes large ones. Its exit status is not zero when it
    // has changed something, so the result is judged by the clean check and the flag below.
    std::string out;
    (void)TestSupport::Shell("e2fsck -fyD '" + image.path() + "' 2>&1", &out);
    ExpectClean(image);
    ASSERT_NE(image.Debugfs("stat /big").find("Flags: 0x1000"), std::string::npos)
        << image.Debugfs("stat /big");
    const uint32_t big = image.InodeOf("big");
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        InodeRef dir = driver->super().GetInode(big);
        // Before a change the indexed directory must already be readable, down to the last file
        // created.
        EXPECT_EQ(AsDir(dir).Lookup(u"entry-number-399")->image().links_count(), 1);
        for (int i = 0; i < 60; ++i) {
            InodeRef file = driver->super().inodeAllocator().NewInode(*dir, 0);
            const std::string n = "added-" + std::to_string(i);
            AsDir(dir).AddEntry(*file, UString(n.begin(), n.end()));
        }
        AsDir(dir).RemoveEntry(u"entry-number-7");
    }
    ExpectClean(image);
    EXPECT_EQ(image.Debugfs("stat /big").find("Flags: 0x1000"), std::string::npos);
    // Mounted as ext4, whose driver knows hashed directories and would go wrong on a leftover
    // index.
    const std::string find = KernelFind(image, "ext4");
    const auto names = KernelNames(find);
    EXPECT_EQ(names.count("big/entry-number-7"), 0u);
    EXPECT_EQ(names.count("big/entry-number-8"), 1u);
    EXPECT_EQ(names.count("big/added-59"), 1u);
    // The kernel's lookup by name, not only its listing.
    std::string stat;
    const std::string mnt = image.box().File("mnt");
    EXPECT_EQ(
        TestSupport::Shell("unshare -m sh -c \"mount -t ext4 -o ro,loop '" + image.path() + "' '" +
                               mnt + "' && stat -c %i '" + mnt + "/big/entry-number-123' '" + mnt +
                               "/big/added-30'; umount '" + mnt + "'\" 2>&1",
                           &stat),
        0)
        << stat;
    // e2fsck -D can index it again.
    (void)TestSupport::Shell("e2fsck -fyD '" + image.path() + "' 2>&1", &out);
    ExpectClean(image);
}

// The mount needs reads alone and succeeds; the first change must then report read_only, for
// adding a name as well as for removing one.
TEST(Ext2DirectoryTest, ARefusingDeviceFailsTheFirstChangeAndKeepsTheImage) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    const std::string before = image.Bytes();
    auto device = image.OpenDevice();
    FileTesting::CountingDisk refusing(*device);
    // Covers the disk from sector 0 to the last, so no write gets through, wherever it goes.
    refusing.FailRange(Fdisk::SimpleDisk::kWrite, 0, device->GetLastSector() + 1);
    {
        auto driver = Ext2Image::Mount(refusing);
        ASSERT_NE(driver, nullptr);
        InodeRef root = driver->super().GetInode(kRootInode);
        InodeRef lostFound = AsDir(root).Lookup(u"lost+found");
        EXPECT_EQ(CodeOf([&] { AsDir(root).LinkName(*lostFound, u"again"); }),
                  file_error::read_only);
        EXPECT_EQ(CodeOf([&] { AsDir(root).RemoveEntry(u"lost+found"); }), file_error::read_only);
    }
    // Compared after the driver is gone, so a write attempted at unmount would count too.
    EXPECT_TRUE(image.Bytes() == before);
}

TEST(Ext2DirectoryTest, AFullVolumeFailsTheNewBlockAndKeepsTheSize) {
    // -m 0 keeps no blocks in reserve, so filling the volume leaves nothing for the directory to
    // grow into.
    Ext2Image image("mkfs.ext2", "-b 1024 -m 0", 2 << 20);
    (void)image.Debugfs("mkdir /d", true);
    const uint32_t d = image.InodeOf("d");
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        Ext2Testing::FillVolume(*driver);
        InodeRef dir = super.GetInode(d);
        const uint64_t size = dir->GetSize();
        uint32_t code = 0;
        // The directory's one block has 1000 bytes after "." and "..". Ten names of 44 bytes and
        // eleven of 48 fit, so the 22nd asks for a new block, far below the bound of 200.
        for (int i = 0; i < 200 && code == 0; ++i) {
            InodeRef file = super.inodeAllocator().NewInode(*dir, 0);
            const std::string n = "a-name-that-fills-directory-blocks-" + std::to_string(i);
            code = CodeOf([&] { AsDir(dir).AddEntry(*file, UString(n.begin(), n.end())); });
        }
        EXPECT_EQ(code, file_error::disk_full);
        // A size already raised would leave the directory with a hole at its end, which the clean
        // check would also report.
        EXPECT_EQ(dir->GetSize(), size);
    }
    ExpectClean(image);
}

// A move whose new name is in place when dropping the old one fails (the old directory's block
// can no longer be read): the new name goes again, the file keeps its one link under the old
// name, and the volume stays clean.
TEST(Ext2DirectoryTest, ARenameWhoseUnlinkFailsRemovesTheNewNameAgain) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.DebugfsScript("mkdir a\nmkdir b\ncd a\nwrite /dev/null f\n", true);
    const uint32_t a = image.InodeOf("a");
    const uint32_t b = image.InodeOf("b");
    std::istringstream blocks(image.Debugfs("blocks /a"));
    uint32_t aBlock = 0;
    // The first number printed is the block that holds the entries of /a, the one made unreadable
    // further down.
    ASSERT_TRUE(blocks >> aBlock);
    auto device = image.OpenDevice();
    FileTesting::CountingDisk failing(*device);
    uint32_t code = 0;
    {
        auto driver = Ext2Image::Mount(failing);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        // The old directory's names and the file's inode are in memory; its block is not.
        InodeRef aDir = super.GetInode(a);
        // This lookup fills the name index of /a, so the rename can find "f" without reading the
        // block again.
        InodeRef file = AsDir(aDir).Lookup(u"f");
        ASSERT_EQ(file->image().links_count(), 1u);
        std::unique_ptr<FileSystemDriver::DirectoryObject> from(driver->CreateDirectoryObject(a));
        std::unique_ptr<FileSystemDriver::DirectoryObject> to(driver->CreateDirectoryObject(b));
        // Written out before the block is discarded, so no change is lost with the cached copy.
        driver->Flush();
        // Sectors have 512 bytes and blocks 1024, hence the factor of 2 here and the two failing
        // sectors below.
        driver->DiscardBlock(uint64_t{aBlock} * 2);
        failing.FailRange(Fdisk::SimpleDisk::kRead, uint64_t{aBlock} * 2, 2);
        code = CodeOf([&] { from->Rename(u"f", *to, u"g"); });
        // Reads work again from here, so the checks and the unmount are not disturbed by the
        // planted failure.
        failing.ClearFailures();
        // Linking as "g" had raised the count to 2; the undo must bring it back to 1.
        EXPECT_EQ(file->image().links_count(), 1u);
        InodeRef bDir = super.GetInode(b);
        EXPECT_FALSE(AsDir(bDir).Contains(u"g"));
        EXPECT_TRUE(AsDir(aDir).Contains(u"f"));
    }
    // The read error comes from the failed unlink, which shows that Rename passes on the original
    // failure after its undo.
    EXPECT_EQ(code, file_error::read);
    ExpectClean(image);
    EXPECT_NE(image.Debugfs("ls -p /a").find("/f/"), std::string::npos);
    EXPECT_EQ(image.Debugfs("ls -p /b").find("/g/"), std::string::npos);
    EXPECT_NE(image.Debugfs("stat /a/f").find("Links: 1"), std::string::npos);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
