// Short and long names: basis names and tails, long-name entries, checksums and case flags,
// over names written by the driver and listed by mdir.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "file/driver_requests.h"
#include "file/filesys/fat/fat_names.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using FatTesting::FatMount;
using FatTesting::MakeFatImage;
using FatTesting::Sh;
using TestSupport::U16;
using TestSupport::U8;

// Checks the name conversions directly, then through mounted FAT12 images that outside tools
// create, fill or list. Names written by the driver are compared with what mdir shows, damaged
// long-name entries have to fall back to the short name, and short-name changes are checked both
// for their error codes and for the names left on the volume. Where the driver's writes are
// inspected, the mount lives in an inner block, so that it is gone before the tools open the
// image.
TEST(FatBasisName, ShapesAndFlags) {
    struct Case {
        const char* name;
        const char* basis;  // 11 bytes
        bool exact;
        bool needsLongName;
    };
    // In "verylongname.text" the base is full after VERYLONG and the extension after TEX; the
    // dropped letters clear exact. "archive.tar.gz" splits at its last dot, so the T of "tar"
    // still fits as the eighth byte. "..." leaves no usable character and becomes a single
    // underscore.
    const Case cases[] = {
        {"readme.txt", "README  TXT", true, true},
        {"README.TXT", "README  TXT", true, false},
        {"Program Files", "PROGRAMF   ", false, true},
        {"a+b.c", "A_B     C  ", false, true},
        {"ab", "AB         ", true, true},
        {"a b", "AB         ", false, true},
        {".profile", "PROFILE    ", false, true},
        {"archive.tar.gz", "ARCHIVETGZ ", false, true},
        {"verylongname.text", "VERYLONGTEX", false, true},
        {"...", "_          ", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasisName basis;
        MakeBasisName(U16(c.name), basis);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(basis.name), 11), c.basis);
        EXPECT_EQ(basis.exact, c.exact);
        EXPECT_EQ(basis.needsLongName, c.needsLongName);
    }
    for (const char* bad : {"a:b", "a*b", "x?", "q\"", "tab\there"}) {
        BasisName basis;
        try {
            MakeBasisName(U16(bad), basis);
            // Reached only when nothing was raised; without it a missing error would go unnoticed.
            ADD_FAILURE() << bad;
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), 0x4000au) << bad;
        }
    }
    uint8_t raw[11];
    // A trailing dot is accepted and means an empty extension. The refusals that follow are for a
    // second dot, a base over 8 bytes and an empty base.
    EXPECT_TRUE(MakeExactShortName(u"file.", raw));
    EXPECT_FALSE(MakeExactShortName(u"a.b.c", raw));
    EXPECT_FALSE(MakeExactShortName(u"toolongname.x", raw));
    EXPECT_FALSE(MakeExactShortName(u".x", raw));
}

