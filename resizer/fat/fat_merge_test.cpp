// The merge of two FAT volumes into a third image (checked with fsck.fat, mcopy and mdir), and
// the names the merged directory gets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/util/little_endian.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_merge.h"
#include "resizer/fat/testing/fat_images.h"
#include "resizer/utilities.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;

// Directory entries built in memory.
struct Entries {
    // The bytes start out zero, so a slot no test has filled begins with 0, which marks the end of
    // a FAT directory.
    explicit Entries(size_t count) : bytes(count * 32, 0) {}
    uint8_t* At(size_t i) { return bytes.data() + i * 32; }
    // Copies exactly 11 bytes, so the name has to come blank-padded in its 8+3 form without a dot.
    // The default attribute 0x10 is a directory; the tests pass 0x08 for a volume label and 0x20
    // for a file.
    void Short(size_t i, const char* eleven, uint8_t attribute = 0x10) {
        std::memcpy(At(i), eleven, 11);
        At(i)[11] = attribute;
    }
    // One long-name entry holding up to 13 units of the text from unit `from`.
    void Long(size_t i, const std::u16string& text, size_t from, uint8_t ordinal) {
        // The units of a long name sit in three runs that step around the attribute at 11, the
        // type at 12, the checksum at 13 and the cluster field at 26. The checksum byte is not
        // filled in here, so entries built this way carry 0 there.
        static constexpr uint8_t kPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        uint8_t* e = At(i);
        e[0] = ordinal;
        e[11] = 0x0F;
        for (size_t u = 0; u < 13; ++u) {
            const size_t at = from + u;
            // A text that ends inside the entry gets one 0 unit and then 0xFFFF as filler. "Data"
            // from unit 0 gives four letters, a 0 and eight times 0xFFFF.
            const uint16_t unit = at < text.size() ? text[at] : at == text.size() ? 0 : 0xFFFF;
            little_endian::PutLe16(e + kPlaces[u], unit);
        }
    }
    std::vector<uint8_t> bytes;
};

// Cleans the name first and then compares it with the entries, the order in which a merge
// directory name is formed. The buffer holds the longest name of 255 units and its terminator.
std::u16string Unique(const std::u16string& name, Entries& entries) {
    char16_t buffer[256] = {};
    CleanMergeName(name.c_str(), buffer);
    MakeUniqueMergeName(buffer, entries.bytes.data(), entries.bytes.size() / 32);
    return buffer;
}

std::u16string Cleaned(const std::u16string& name) {
    char16_t buffer[256] = {};
    CleanMergeName(name.c_str(), buffer);
    return buffer;
}

TEST(FatMergeNames, CleaningReplacesForbiddenCharactersAndCutsTrailingDotsAndBlanks) {
    // Forbidden characters inside the name turn into underscores, but at the end they are dropped
    // with the dots and blanks: the "?" here leaves no third underscore, and "x|" below becomes
    // "x". A name of which nothing remains becomes "_".
    EXPECT_EQ(Cleaned(u"a:b*c?. . "), u"a_b_c");
    EXPECT_EQ(Cleaned(u". . ."), u"_");
    EXPECT_EQ(Cleaned(u"x|"), u"x");
    EXPECT_EQ(Cleaned(std::u16string(300, u'n')).size(), 255u);
}

