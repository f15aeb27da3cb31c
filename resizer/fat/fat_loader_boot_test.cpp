// The boot sectors of loader types 1-7, written by a copy that changes the volume's kind (FAT16
// into FAT32, FAT32 into FAT16 and into a FAT12 floppy), started by SeaBIOS under qemu: each
// starts a stand-in of its loader (boot/testing/stand_in_loader.asm, one per start contract),
// which checks how it was started and reports on the debug port; without the loader the boot
// sector shows its missing message. The floppy's BIOS has no INT 13h extensions, so the FAT12
// cases read by CHS.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fat/testing/fat_images.h"
#include "resizer/testing/boot_screen.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;

struct LoaderBootCase {
    const char* name;
    uint32_t type;
    int kind;              // the copy's kind: 12, 16 or 32
    const char* file;      // the loader's name in the root
    const char* contract;  // the stand-in loader
    const char* missing;   // the message without the loader
};

void PrintTo(const LoaderBootCase& c, std::ostream* out) {
    *out << c.name;
}

// The program's boot manager loads the file its boot sector names: here not the default.
constexpr char kManagerName[] = "BOOTMAN BIN";

std::string Report(const LoaderBootCase& c) {
    const std::string drive = c.kind == 12 ? "00" : "80";
    const bool whole = std::strcmp(c.contract, "DOS") != 0;
    return "start ok dl=" + drive + " bp ok sector ok" + (whole ? " tail ok" : "") + "\n";
}

class FatLoaderBootTest : public ::testing::TestWithParam<LoaderBootCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("qemu-system-x86_64");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("fsck.fat");
    }

    // A volume of the other kind made by mkfs.fat whose boot code is the type's template, with
    // a few files and the stand-in loader in its root.
    std::string Source(const LoaderBootCase& c) {
        const bool fat32 = c.kind != 32;
        const std::string image = fat32 ? MakeFatImage(box, "src.img", 40u << 20, "-F 32 -s 1")
                                        : MakeFatImage(box, "src.img", 32u << 20, "-F 16 -s 2");
        uint8_t sector[512];
        if (fat32) {
            FAT32Processor().GetBootTemplate(sector, c.type);
        } else {
            FAT16Processor().GetBootTemplate(sector, c.type);
        }
        const uint32_t code = fat32 ? 90 : 62;
        const std::string bytes(reinterpret_cast<const char*>(sector), 512);
        Poke(image, 0, bytes.substr(0, 11));
        Poke(image, code, bytes.substr(code));
        if (c.type == 6 || c.type == 7) {
            Poke(image, c.type == 6 ? 440 : 477, kManagerName);
        }
        for (int i = 0; i < 6; ++i) {
            box.WriteFile("f", std::string(3000 + 700 * i, static_cast<char>('a' + i)));
            Mtools(image, "mcopy " + Quote(box.File("f")) + " ::/FILE" + std::to_string(i));
        }
        if (c.type == 1) {
            box.WriteFile("msdos.sys", "[Options]\r\n");
            Mtools(image, "mcopy " + Quote(box.File("msdos.sys")) + " ::/MSDOS.SYS");
        }
        const std::string standIn = std::string(CORVALEN_FAT_STAND_INS) + "/" + c.contract + ".bin";
        Mtools(image, "mcopy " + Quote(standIn) + " ::/" + c.file);
        return image;
    }

    // The source copied as the case's kind into disk.img.
    std::string Copy(const std::string& source, int kind) {
        const uint64_t bytes = kind == 12 ? 1440u << 10 : kind == 16 ? 32u << 20 : 40u << 20;
        const std::string image = box.MakeImage("disk.img", bytes);
        OpenedImage from(source);
        OpenedImage to(image);
        if (kind == 12) {
            // A 1.44 MB floppy: 80 cylinders, 2 heads, 18 sectors per track.
            to.journal->SetGeometry({18, 1, 79});
        }
        PartitionParameters sourceRecord = from.Record();
        PartitionParameters destination = to.Record();
        FsOptions options;
        options.FS = kind == 32 ? 10 : 9;
        options.BlockSize = 1;
        const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
        EXPECT_FALSE(error) << TextOf(error);
        return image;
    }

    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

TEST_P(FatLoaderBootTest, CopyOfTheOtherKindStartsTheLoaderOrShowsItMissing) {
    const LoaderBootCase& c = GetParam();
    const std::string source = Source(c);
    const std::string sum = Md5Of(source);
    const std::string image = Copy(source, c.kind);
    EXPECT_EQ(Md5Of(source), sum);
    const FatFsckCounts counts = FsckClean(image);
    EXPECT_EQ(FatGeometry(image).fat32, c.kind == 32);
    EXPECT_EQ(FatGeometry(image).fat12, c.kind == 12);
    EXPECT_GT(counts.files, 6u);

    const BootRun started = BootDisk(box, c.missing, c.kind == 12);
    EXPECT_EQ(started.debug, Report(c)) << started.screen;

    Mtools(image, std::string("mdel ::/") + c.file);
    FsckClean(image);
    const BootRun missing = BootDisk(box, c.missing, c.kind == 12);
    EXPECT_NE(missing.screen.find(c.missing), std::string::npos) << missing.screen;
    EXPECT_EQ(missing.debug, "");
}