TEST(FatNames, WrittenNamesAreTheOnesMdirLists) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mdir");
    TestSupport::Sandbox box;
    const std::string image = MakeFatImage(box, "n.img", 4 << 20, "-F 12");
    struct Case {
        const char* name;
        const char* shortName;  // a regular expression
        bool longName;
    };
    // Order matters: the names are written from top to bottom, so the second of two names with the
    // same first six letters finds ~1 taken and gets ~2. "a b" has only two usable letters, so its
    // tail holds four random hex digits, which is why the short names are given as patterns.
    const Case cases[] = {
        {"readme.txt", "README\\.TXT", true}, {"NOTES.TXT", "NOTES\\.TXT", false},
        {"Program Files", "PROGRA~1", true},  {"Program Filesy", "PROGRA~2", true},
        {"a+b.c", "A_B~1\\.C", true},         {"ab", "AB", true},
        {"a b", "AB~[0-9A-F]{4}1", true},     {".profile", "PROFIL~1", true},
        {"abcdefghijklm", "ABCDEF~1", true},  {"abcdefghijklmn", "ABCDEF~2", true},
    };
    {
        FatMount mount(box, "n.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        for (const Case& c : cases) {
            ASSERT_TRUE(FatTesting::WriteWhole(*root, U16(c.name).c_str(), c.name)) << c.name;
        }
        // A forbidden character comes back from this interface as a null file, not as an
        // exception.
        std::unique_ptr<rio_file> refused(root->create_read_write(u"x:y", 0, nullptr));
        EXPECT_EQ(refused, nullptr);
        // 13 units take one long-name entry, 14 take two.
        FATDriver::FATDirectory& dir = mount.fat().Directory(0);
        UString name;
        EXPECT_EQ(dir.ReadLongName(dir.FindByName(u"abcdefghijklm"), name), 1u);
        EXPECT_EQ(U8(name), "abcdefghijklm");
        // The lookup ignores case, but the name read back is in the case it was written in.
        EXPECT_EQ(dir.ReadLongName(dir.FindByName(u"ABCDEFGHIJKLMN"), name), 2u);
        EXPECT_EQ(U8(name), "abcdefghijklmn");
        // Part 2 lies two entries before the short entry. It holds the fourteenth letter, then the
        // terminating zero, then 0xFFFF as fill.
        const FatFormat::LongNameEntry second{
            dir.GetEntry(dir.FindByName(u"abcdefghijklmn") - 2).bytes};
        EXPECT_EQ(second.Unit(0), u'n');
        EXPECT_EQ(second.Unit(1), 0);
        EXPECT_EQ(second.Unit(12), 0xFFFF);
    }
    EXPECT_TRUE(FatTesting::Fsck(image).clean);
    const std::vector<FatTesting::MdirEntry> listing = FatTesting::Mdir(image, "/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        for (const FatTesting::MdirEntry& entry : listing) {
            // Without a long name the short one is compared, which is how NOTES.TXT is found
            // although it has no long-name entry.
            const std::string shown = entry.longName.empty() ? entry.shortName : entry.longName;
            if (shown != c.name) {
                continue;
            }
            found = true;
            EXPECT_TRUE(std::regex_match(entry.shortName, std::regex(c.shortName)))
                << entry.shortName;
            EXPECT_EQ(!entry.longName.empty(), c.longName);
        }
        EXPECT_TRUE(found);
    }
}

TEST(FatNames, BrokenLongNamesLeaveOnlyTheShortName) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    TestSupport::Sandbox box;
    const std::string image = MakeFatImage(box, "n.img", 4 << 20, "-F 12 -R 1");
    box.WriteFile("Long File Name.doc", "text");
    Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' '" + box.File("Long File Name.doc") + "' ::");
    box.WriteFile("file.txt", "lower");
    Sh("MTOOLS_SKIP_CHECK=1 mcopy -i '" + image + "' '" + box.File("file.txt") + "' ::");
    uint64_t root = 0;
    {
        FatMount mount(box, "n.img");
        ASSERT_TRUE(mount.mounted());
        // The fixed FAT12 root directory lies directly before the data area, so going back by its
        // length gives its first byte in the image.
        root = (mount.fat().first_data_sector() - mount.fat().root_directory_sectors()) * 512ull;
        std::unique_ptr<rio_dir> dir = mount.Root();
        // The long name is read correctly before any damage, so the failures provoked below come
        // from the changed byte alone.
        EXPECT_EQ(FatTesting::ReadWhole(*dir, u"long file name.DOC"), "text");
        // Lower-case flags 0x18 without a long name.
        std::unique_ptr<i_dir::iterator> lower(dir->find(u"FILE.TXT"));
        ASSERT_NE(lower, nullptr);
        EXPECT_EQ(U8(lower->name()), "file.txt");
    }
    // Entry 0 is the long-name entry (mcopy wrote one), entry 1 its short entry.
    for (const uint64_t offset : {uint64_t{13}, uint64_t{26}, uint64_t{0}}) {
        SCOPED_TRACE(offset);
        const std::string name = "b" + std::to_string(offset) + ".img";
        // Damages a fresh copy on each pass, so that one changed byte is tested at a time.
        Sh("cp '" + image + "' '" + box.File(name) + "'");
        std::fstream file(box.File(name), std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(root + offset));
        char byte = 0;
        file.get(byte);
        // A file stream needs a seek between reading and writing; this one also returns to the
        // byte just read.
        file.seekp(static_cast<std::streamoff>(root + offset));
        // Each change breaks one condition of ReadLongName. At 13 the checksum no longer fits, at
        // 26 the cluster field becomes 1 instead of 0, and at 0 the sequence number is wrong while
        // the last-part flag stays set.
        file.put(static_cast<char>(byte ^ (offset == 0 ? 0x02 : 0x01)));
        // Closing writes the buffered byte out before the driver opens the image.
        file.close();
        FatMount mount(box, name);
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> dir = mount.Root();
        std::unique_ptr<i_dir::iterator> byLong(dir->find(u"Long File Name.doc"));
        EXPECT_EQ(byLong, nullptr);
        // The short entry itself is untouched, so the file is still found, and its shown name is
        // now the short one.
        std::unique_ptr<i_dir::iterator> byShort(dir->find(u"LONGFI~1.DOC"));
        ASSERT_NE(byShort, nullptr);
        EXPECT_EQ(U8(byShort->name()), "LONGFI~1.DOC");
    }
}