TEST(FatMergeNames, CollisionWithAShortNameGetsANumberAndATail) {
    Entries root(16);
    root.Short(0, "MYLABEL    ", 0x08);
    root.Short(1, "DATA       ");
    char16_t name[256] = {};
    CleanMergeName(u"Data", name);
    // The name buffer is both input and output: AddMergeEntry makes it unique itself and leaves
    // the final name in it. The comparison ignores case, so "Data" collides with the short name
    // DATA.
    AddMergeEntry(root.bytes.data(), 16, name, 0x12345678, 77);
    EXPECT_EQ(std::u16string(name), u"Data (2)");
    // One long-name entry, then the short entry.
    EXPECT_EQ(root.At(2)[0], 0x41);
    // The ordinal 0x41 checked above is 1 with the last-entry bit 0x40: "Data (2)" has 8 units and
    // fits the 13 of a single entry. Attribute 0x0F marks it as a long-name entry.
    EXPECT_EQ(root.At(2)[11], 0x0F);
    // The blank is dropped, which leaves DATA(2), and its first six characters are followed by the
    // tail ~1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.At(3)), 11), "DATA(2~1   ");
    // The checksum ties the long name to its short entry; drivers ignore a long name whose
    // checksum does not match.
    EXPECT_EQ(root.At(2)[13], ShortNameChecksum(root.At(3)));
    EXPECT_EQ(root.At(3)[11], 0x10);
    EXPECT_EQ(little_endian::GetLe16(root.At(3) + 26), 77);
    EXPECT_EQ(root.At(4)[0], 0);
}

// "Exact" means that the short name needs no numeric tail. "Data" loses just its capitalisation,
// so it is exact, yet it needs a long name to keep the small letters. In "a+b.longext" the plus
// sign is replaced and the extension cut to three characters, so that one is not exact.
TEST(FatMergeNames, CapitalsOnlyMakeAnExactNameWithALongName) {
    const ShortName alias = MakeShortName(u"Data");
    EXPECT_TRUE(alias.exact);
    EXPECT_TRUE(alias.needsLongName);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(alias.bytes), 11), "DATA       ");
    const ShortName plain = MakeShortName(u"README.TXT");
    EXPECT_TRUE(plain.exact);
    EXPECT_FALSE(plain.needsLongName);
    const ShortName odd = MakeShortName(u"a+b.longext");
    EXPECT_FALSE(odd.exact);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(odd.bytes), 11), "A_B     LON");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MakeShortName(u"..x").bytes), 11),
              "X          ");
}

TEST(FatMergeNames, LongNamesAreReadWithinTheirOwnRun) {
    Entries root(8);
    // "Data" belongs to XYZ only; ABC right after it has no long name, and the first entry of
    // the root has nothing before it.
    root.Short(0, "FIRST      ");
    root.Long(1, u"Data", 0, 0x41);
    root.Short(2, "XYZ        ");
    root.Short(3, "ABC        ");
    // Found through the long name of XYZ, since no short name here reads DATA. The other names
    // test the short names beside that run, including slot 0, where a backward search for long
    // entries has to stop at once.
    EXPECT_EQ(Unique(u"Data", root), u"Data (2)");
    EXPECT_EQ(Unique(u"First", root), u"First (2)");
    EXPECT_EQ(Unique(u"abc", root), u"abc (2)");
    EXPECT_EQ(Unique(u"Other", root), u"Other");
}

TEST(FatMergeNames, AShortEntryIsNoPartOfTheNextEntrysLongName) {
    Entries root(4);
    // A file whose short-name bytes, read as long-name units, spell "Data".
    const char bytes[11] = {'X', 'D', 0, 'a', 0, 't', 0, 'a', 0, 0, 0};
    std::memcpy(root.At(0), bytes, 11);
    // The attribute 0x20 is what tells this entry from a long-name entry. Read at the offsets 1,
    // 3, 5, 7 and 9, its bytes would give "Data" and a 0, and the name would wrongly count as
    // taken.
    root.At(0)[11] = 0x20;
    root.Short(1, "ABC        ");
    EXPECT_EQ(Unique(u"Data", root), u"Data");
}

