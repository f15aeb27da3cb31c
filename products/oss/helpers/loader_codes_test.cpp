#include "products/oss/helpers/loader_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "products/oss/testing/memory_dir.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// Sector 0 of a file system made by the real tool on an image file.
std::vector<uint8_t> boot_sector_of(const std::string& make, uint64_t bytes) {
    TestSupport::Sandbox box;
    std::string image = box.MakeImage("fs.img", bytes);
    ShellChecked(ToolCommand(make + " '" + image + "'"));
    std::string all = TestSupport::ReadFile(image);
    EXPECT_GE(all.size(), 512u);
    return std::vector<uint8_t>(all.begin(), all.begin() + std::min<size_t>(512, all.size()));
}

void put(std::vector<uint8_t>& sector, size_t offset, std::string_view text) {
    ASSERT_LE(offset + text.size(), sector.size());
    std::memcpy(sector.data() + offset, text.data(), text.size());
}

const std::vector<std::pair<std::string, int>> kFatNames = {{"IO      SYSMSDOS   SYS", 0},
                                                            {"PTSBIO  SYS", 1},
                                                            {"PTSDOS  SYS", 2},
                                                            {"KERNEL  SYS", 3},
                                                            {"$LDR$      ", 4},
                                                            {"NTLDR      ", 5},
                                                            {"BOOTMGR    ", 6},
                                                            {"IBMBIO  COM", 7},
                                                            {"OS2BOOT", 8},
                                                            {"F11     SYS", 9},
                                                            {"TORVLAN SYS", 12}};

struct FatLayout {
    const char* make;
    uint64_t bytes;
    size_t areaStart;
    size_t areaLength;
    int (*code)(std::span<const uint8_t>);
};

class FatLoaderCode : public ::testing::TestWithParam<FatLayout> {};

TEST_P(FatLoaderCode, EachNameAtBothEndsOfTheCodeAreaAndNotPastThem) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    const FatLayout& l = GetParam();
    std::vector<uint8_t> made = boot_sector_of(l.make, l.bytes);
    ASSERT_EQ(made.size(), 512u);
    // mkfs.fat's own boot code names no loader.
    EXPECT_EQ(l.code(made), oss::kLoaderOtherFat);
    for (const auto& [name, code] : kFatNames) {
        std::vector<uint8_t> s = made;
        put(s, l.areaStart, name);
        EXPECT_EQ(l.code(s), code) << name << " at the start";
        s = made;
        put(s, l.areaStart + l.areaLength - name.size(), name);
        EXPECT_EQ(l.code(s), code) << name << " at the end";
        // Starting one byte before the area, or running one byte past it: not seen.
        s = made;
        put(s, l.areaStart - 1, name);
        EXPECT_EQ(l.code(s), oss::kLoaderOtherFat) << name << " starting before the area";
        s = made;
        put(s, l.areaStart + l.areaLength - name.size() + 1, name);
        EXPECT_EQ(l.code(s), oss::kLoaderOtherFat) << name << " running past the end";
    }
    // Two names: the one earlier in the search order wins, wherever it stands.
    std::vector<uint8_t> s = made;
    put(s, l.areaStart + 10, "BOOTMGR    ");
    put(s, l.areaStart + 200, "NTLDR      ");
    EXPECT_EQ(l.code(s), oss::kLoaderNtldr);
    put(s, l.areaStart + 300, "KERNEL  SYS");
    EXPECT_EQ(l.code(s), oss::kLoaderKernelSys);
}

INSTANTIATE_TEST_SUITE_P(
    Oracle, FatLoaderCode,
    ::testing::Values(FatLayout{"mkfs.fat -F 16", 16 << 20, 62, 448, oss::fat_loader_code},
                      FatLayout{"mkfs.fat -F 32", 40 << 20, 90, 420, oss::fat32_loader_code}));

TEST(NtfsLoaderCode, NamesInTheCodeAreaOfAnMkntfsBootSector) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    std::vector<uint8_t> made = boot_sector_of("mkntfs -q -F -f", 8 << 20);
    ASSERT_EQ(made.size(), 512u);
    EXPECT_EQ(oss::ntfs_loader_code(made), oss::kLoaderTorvlan);

    using namespace std::string_view_literals;
    std::vector<uint8_t> s = made;
    put(s, 80, "$\0L\0D\0R\0$\0"sv);
    EXPECT_EQ(oss::ntfs_loader_code(s), oss::kLoaderLdr);
    put(s, 200, "NTLDR ");
    EXPECT_EQ(oss::ntfs_loader_code(s), oss::kLoaderLdr);
    s = made;
    put(s, 510 - 6, "NTLDR ");
    put(s, 300, "BOOTMGR ");
    EXPECT_EQ(oss::ntfs_loader_code(s), oss::kLoaderNtldr);
    s = made;
    put(s, 100, "BOOTMGR ");
    EXPECT_EQ(oss::ntfs_loader_code(s), oss::kLoaderBootmgr);
    // The 8-bit "$LDR$" is not the 16-bit one; a name before offset 80 is outside the area.
    s = made;
    put(s, 90, "$LDR$     ");
    put(s, 72, "NTLDR ");
    EXPECT_EQ(oss::ntfs_loader_code(s), oss::kLoaderTorvlan);
}

TEST(OtherLoaderCode, TorvlanAnywhere) {
    std::vector<uint8_t> s(512, 0);
    EXPECT_EQ(oss::other_loader_code(s), oss::kLoaderOther);
    put(s, 0, "TORVLAN SYS");
    EXPECT_EQ(oss::other_loader_code(s), oss::kLoaderTorvlan);
    s.assign(512, 0);
    put(s, 501, "TORVLAN SYS");
    EXPECT_EQ(oss::other_loader_code(s), oss::kLoaderTorvlan);
    // A short buffer is searched as far as it goes and never beyond.
    std::vector<uint8_t> shortSector(40, 0);
    EXPECT_EQ(oss::fat_loader_code(shortSector), oss::kLoaderOtherFat);
    EXPECT_EQ(oss::ntfs_loader_code(shortSector), oss::kLoaderTorvlan);
}

TEST(NtldrVersion, ByteAfterTheLoaderMark) {
    oss_testing::memory_dir root;
    EXPECT_EQ(oss::ntldr_version(&root), 0);
    root.put(u"ntldr", "");
    EXPECT_EQ(oss::ntldr_version(&root), 0);
    root.put(u"ntldr", std::string("MZ\0\0", 4) + "junk os loader v5.01 more");
    EXPECT_EQ(oss::ntldr_version(&root), '5');
    root.put(u"ntldr", "no mark here");
    EXPECT_EQ(oss::ntldr_version(&root), 0);
    root.put(u"ntldr", "ends with OS Loader V");
    EXPECT_EQ(oss::ntldr_version(&root), 0);
    EXPECT_EQ(oss::ntldr_version(nullptr), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