TEST(FatNames, ShortNameChangesAreRefusedOrMoveTheOtherName) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mdir");
    TestSupport::Sandbox box;
    const std::string image = MakeFatImage(box, "n.img", 4 << 20, "-F 12");
    {
        FatMount mount(box, "n.img");
        ASSERT_TRUE(mount.mounted());
        std::unique_ptr<rio_dir> root = mount.Root();
        // PLAIN.TXT is stored without a long name and the other three with one, which the refusals
        // below depend on.
        for (const char16_t* name :
             {u"PLAIN.TXT", u"readme.txt", u"First Long Name", u"Second Long Name"}) {
            ASSERT_TRUE(FatTesting::WriteWhole(*root, name, "x"));
        }
        struct Case {
            const char16_t* name;
            const char16_t* shortName;
            uint32_t code;
        };
        // The cases build on each other: the last one meets a conflict only because the case
        // before it gave FIRST to the first entry. The code 0x40009 is the driver's rename error
        // and 0x40013 its exists error.
        const Case cases[] = {
            {u"First Long Name", u"not an 8.3 name", 0x40009},
            {u"PLAIN.TXT", u"OTHER.TXT", 0x40009},        // no long name
            {u"readme.txt", u"READ.ME", 0x40009},         // its long name is an exact 8.3 name
            {u"First Long Name", u"PLAIN.TXT", 0x40013},  // held by an entry without long name
            {u"First Long Name", u"FIRST", 0},
            {u"Second Long Name", u"FIRST", 0},  // the first entry gets a new tail name
        };
        for (const Case& c : cases) {
            ssfn_request ssfn;
            ssfn.long_name = c.name;
            ssfn.short_name = c.shortName;
            // Clears the error of the previous case, so that an expected 0 is not spoilt by an
            // earlier refusal.
            root->clear_error();
            root->control(&ssfn);
            EXPECT_EQ(root->last_error().GetCode(), c.code) << U8(c.name) << " " << U8(c.shortName);
        }
    }
    EXPECT_TRUE(FatTesting::Fsck(image).clean);
    std::map<std::string, std::string> shortNames;
    for (const FatTesting::MdirEntry& entry : FatTesting::Mdir(image, "/")) {
        shortNames[entry.longName.empty() ? entry.shortName : entry.longName] = entry.shortName;
    }
    EXPECT_EQ(shortNames["Second Long Name"], "FIRST");
    // The basis of "First Long Name" is FIRSTLON; its first six letters and the lowest free digit
    // give FIRSTL~1. The name FIRST does not count against it, being different in its 11 bytes.
    EXPECT_EQ(shortNames["First Long Name"], "FIRSTL~1");
    // The refused requests have left this entry's name alone.
    EXPECT_EQ(shortNames["PLAIN.TXT"], "PLAIN.TXT");
}

}  // namespace CORVALEN_UNIT
}  // namespace
