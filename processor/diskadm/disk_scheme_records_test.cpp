// What the partition-scheme readers say of a disk reaches the layer's disk: the layer over image
// disks made by sgdisk and sfdisk, one of them damaged by a byte poke. A GPT whose primary
// header or array fails its checksum is read from its backup, and the disk's record names the
// backup in use with the primary's failed check as its cause; an extended partition whose first
// extended boot record lies past the disk's end is the MBR reader's error on the disk; sound
// disks have no record. Looking leaves every image byte for byte as it was, and sgdisk -v says
// of it what it said before.
#include <gtest/gtest.h>

#include <string>

#include "common/ustring.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "fdisk/ver2/gpt/error.h"
#include "fdisk/ver2/mbr/error.h"
#include "processor/diskadm/testing/image_computer.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;

constexpr uint64_t kBytes = 8ull << 20;
constexpr const char* kBackupInUse =
    "the primary GPT header or its partition array is damaged; the backup copy is in use and "
    "the primary copy is rewritten at the next change";

struct SchemeCase {
    const char* name;
    bool gpt;  // made by sgdisk (else an sfdisk table)
    // The damage, with IMG for the image; empty for none.
    std::string poke;
    uint32_t code;       // the record's code; 0 for no record
    const char* text;    // the record's own text; empty for none
    const char* reason;  // the cause's text; empty for none
};

std::ostream& operator<<(std::ostream& out, const SchemeCase& c) {
    return out << c.name;
}

std::string Narrow(const UString& text) {
    return std::string(text.begin(), text.end());
}

ImageDisk MakeDisk(const SchemeCase& c) {
    ImageDisk disk;
    disk.bytes = kBytes;
    disk.script =
        c.gpt ? "" : "label: dos\nstart=2048, size=8192, type=5\nstart=4096, size=2048, type=83\n";
    disk.fill = [c](const TestSupport::Sandbox&, const std::string& image) {
        if (c.gpt) {
            // The empty MBR written before goes first: sgdisk puts no GPT over a valid MBR.
            DaTesting::Run("sgdisk -Z '" + image +
                           "' >/dev/null 2>&1; sgdisk -o -n 1:2048:+2M -t "
                           "1:8300 '" +
                           image + "' >/dev/null");
        }
        std::string poke = c.poke;
        for (size_t at; (at = poke.find("IMG")) != std::string::npos;)
            poke.replace(at, 3, "'" + image + "'");
        if (!poke.empty())
            DaTesting::Run(poke + " 2>/dev/null");
    };
    return disk;
}

class SchemeRecords : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(SchemeRecords, TheDiskKeepsWhatItsSchemeReaderSaid) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    const SchemeCase& c = GetParam();
    ImageComputer images({MakeDisk(c)});
    const std::string image = images.Image(1);
    const std::string sum = DaTesting::Run("sha256sum < '" + image + "'");
    const std::string verified = DaTesting::Run("sgdisk -v '" + image + "' 2>&1 || true");
    // Read once by the start of the layer, once more by a rescan: the same record each time.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        stddisk* disk = images.Disk(1);
        ASSERT_NE(disk, nullptr);
        const Common::Error& record = disk->scheme_record();
        EXPECT_EQ(record.GetCode(), c.code);
        EXPECT_EQ(Narrow(record.GetMessage()), c.text);
        EXPECT_EQ(Narrow(record.GetCause().GetMessage()), c.reason);
        da_rescan();
    }
    EXPECT_EQ(DaTesting::Run("sha256sum < '" + image + "'"), sum);
    EXPECT_EQ(DaTesting::Run("sgdisk -v '" + image + "' 2>&1 || true"), verified);
}

// The GPT made by sgdisk -o: header at sector 1 (its checksum at byte 16), array from sector 2.
// Entry 1 of the MBR sfdisk wrote, the extended partition: its first sector at byte 446 + 8.
INSTANTIATE_TEST_SUITE_P(
    Damage, SchemeRecords,
    ::testing::Values(
        SchemeCase{"HealthyGpt", true, "", 0, "", ""},
        SchemeCase{"GptPrimaryHeaderChecksum", true,
                   "printf '\\377' | dd of=IMG bs=1 seek=528 count=1 conv=notrunc",
                   Fdisk::Gpt::Codes::kPrimaryDamaged, kBackupInUse, "GPT header checksum wrong"},
        SchemeCase{"GptPrimaryArrayChecksum", true,
                   "printf '\\377' | dd of=IMG bs=1 seek=1124 count=1 conv=notrunc",
                   Fdisk::Gpt::Codes::kPrimaryDamaged, kBackupInUse,
                   "GPT partition array checksum wrong"},
        SchemeCase{"HealthyMbr", false, "", 0, "", ""},
        SchemeCase{"MbrExtendedTablePastTheDisk", false,
                   "printf '\\000\\000\\020\\000' | dd of=IMG bs=1 seek=454 count=4 conv=notrunc",
                   Fdisk::Mbr::Codes::kTableIo, "a partition table beyond the disk's end", ""}),
    [](const ::testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

}  // namespace CORVALEN_UNIT
}  // namespace
