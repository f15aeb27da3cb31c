// The program's own boot sector of formatted FAT16 and FAT32 volumes, started by SeaBIOS under
// qemu: without a loader it shows the non-system message on the text screen; with TORVLAN.SYS in
// the root it loads that file and starts it, which reports on qemu's debug port.
#include <gtest/gtest.h>

#include <string>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fat/testing/fat_images.h"
#include "resizer/testing/boot_screen.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;

// A loader that says it runs on the debug port and ends the emulator.
const char kLoader[] = R"asm(
        bits 16
        org 0
        push cs
        pop ds
        mov si, text
next:   lodsb
        test al, al
        jz done
        out 0xE9, al
        jmp next
done:   mov al, 0
        out 0xF4, al
        hlt
text:   db "TORVLAN SYS RUNS", 0
)asm";

class FatBootTest : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("qemu-system-x86_64");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("nasm");
    }

    std::string Format() {
        const std::string image = box.MakeImage("disk.img", (GetParam() == 10 ? 140u : 32u) << 20);
        OpenedImage disk(image);
        PartitionParameters record = disk.Record();
        FsOptions options;
        options.FS = GetParam();
        const Common::Error error = FormatPartition(record, options);
        EXPECT_FALSE(error) << TextOf(error);
        return image;
    }

    BootRun Run(const std::string& until) { return BootDisk(box, until); }

    ScopedFatProcessors processors;
    TestSupport::Sandbox box;
};

TEST_P(FatBootTest, WithoutLoaderShowsTheNonSystemMessage) {
    Format();
    const BootRun boot = Run("Non-system disk, press any key...");
    EXPECT_NE(boot.screen.find("Non-system disk, press any key..."), std::string::npos)
        << boot.screen;
}

TEST_P(FatBootTest, LoadsAndStartsTorvlanSys) {
    const std::string image = Format();
    box.WriteFile("loader.asm", kLoader);
    TestSupport::ShellChecked("nasm -f bin -o " + Quote(box.File("TORVLAN.SYS")) + " " +
                              Quote(box.File("loader.asm")));
    // A few files first, so that the loader is not the first entry nor in the first cluster.
    for (int i = 0; i < 20; ++i) {
        box.WriteFile("f", std::string(3000, 'a' + i % 26));
        Mtools(image, "mcopy " + Quote(box.File("f")) + " ::/FILE" + std::to_string(i));
    }
    Mtools(image, "mcopy " + Quote(box.File("TORVLAN.SYS")) + " ::/TORVLAN.SYS");
    const BootRun boot = Run("Non-system disk, press any key...");
    EXPECT_EQ(boot.debug, "TORVLAN SYS RUNS");
    EXPECT_EQ(boot.screen.find("Non-system disk"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FatBootTest, ::testing::Values(9, 10),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == 9 ? "fat16" : "fat32");
                         });

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
