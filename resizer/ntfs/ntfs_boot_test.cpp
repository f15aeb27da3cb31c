// The NTFS boot program, started by SeaBIOS under qemu on volumes whose boot area our format or
// our copy to larger clusters wrote: it loads the stand-in NTLDR (testing/ntldr_stand_in.asm,
// which checks how it was started and reports on the debug port) through the root index, with
// index blocks larger and smaller than a cluster, or says why it cannot.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ntfs/ntfs_boot_record.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/ntfs_images.h"
#include "resizer/testing/boot_screen.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::Quote;
using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeBytes = 40 * kMiB;
const std::string kTestPrograms = CORVALEN_NTFS_BOOT_TEST_DIR;

// Who wrote the boot program: our format, our copy to larger clusters, or the test over the
// boot code of a mkntfs volume.
enum class Written { kFormat, kCopy, kInstalled };
enum class Loader { kNone, kSmall, kLarge, kCompressed };

struct Case {
    const char* name;
    Written written;
    uint32_t cluster;  // bytes: the format's, or the copy's source (copied to 4 times as large)
    Loader loader;
    bool byCylinder;     // the program reads by cylinder, head and sector
    const char* debug;   // what the stand-in reports, or "" when it must not run
    const char* screen;  // what the boot program shows, or ""
};