TEST(FatMergeNames, ALongCollidingNameIsCutSoThatItsSuffixFits) {
    const std::u16string name(255, u'q');
    Entries root(24);
    // 255 units need 20 entries of 13. They are stored last part first: slot 0 holds the text from
    // unit 247 with ordinal 20 | 0x40, slot 19 the text from unit 0 with ordinal 1.
    for (size_t part = 0; part < 20; ++part) {
        root.Long(part, name, (19 - part) * 13,
                  static_cast<uint8_t>((20 - part) | (part == 0 ? 0x40 : 0)));
    }
    root.Short(20, "QQQQQQ~1   ");
    const std::u16string unique = Unique(name, root);
    EXPECT_EQ(unique.size(), 255u);
    // The suffix has 4 units, so the name is cut to 251 to stay within 255.
    EXPECT_EQ(unique.substr(251), u" (2)");
    char16_t buffer[256] = {};
    // The terminator is not copied; the zero-filled buffer supplies it at index 255.
    std::memcpy(buffer, unique.c_str(), unique.size() * 2);
    // 20 long-name entries and the short one need more than the three places left.
    const Common::Error error = Raised([&] { AddMergeEntry(root.bytes.data(), 24, buffer, 0, 5); });
    EXPECT_EQ(TextOf(error), "Internal error: no space in root directory");
    // The first free slot is untouched, so a merge entry that does not fit leaves nothing half
    // written.
    EXPECT_EQ(root.At(21)[0], 0);
}

TEST(FatMergeNames, FullMergedDirectoryIsAnInternalError) {
    Entries dir(4);
    for (size_t i = 0; i < 3; ++i) {
        dir.Short(i, "FILE       ", 0x20);
    }
    // Two entries are needed, and three of the four slots are taken.
    const Common::Error error = Raised([&] { InsertDotEntries(dir.bytes.data(), 4, 0, 9); });
    EXPECT_EQ(TextOf(error), "Internal error: no space in merged directory");
    Entries room(5);
    room.Short(0, "FILE       ", 0x20);
    // The dot entries must come first in a directory, so the existing file moves from slot 0 to
    // slot 2. The 9 ends up as the cluster of ".".
    InsertDotEntries(room.bytes.data(), 5, 0, 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(room.At(0)), 11), ".          ");
    EXPECT_EQ(little_endian::GetLe16(room.At(0) + 26), 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(room.At(1)), 11), "..         ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(room.At(2)), 11), "FILE       ");
}

struct MergeCase {
    const char* name;
    const char* firstMkfs;
    uint64_t firstMegabytes;
    const char* secondMkfs;
    uint64_t secondMegabytes;
    // Passed on as FsOptions::FS; the cases use 9 for a FAT16 target and 10 for FAT32.
    int32_t type;
    uint8_t blockSize;
    uint64_t sectors;
};

class FatMergeTest : public ::testing::TestWithParam<MergeCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
    }
    std::string Extract(const std::string& image, const std::string& name) {
        const std::string out = box.File(name);
        // The directory is made afresh, so that files of an earlier extraction cannot show up in
        // the diff.
        TestSupport::ShellChecked("rm -rf " + Quote(out) + " && mkdir " + Quote(out));
        Mtools(image, "mcopy -s -n -m ::/ " + Quote(out));
        return out;
    }
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