constexpr LoaderBootCase kCases[] = {
    {"dos_fat12", 1, 12, "IO.SYS", "DOS", "IO.SYS is missing"},
    {"dos_fat16", 1, 16, "IO.SYS", "DOS", "IO.SYS is missing"},
    {"dos_fat32", 1, 32, "IO.SYS", "DOS", "IO.SYS is missing"},
    {"recovery_console_fat12", 2, 12, "CMLDR", "NT", "CMLDR is missing"},
    {"recovery_console_fat16", 2, 16, "CMLDR", "NT", "CMLDR is missing"},
    {"recovery_console_fat32", 2, 32, "CMLDR", "NT", "CMLDR is missing"},
    {"nt_fat12", 3, 12, "NTLDR", "NT", "NTLDR is missing"},
    {"nt_fat16", 3, 16, "NTLDR", "NT", "NTLDR is missing"},
    {"nt_fat32", 3, 32, "NTLDR", "NT", "NTLDR is missing"},
    {"boot_manager_fat12", 4, 12, "BOOTMGR", "NT", "BOOTMGR is missing"},
    {"boot_manager_fat16", 4, 16, "BOOTMGR", "NT", "BOOTMGR is missing"},
    {"boot_manager_fat32", 4, 32, "BOOTMGR", "NT", "BOOTMGR is missing"},
    {"pts_dos_fat12", 5, 12, "PTSDOS.SYS", "PTSDOS", "PTSDOS.SYS is missing"},
    {"pts_dos_fat16", 5, 16, "PTSDOS.SYS", "PTSDOS", "PTSDOS.SYS is missing"},
    {"pts_dos_fat32", 5, 32, "PTSDOS.SYS", "PTSDOS", "PTSDOS.SYS is missing"},
    {"short_manager_fat12", 6, 12, "BOOTMAN.BIN", "MANAGER", "Boot manager missing"},
    {"short_manager_fat16", 6, 16, "BOOTMAN.BIN", "MANAGER", "Boot manager missing"},
    {"short_manager_fat32", 6, 32, "BOOTMAN.BIN", "MANAGER", "Boot manager missing"},
    {"long_manager_fat12", 7, 12, "BOOTMAN.BIN", "MANAGER", "BOOTMAN BIN is missing"},
    {"long_manager_fat16", 7, 16, "BOOTMAN.BIN", "MANAGER", "BOOTMAN BIN is missing"},
    {"long_manager_fat32", 7, 32, "BOOTMAN.BIN", "MANAGER", "BOOTMAN BIN is missing"},
};

INSTANTIATE_TEST_SUITE_P(Loaders, FatLoaderBootTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoaderBootCase>& info) {
                             return std::string(info.param.name);
                         });

// A bootable FAT16 volume copied as FAT32 and that copy copied back as FAT16: both copies start
// the NT loader.
TEST(FatLoaderRoundTrip, Fat16CopiedAsFat32AndBackStartsItsLoader) {
    CORVALEN_REQUIRE_TOOL("qemu-system-x86_64");
    CORVALEN_REQUIRE_TOOL("mcopy");
    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
    const std::string fat16 = MakeFatImage(box, "fat16.img", 32u << 20, "-F 16 -s 4");
    uint8_t sector[512];
    FAT16Processor().GetBootTemplate(sector, 3);
    const std::string bytes(reinterpret_cast<const char*>(sector), 512);
    Poke(fat16, 0, bytes.substr(0, 11));
    Poke(fat16, 62, bytes.substr(62));
    Mtools(fat16, "mcopy " + Quote(std::string(CORVALEN_FAT_STAND_INS) + "/NT.bin") + " ::/NTLDR");

    auto copy = [&](const std::string& from, const std::string& to, uint64_t bytes, int32_t fs) {
        box.MakeImage(to, bytes);
        OpenedImage source(from);
        OpenedImage destination(box.File(to));
        PartitionParameters sourceRecord = source.Record();
        PartitionParameters destinationRecord = destination.Record();
        FsOptions options;
        options.FS = fs;
        options.BlockSize = 1;
        const Common::Error error =
            CopyPartition(destinationRecord, sourceRecord, options, nullptr);
        EXPECT_FALSE(error) << TextOf(error);
    };
    copy(fat16, "fat32.img", 40u << 20, 10);
    FsckClean(box.File("fat32.img"));
    copy(box.File("fat32.img"), "back.img", 24u << 20, 9);
    FsckClean(box.File("back.img"));
    for (const char* name : {"fat32.img", "back.img"}) {
        TestSupport::ShellChecked("cp " + Quote(box.File(name)) + " " +
                                  Quote(box.File("disk.img")));
        const BootRun boot = BootDisk(box, "NTLDR is missing");
        EXPECT_EQ(boot.debug, "start ok dl=80 bp ok sector ok tail ok\n") << name << boot.screen;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