// Runs the commands with the image mounted by ntfs-3g; answers their output.
std::string Mounted(const std::string& image, const std::string& mount, const std::string& commands,
                    bool writable) {
    std::string out;
    const int status = TestSupport::Shell(
        "mkdir -p " + Quote(mount) + " && ntfs-3g -o " + (writable ? "rw,compression" : "ro") +
            " " + Quote(image) + " " + Quote(mount) + " && { cd " + Quote(mount) + " && " +
            commands + "; status=$?; cd /; umount " + Quote(mount) + "; exit $status; }",
        &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Every file's path and sha256, as the mount shows them.
std::string Files(const std::string& image, const std::string& mount) {
    return Mounted(image, mount, "find . -type f -print0 | sort -z | xargs -0 -r sha256sum", false);
}

void ExpectClean(const std::string& image, const std::string& when) {
    std::string out;
    EXPECT_EQ(TestSupport::Shell("ntfsfix -n " + Quote(image) + " 2>&1", &out), 0) << when << "\n"
                                                                                   << out;
    EXPECT_NE(out.find("Checking the alternate boot sector... OK"), std::string::npos)
        << when << "\n"
        << out;
}

// Files in the root ahead of NTLDR and after it, enough for the root index to need several
// blocks, then the loader.
void FillVolume(const std::string& image, const std::string& mount, Loader loader) {
    std::string commands =
        "for i in $(seq 1 60); do echo $i > file_with_a_rather_long_name_number_$i.txt; "
        "echo $i > zz_after_the_loader_$i.txt; done";
    if (loader == Loader::kSmall || loader == Loader::kLarge) {
        commands += " && cp " +
                    Quote(kTestPrograms +
                          (loader == Loader::kSmall ? "/ntldr-small.bin" : "/ntldr-large.bin")) +
                    " NTLDR";
    } else if (loader == Loader::kCompressed) {
        // Files made in a compressed directory are compressed, and stay so when moved.
        commands +=
            " && mkdir packed && setfattr -h -n system.ntfs_attrib_be -v 0x00000810 "
            "packed && cat " +
            Quote(kTestPrograms + "/ntldr-large.bin") +
            " > packed/NTLDR && mv packed/NTLDR NTLDR && rmdir packed";
    }
    Mounted(image, mount, commands + " && sync", true);
    ExpectClean(image, "after the files were written");
}

// The program read by cylinder, head and sector in place of the one written, the parameter
// block kept.
void UseProgramThatReadsByCylinder(const std::string& image) {
    const std::string program = TestSupport::ReadFile(kTestPrograms + "/ntfs-boot-chs.bin");
    ASSERT_EQ(program.size(), kNtfsBootRecordBytes);
    Testing::WriteBytes(image, 0, program.data(), 13);
    Testing::WriteBytes(image, 84, program.data() + 84, kNtfsBootRecordBytes - 84);
}

void Format(const std::string& image, uint32_t cluster) {
    TestSupport::ShellChecked("rm -f " + Quote(image) + " && truncate -s " +
                              std::to_string(kVolumeBytes) + " " + Quote(image));
    Testing::ImageDisk disk(image);
    PartitionParameters destination = disk.Record();
    FsOptions options;
    options.FS = 7;
    options.BlockSize = static_cast<uint8_t>(cluster / 512);
    const Common::Error error = FormatPartition(destination, options);
    ASSERT_FALSE(error) << TextOf(error);
}

// Copies the source volume to clusters 4 times as large into the target image.
void CopyToLargerClusters(const std::string& source, const std::string& target, uint32_t cluster) {
    TestSupport::ShellChecked("rm -f " + Quote(target) + " && truncate -s " +
                              std::to_string(kVolumeBytes) + " " + Quote(target));
    Testing::OpenedNtfs from(source);
    from.processor.ReadControlStructures(0, nullptr);
    Testing::ImageDisk disk(target);
    NTFSProcessor to;
    to.SetPlacement(disk.disk.get(), 512, 0, kVolumeBytes / 512, nullptr, nullptr, nullptr);
    FsOptions options;
    options.BlockSize = static_cast<uint8_t>(4 * cluster / 512);
    try {
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
    } catch (const Common::Error& e) {
        ADD_FAILURE() << TextOf(e);
    }
}

// Boot code that loads NTLDR starts sector 1 with the counted name, as Windows setup leaves it.
void MarkAsNtldrBootCode(const std::string& image) {
    const uint8_t counted[12] = {5, 0, 'N', 0, 'T', 0, 'L', 0, 'D', 0, 'R', 0};
    Testing::WriteBytes(image, 512, counted, sizeof counted);
}

TEST(NtfsBootTest, LoadsTheStandInNtldrOrSaysWhyNot) {
    CORVALEN_REQUIRE_TOOL("qemu-system-x86_64");
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    CORVALEN_REQUIRE_TOOL("ntfsfix");
    CORVALEN_REQUIRE_TOOL("setfattr");
    RegisterNTFSProcessor();
    const Case cases[] = {
        // Index blocks of 8 clusters, the loader in data runs over two segments.
        {"format at 512 bytes", Written::kFormat, 512, Loader::kLarge, false, "NTLDR STARTED", ""},
        // The loader resident in its FILE record.
        {"format at 4 KiB", Written::kFormat, 4096, Loader::kSmall, false, "NTLDR STARTED", ""},
        // Index blocks of 4 KiB in 64 KiB clusters, numbered in 512-byte units.
        {"format at 64 KiB", Written::kFormat, 65536, Loader::kLarge, false, "NTLDR STARTED", ""},
        // mkntfs at 4 KiB copied to 16 KiB: the copy installs the program, which reads index
        // blocks smaller than a cluster.
        {"copy 4 KiB to 16 KiB", Written::kCopy, 4096, Loader::kLarge, false, "NTLDR STARTED", ""},
        {"copy, by cylinder", Written::kCopy, 4096, Loader::kSmall, true, "NTLDR STARTED", ""},
        // ntfs-3g compresses on NTFS 3 at 4 KiB clusters only, which our format (NTFS 1.2) and
        // our copies to larger clusters are not: the program goes onto a mkntfs volume.
        {"installed, compressed", Written::kInstalled, 4096, Loader::kCompressed, false, "",
         "NTLDR is compressed"},
        {"copy, no NTLDR", Written::kCopy, 4096, Loader::kNone, false, "", "NTLDR is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::Sandbox box;
        const std::string mount = box.File("mnt");
        const std::string disk = box.File("disk.img");
        if (c.written == Written::kFormat) {
            Format(disk, c.cluster);
            ExpectClean(disk, "after the format");
            FillVolume(disk, mount, c.loader);
        } else if (c.written == Written::kInstalled) {
            Testing::MakeNtfs(disk, kVolumeBytes, c.cluster);
            FillVolume(disk, mount, c.loader);
            Testing::WriteBytes(disk, 0, kNtfsBootRecord.data(), 13);
            Testing::WriteBytes(disk, 84, kNtfsBootRecord.data() + 84, kNtfsBootRecordBytes - 84);
        } else {
            const std::string source = box.File("source.img");
            Testing::MakeNtfs(source, kVolumeBytes, c.cluster);
            FillVolume(source, mount, c.loader);
            MarkAsNtldrBootCode(source);
            const std::string sha = Testing::Sha256Of(source);
            const std::string files = Files(source, mount);
            CopyToLargerClusters(source, disk, c.cluster);
            EXPECT_EQ(Testing::Sha256Of(source), sha) << "the source was written";
            ExpectClean(disk, "after the copy");
            EXPECT_EQ(Files(disk, mount), files);
            // The program's code around the copied parameter block.
            const std::string boot = TestSupport::ReadFile(disk).substr(0, kNtfsBootRecordBytes);
            EXPECT_EQ(std::memcmp(boot.data() + 84, kNtfsBootRecord.data() + 84,
                                  kNtfsBootRecordBytes - 84),
                      0);
            EXPECT_EQ(static_cast<uint8_t>(boot[0x0D]), 4 * c.cluster / 512);
        }
        if (c.byCylinder) {
            UseProgramThatReadsByCylinder(disk);
        }
        const Testing::BootRun run = Testing::BootDisk(box, "Press Ctrl+Alt+Del to restart");
        EXPECT_EQ(run.debug, c.debug) << run.screen;
        if (*c.screen != '\0') {
            const size_t at = run.screen.find(c.screen);
            ASSERT_NE(at, std::string::npos) << run.screen;
            const size_t restart = run.screen.find("Press Ctrl+Alt+Del to restart");
            ASSERT_NE(restart, std::string::npos) << run.screen;
            EXPECT_EQ(restart / 80, at / 80 + 1);
        }
    }
}

// A volume whose boot code does not load NTLDR keeps its own code in a copy to larger clusters.
TEST(NtfsBootTest, OtherBootCodeIsKept) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    RegisterNTFSProcessor();
    TestSupport::Sandbox box;
    const std::string source = box.File("source.img");
    Testing::MakeNtfs(source, kVolumeBytes, 4096);
    const std::string code = TestSupport::ReadFile(source).substr(84, 512 - 84 + 2 * 512);
    const std::string target = box.File("target.img");
    CopyToLargerClusters(source, target, 4096);
    EXPECT_EQ(TestSupport::ReadFile(target).substr(84, 512 - 84 + 2 * 512), code);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