TEST_P(FatMergeTest, MergedVolumeHoldsBothTrees) {
    const MergeCase& c = GetParam();
    const std::string one = MakeFatImage(box, "one.img", c.firstMegabytes << 20, c.firstMkfs);
    FillTree(box, one);
    // This directory makes the merge name "Data" collide, which forces "Data (2)" in the target.
    Mtools(one, "mmd ::/DATA");
    const std::string two = MakeFatImage(box, "two.img", c.secondMegabytes << 20, c.secondMkfs);
    FillTree(box, two);
    // A label of its own for the second volume lets the check below tell that the target takes the
    // label of the first.
    Mtools(two, "mlabel ::SECOND");
    const std::string a = Extract(one, "a");
    const std::string b = Extract(two, "b");
    const std::string sums = Md5Of(one) + Md5Of(two);
    const std::string target = box.MakeImage("dst.img", c.sectors * 512);
    OpenedImage first(one);
    OpenedImage second(two);
    OpenedImage to(target);
    PartitionParameters firstRecord = first.Record();
    PartitionParameters secondRecord = second.Record();
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = c.type;
    options.BlockSize = c.blockSize;
    const std::u16string name = u"Data";
    // The options hold just a pointer, so the string has to outlive the call to MergePartitions.
    options.MergeDirName = name.c_str();
    const Common::Error error =
        MergePartitions(destination, firstRecord, secondRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    // The images are released before the checksums and the outside tools look at the files.
    first.image.reset();
    second.image.reset();
    to.image.reset();
    EXPECT_EQ(Md5Of(one) + Md5Of(two), sums);
    FsckClean(target);
    EXPECT_EQ(FatGeometry(target).BadClusters(), std::vector<uint32_t>{});
    EXPECT_EQ(LabelOf(target), "MYLABEL");
    std::string listing;
    TestSupport::Shell("MTOOLS_SKIP_CHECK=1 mdir -a -i " + Quote(target) + " ::/", &listing);
    EXPECT_NE(listing.find("DATA(2~1     <DIR>"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Data (2)"), std::string::npos) << listing;
    const std::string m = Extract(target, "m");
    // The root must equal the first tree once the merged directory is left out; that directory
    // must equal the second tree.
    TestSupport::ShellChecked("diff -r -x 'Data (2)' " + Quote(a) + " " + Quote(m));
    TestSupport::ShellChecked("diff -r " + Quote(b) + " " + Quote(m + "/Data (2)"));
}

TEST_F(FatMergeTest, MergeToTheOtherKindTakesTheOtherKindsTemplateOfTheLoader) {
    const std::string one = MakeFatImage(box, "one.img", 16u << 20, "-F 16 -s 2");
    // The NT loader's name in the first volume's boot code area.
    Poke(one, 62 + 100, "NTLDR      ");
    const std::string two = MakeFatImage(box, "two.img", 16u << 20, "-F 16 -s 4");
    const std::string sums = Md5Of(one) + Md5Of(two);
    const std::string target = box.MakeImage("dst.img", 600000 * 512);
    OpenedImage first(one);
    OpenedImage second(two);
    OpenedImage to(target);
    PartitionParameters firstRecord = first.Record();
    PartitionParameters secondRecord = second.Record();
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = 10;
    const std::u16string name = u"Data";
    options.MergeDirName = name.c_str();
    const Common::Error error =
        MergePartitions(destination, firstRecord, secondRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    first.image.reset();
    second.image.reset();
    to.image.reset();
    EXPECT_EQ(Md5Of(one) + Md5Of(two), sums);
    FsckClean(target);
    // The FAT32 NT loader's boot sector: its jump, OEM name and loader name.
    const std::string boot = Peek(target, 0, 512);
    // The jump 0x58 counts from offset 2 and so lands at 90, where FAT32 boot code starts; a FAT16
    // sector would have 0x3C, which leads to 62.
    EXPECT_EQ(boot.substr(0, 11), std::string("\xEB\x58\x90MSWIN4.1"));
    EXPECT_NE(boot.find("NTLDR      ", 90), std::string::npos);
}

// The source cluster sizes differ from the target's in most cases, so clusters have to be
// regrouped. In the second case the target is far smaller than the first source, 120000 sectors
// against 614400, so the merge depends on the space used and not on the volume size.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatMergeTest,
    ::testing::Values(
        MergeCase{"Fat16WithFat32IntoFat32", "-F 16 -s 2", 16, "-F 32 -s 1", 40, 10, 8, 600000},
        MergeCase{"Fat32WithFat16IntoFat16", "-F 32 -s 8", 300, "-F 16 -s 4", 16, 9, 2, 120000},
        MergeCase{"Fat12WithFat16IntoFat16", "-F 12 -s 2", 4, "-F 16 -s 1", 20, 9, 4, 100000},
        MergeCase{"Fat32WithLargeClusterFat16IntoFat32", "-F 32 -s 1", 40, "-F 16 -s 8", 16, 10, 8,
                  600000},
        MergeCase{"Fat16WithFat12IntoFat32", "-F 16 -s 4", 16, "-F 12 -s 8", 8, 10, 1, 300000}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
