/*
 * Checks the type classes and the type names against expectations written out independently of the
 * code under test. The class tests compare each predicate with a set of members or a table of
 * cases. The name tests parse one long string into a map from type to name, then hold both the
 * disk model's names and the shared list of named types against it. The map's ascending order is
 * what lets the last test walk it in step with the rows of that list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fdisk/ver2/mbr_type_classes.h"
#include "fdisk/ver2/mbr_type_names.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// One predicate with the full set of types it must accept; a type missing from members is expected
// to be refused, so an omission here fails just like a wrong predicate.
struct ClassCase {
    const char* name;
    std::function<bool(uint32_t)> test;
    std::set<uint32_t> members;
};

// Each class holds exactly its listed types among all byte values and a few beyond.
TEST(MbrTypeClasses, EachClassHoldsExactlyItsTypes) {
    const ClassCase cases[] = {
        {"IsFat16ChsType", IsFat16ChsType, {0x01, 0x04, 0x06}},
        {"IsFat16Type", IsFat16Type, {0x01, 0x04, 0x06, 0x0E}},
        {"IsFat32Type", IsFat32Type, {0x0B, 0x0C}},
        {"IsFatType", IsFatType, {0x01, 0x04, 0x06, 0x0E, 0x0B, 0x0C}},
        {"IsFatOrNtfsType", IsFatOrNtfsType, {0x01, 0x04, 0x06, 0x07, 0x0B, 0x0C, 0x0E}},
        {"IsFat16ChsOrNtfsType", IsFat16ChsOrNtfsType, {0x01, 0x04, 0x06, 0x07}},
        {"IsLbaType", IsLbaType, {0x0C, 0x0E, 0x0F}},
        {"IsQnxType", IsQnxType, {0x4D, 0x4E, 0x4F}},
        {"IsServiceOrContainerType",
         IsServiceOrContainerType,
         {0x05, 0x0F, 0x12, 0x84, 0xA0, 0xDE, 0xFE}},
        {"IsDiskOwnerType", IsDiskOwnerType, {0x42, 0x44, 0x54, 0x55, 0xEE}},
        {"Mbr::IsExtendedType", Mbr::IsExtendedType, {0x05, 0x0F, 0x85}},
    };
    for (const ClassCase& c : cases) {
        // Running to 0x1FF covers each byte value and then the same low bytes with bit 8 set, so
        // 0x104 must be refused although 0x04 is a FAT16 type. The count of a set is 0 or 1, which
        // makes the comparison a plain membership test.
        for (uint32_t type = 0; type < 0x200; ++type)
            EXPECT_EQ(c.test(type), c.members.count(type) == 1) << c.name << " " << type;
        // Only the low byte would alias these onto members.
        for (uint32_t type : {0x101u, 0x10Bu, 0x1000006u, 0xFFFFFFFFu})
            EXPECT_FALSE(c.test(type)) << c.name << " " << type;
    }
}

TEST(MbrTypeClasses, DataTypes) {
    struct Case {
        uint32_t type;
        bool data;
        bool dataCheckingOwner;
    };
    // The owner types 0x42, 0x44, 0x54, 0x55 and 0xEE are the rows where the two answers differ.
    // 0x12 remains data although it is a service type, and 0x100 counts as data because the
    // function refuses just zero and the listed types, without a range check.
    const Case cases[] = {
        {0x00, false, false}, {0x05, false, false}, {0x0F, false, false}, {0x85, false, false},
        {0x42, true, false},  {0x44, true, false},  {0x54, true, false},  {0x55, true, false},
        {0xEE, true, false},  {0x07, true, true},   {0x83, true, true},   {0x0B, true, true},
        {0x12, true, true},   {0x1B, true, true},   {0xFF, true, true},   {0x100, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDataType(c.type, false), c.data) << c.type;
        EXPECT_EQ(IsDataType(c.type, true), c.dataCheckingOwner) << c.type;
    }
}

TEST(MbrTypeClasses, SameClassOfTwoTypes) {
    struct Case {
        uint32_t a, b;
        bool same16Or32;
        bool sameFat;
    };
    // The second row group separates the two functions: 0x06 with 0x0B is one FAT class but not
    // one FAT16 or FAT32 class. The pairs with 0x16, 0x1B and 0x1C show that the hidden variants
    // belong to no FAT class, so they match nothing but themselves.
    const Case cases[] = {
        {0x06, 0x0E, true, true},   {0x01, 0x04, true, true},   {0x0B, 0x0C, true, true},
        {0x06, 0x0B, false, true},  {0x0E, 0x0C, false, true},  {0x06, 0x07, false, false},
        {0x07, 0x07, true, true},   {0x83, 0x83, true, true},   {0x83, 0x82, false, false},
        {0x06, 0x16, false, false}, {0x0B, 0x1B, false, false}, {0x1B, 0x1C, false, false},
    };
    for (const Case& c : cases) {
        // Each pair is tried in both orders, since the answer must not depend on which type comes
        // first.
        for (auto [a, b] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
            EXPECT_EQ(IsSameFat16Or32Class(a, b), c.same16Or32) << a << " " << b;
            EXPECT_EQ(IsSameFatClass(a, b), c.sameFat) << a << " " << b;
        }
    }
}

// The names as the disk model spells them.
const char* const kNames =
    "0x00 \"Unused\"; 0x01 \"FAT12\"; 0x02 \"Xenix root\"; 0x03 \"Xenix /usr\"; 0x04 "
    "\"FAT16(<32M)\"; "
    "0x05 \"Extended\"; 0x06 \"FAT16\"; 0x07 \"NTFS, HPFS\"; 0x08 \"AIX Boot\"; 0x09 \"AIX Data\"; "
    "0x0A \"OS/2 BootManager\"; 0x0B \"FAT32\"; 0x0C \"FAT32 LBA\"; 0x0E \"FAT16 LBA\"; "
    "0x0F \"Extended LBA\"; 0x10 \"Opus\"; 0x11 \"Hidden FAT12\"; 0x12 \"Compaq Setup\"; "
    "0x13 \"B-TRON\"; 0x14 \"Hidden FAT16(<32M)\"; 0x16 \"Hidden FAT16\"; 0x17 \"Hidden NTFS, "
    "HPFS\"; "
    "0x18 \"AST WinSwap\"; 0x19 \"Photon\"; 0x1B \"Hidden FAT32\"; 0x1C \"Hidden FAT32 LBA\"; "
    "0x1E \"Hidden FAT16 LBA\"; 0x20 \"OFS1\"; 0x22 \"Oxygen\"; 0x24 \"NEC DOS\"; 0x35 \"OS/2 "
    "JFS\"; "
    "0x38 \"Theos 3.x\"; 0x39 \"Theos 4.x spanned, Plan 9\"; 0x3A \"Theos 4.x 4G\"; "
    "0x3B \"Theos 4.x extended\"; 0x3C \"PartitionMagic\"; 0x40 \"Venix\"; "
    "0x41 \"Minix, PersonalRisc Boot\"; 0x42 \"LDM, SFS, LinuxSwp/DR-DOS\"; "
    "0x43 \"LinuxNat/DR-DOS\"; 0x44 \"Roxio GoBack\"; 0x45 \"Eumel/Ergos 45h, Boot-US\"; "
    "0x46 \"Eumel/Ergos 46h\"; 0x47 \"Eumel/Ergos 47h\"; 0x48 \"Eumel/Ergos 48h\"; "
    "0x4D \"QNX 4.x first\"; 0x4E \"QNX 4.x second\"; 0x4F \"QNX 4.x third, Oberon\"; "
    "0x50 \"DM R/O, Lynx RTOS\"; 0x51 \"DM6 Aux1, DM R/W\"; 0x52 \"CP/M, Microport System V\"; "
    "0x53 \"DM6 Aux3\"; 0x54 \"Ontrack DDO\"; 0x55 \"EZ-BIOS\"; 0x56 \"GoldenBow VFeature\"; "
    "0x57 \"DrivePro\"; 0x5C \"Priam EDisk\"; 0x61 \"SpeedStor\"; 0x63 \"Unix\"; "
    "0x64 \"NetWare 2.x, PC-ARMOUR\"; 0x65 \"NetWare 3.x+\"; 0x67 \"Novell 67h\"; 0x68 \"Novell "
    "68h\"; "
    "0x69 \"Novell 69h\"; 0x70 \"DiskSecure Multi-Boot\"; 0x74 \"Scramdisk\"; 0x75 \"PC/IX\"; "
    "0x78 \"XOSL\"; 0x7E \"Linux VSF Public area\"; 0x7F \"Linux VSF Metadata\"; "
    "0x80 \"MINIX 1.1-1.4a\"; 0x81 \"MINIX 1.4b+, ADM\"; 0x82 \"Linux swap, Solaris\"; "
    "0x83 \"Linux native\"; 0x84 \"Hibernation, OS/2 C: Hidden\"; 0x85 \"Linux Extended\"; "
    "0x86 \"FAT16 volume set\"; 0x87 \"NTFS volume set\"; 0x8A \"AiR-BOOT\"; "
    "0x8B \"FAT32 volume set\"; 0x8C \"FAT32 LBA volume set\"; 0x8D \"Free FDISK FAT12\"; "
    "0x8E \"Linux LVM\"; 0x90 \"Free FDISK FAT16(<32M)\"; 0x91 \"Free FDISK extended\"; "
    "0x92 \"Free FDISK FAT16\"; 0x93 \"Amoeba native\"; 0x94 \"Amoeba BBT\"; 0x95 \"MIT EXOPC\"; "
    "0x97 \"Free FDISK FAT32\"; 0x98 \"Free FDISK FAT32 LBA\"; 0x99 \"DCE376\"; "
    "0x9A \"Free FDISK FAT16 LBA\"; 0x9B \"Free FDISK extended LBA\"; 0x9F \"BSDI\"; "
    "0xA0 \"Laptop hibernation\"; 0xA1 \"NEC hibernation\"; 0xA5 \"FreeBSD, BSD/386\"; "
    "0xA6 \"OpenBSD\"; 0xA7 \"NEXTSTEP\"; 0xA8 \"Apple UFS\"; 0xA9 \"NetBSD\"; "
    "0xAA \"Olivetti service\"; 0xAB \"Apple Booter\"; 0xAE \"ShagOS native\"; 0xAF \"ShagOS "
    "swap\"; "
    "0xB0 \"BootStar Dummy\"; 0xB7 \"BSDI old native\"; 0xB8 \"BSDI old swap\"; "
    "0xBB \"Quelmar Hidden\"; 0xBC \"Quelmar Sheltra\"; 0xBE \"Solaris 8 boot\"; "
    "0xC0 \"CTOS, REAL/32 small\"; 0xC1 \"DR-DOS FAT12\"; 0xC2 \"Hidden Linux swap\"; "
    "0xC3 \"Hidden Linux native\"; 0xC4 \"DR-DOS FAT16(<32M)\"; "
    "0xC6 \"DR-DOS FAT16, FAT16 set corrupted\"; 0xC7 \"Syrinx boot, NTFS set corrupted\"; "
    "0xCB \"DR-DOS FAT32\"; 0xCC \"DR-DOS FAT32 LBA\"; 0xCD \"CTOS memdump\"; "
    "0xCE \"DR-DOS FAT16 LBA\"; 0xD0 \"REAL/32 big\"; 0xD1 \"Multiuser DOS FAT12\"; "
    "0xD4 \"Multiuser DOS FAT16(<32M)\"; 0xD5 \"Multiuser DOS Extended\"; "
    "0xD6 \"Multiuser DOS FAT16\"; 0xD8 \"CP/M-86\"; 0xDB \"Concurrent DOS, CTOS\"; "
    "0xDD \"Hidden CTOS memdump\"; 0xDE \"EISA configuration\"; 0xDF \"DG/UX\"; 0xE0 \"ST AVFS\"; "
    "0xE1 \"SpeedStor FAT12\"; 0xE3 \"SpeedStor R/O\"; 0xE4 \"SpeedStor FAT16\"; 0xEB \"BeOS\"; "
    "0xED \"BootIt EMBR\"; 0xEE \"GPT\"; 0xEF \"EFI\"; 0xF0 \"Linux/PA-RISC boot\"; "
    "0xF1 \"StorageDimensions\"; 0xF2 \"DOS Secondary\"; 0xF4 \"SpeedStor large, Prologue "
    "single\"; "
    "0xF5 \"Prologue multi\"; 0xFB \"VMware native\"; 0xFC \"VMware swap\"; 0xFD \"Linux RAID\"; "
    "0xFE \"PS/2 IML, SpeedStor(>1024), LanStep\"; 0xFF \"Xenix BBT\".";

// Turns the name list into a map. A type listed twice would overwrite its earlier entry and an
// entry in another form would be skipped silently; the size check in the first name test catches
// both.
std::map<uint32_t, std::string> ExpectedNames() {
    std::map<uint32_t, std::string> names;
    const std::string text = kNames;
    // Two uppercase hex digits, a space and a quoted text; the text runs to the next quote, so
    // commas and semicolons inside a name do no harm.
    const std::regex pair("0x([0-9A-F]{2}) \"([^\"]*)\"");
    // The iterator refers to text and pair without owning them, so both must be named variables
    // that outlive the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair);
         it != std::sregex_iterator(); ++it) {
        // Group 1 is read as hexadecimal: the entry 0x45 gives key 69 with the name "Eumel/Ergos
        // 45h, Boot-US".
        names[std::stoul((*it)[1].str(), nullptr, 16)] = (*it)[2].str();
    }
    return names;
}

TEST(MbrTypeNames, EveryNamedTypeHasItsNameAndNoOtherTypeHasOne) {
    const std::map<uint32_t, std::string> expected = ExpectedNames();
    // Stops the test if the parsing lost an entry; otherwise the loop below would take a named
    // type for an unnamed one.
    ASSERT_EQ(expected.size(), 151u);
    for (uint32_t type = 0; type < 0x100; ++type) {
        const char* name = TypeName(type);
        auto it = expected.find(type);
        if (it == expected.end()) {
            EXPECT_EQ(name, nullptr) << type;
        } else {
            // Must be an assertion that ends the test, because building a std::string from a null
            // pointer in the next check is undefined.
            ASSERT_NE(name, nullptr) << type;
            EXPECT_EQ(std::string(name), it->second) << type;
        }
    }
    // 0x0D falls in the gap between 0x0C and 0x0E, so the lookup must not settle for a
    // neighbouring row. The next two checks take the last and the first row.
    EXPECT_EQ(TypeName(0x0D), nullptr);
    EXPECT_STREQ(TypeName(0xFF), "Xenix BBT");
    EXPECT_STREQ(TypeName(0x00), "Unused");
    // Cut to a byte, 0x107 would find the name of 0x07, and the others those of 0x00 or 0xFF.
    for (uint32_t type : {0x100u, 0x107u, 0x1FFu, 0xFFFFFFFFu})
        EXPECT_EQ(TypeName(type), nullptr) << type;
}

// Another layer's table gives its own texts for the same types and finds them with the same
// lookup.
TEST(MbrTypeNames, AnotherTableOfTextsUsesTheSameLookup) {
    // Owns the characters the table points to. The pointers are taken in a second loop, after the
    // last push_back, because growth moves the strings and can leave earlier c_str() results
    // dangling.
    std::vector<std::string> storage;
    MbrTypeTexts texts{};
    for (size_t i = 0; i < texts.size(); ++i)
        storage.push_back("row " + std::to_string(i));
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = storage[i].c_str();
    const std::map<uint32_t, std::string> expected = ExpectedNames();
    // Counts rows while the map yields types in ascending order: 0x00 is row 0, and 0x0E is row 13
    // because 0x0D is absent. The indexing stays in range as long as the name list has no more
    // than 151 types.
    size_t row = 0;
    for (const auto& [type, name] : expected) {
        EXPECT_EQ(kMbrNamedTypes[row], type);
        // Compares the characters, not the pointers, so the row number in the text shows which row
        // the lookup chose.
        EXPECT_EQ(LookUpMbrTypeName(type, texts), storage[row]);
        ++row;
    }
    EXPECT_EQ(LookUpMbrTypeName(0x0D, texts), nullptr);
    EXPECT_EQ(LookUpMbrTypeName(0x1FF, texts), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
