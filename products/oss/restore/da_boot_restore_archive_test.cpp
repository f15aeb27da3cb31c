// The boot-restore run over the disk-administration layer when the copied Windows XP stand-in
// comes from a backup archive: the archive computer (a test facet over the stand-in's image) holds
// the system disk, the emulated computer a blank target. The archived partition is restored to
// the target at another start by dd and sfdisk between the two callbacks; the copy's boot.ini
// (mtype) and hive (hivexregedit --export) must then name the target's signature and the copy's
// byte offset, fsck.fat -n find nothing, and the archive's image stay as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/testing/test_facet.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/open_image.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/restore/da_boot_restore.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/mingw_kernels.h"
#include "products/oss/testing/reg_text.h"
#include "products/oss/testing/stand_in_run.h"
#include "products/oss/testing/trace_lines.h"
#include "products/oss/testing/windows_stand_in.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ShellChecked;

using namespace oss_testing::windows_stand_in;

constexpr uint64_t kCopyStart = 10240;
constexpr uint64_t kDiskBytes = 64ull << 20;

// The archived system disk as the layer sees it after an archive is opened.
struct ArchivedDisk {
    archive_computer* computer = nullptr;
    stddisk* disk = nullptr;
    holder* partition = nullptr;
};

// An archive computer of one group holding the image as disk 1 with its system partition.
ArchivedDisk OpenArchive(const std::string& image) {
    ArchivedDisk out;
    Fdisk::Error error;
    std::shared_ptr<Fdisk::SimpleDisk> reader = Fdisk::Testing::OpenImage(image, error);
    EXPECT_TRUE(reader) << error.GetCode();
    if (!reader)
        return out;
    auto* facet = new DaTesting::TestFacet;
    facet->AddGroup();
    DaTesting::TestFacet::Item& disk =
        facet->AddDisk(1, static_cast<uint32_t>(reader->GetLastSector()), 512, true);
    disk.reader = reader;
    // The archive keeps what the disk was when it was backed up: BIOS disk 0x80, and the
    // partition's numbers in the layer's three numberings.
    disk.disk.set_bios(true, 0x80);
    DaTesting::TestFacet::Item& partition = facet->AddPartition(kStart, kSectors, 0x0c);
    for (size_t scheme = 0; scheme < 3; ++scheme)
        partition.partition.set_number(scheme, 1);
    out.computer = da_create_archive_computer(facet, nullptr);
    out.disk = out.computer != nullptr ? out.computer->first_disk() : nullptr;
    if (out.disk != nullptr)
        for (holder* h = out.disk->holders().first(); h != nullptr; h = h->next_holder)
            if (is_archive_partition(h) && h->start() == kStart)
                out.partition = h;
    EXPECT_NE(out.partition, nullptr) << "the archive shows its partition";
    return out;
}

// One start of the layer over the target image, with the archive opened beside it.
struct LayerWithArchive {
    LayerWithArchive(const std::string& target, const std::string& archived)
        : layer({oss_testing::FromImage(target, 0x80, kDiskBytes)}),
          archive(OpenArchive(archived)) {}

    Fdisk::Testing::ContentStandIn content;
    bool contentSet =
        (content.linuxTypes = content.linuxParameters = content.ntfsParameters = true);
    DaProcessorTesting::ImageComputer layer;
    ArchivedDisk archive;
};

// Runs the two callbacks with the archive open beside the target; between them the archived
// partition is restored to the target at kCopyStart. Answers the oss trace.
std::string RestoreFromArchive(const std::string& archived, const std::string& target) {
    ShellChecked("truncate -s 64M '" + target +
                 "' && printf 'label: dos\\nlabel-id: 0x22222222\\n' | sfdisk -q '" + target + "'");
    oss_testing::trace_lines lines;
    da_api_boot_restore_impl run;
    uint32_t partitionId = 0;
    uint32_t diskId = 0;
    {
        LayerWithArchive start(target, archived);
        const ArchivedDisk& archive = start.archive;
        DaProcessorTesting::ImageComputer& layer = start.layer;
        if (archive.partition == nullptr)
            return {};
        partitionId = archive.partition->id();
        diskId = archive.disk->serial_id();
        EXPECT_NE(partitionId, 0u);
        run.before_execute();
        ShellChecked("cp '" + layer.Image(1) + "' '" + target + "'");
    }
    ShellChecked("dd if='" + archived + "' of='" + target + "' bs=512 skip=" + N(kStart) +
                 " seek=" + N(kCopyStart) + " count=" + N(kSectors) +
                 " conv=notrunc status=none && printf 'label: dos\\nlabel-id: 0x22222222\\n" +
                 N(kCopyStart) + "," + N(kSectors) + ",c,*\\n' | sfdisk -q --no-reread '" + target +
                 "'");
    {
        LayerWithArchive start(target, archived);
        const ArchivedDisk& archive = start.archive;
        DaProcessorTesting::ImageComputer& layer = start.layer;
        if (archive.partition == nullptr)
            return {};
        // The archive opened again keeps its ids, the restored partition names it as its origin.
        archive.partition->set_id(partitionId);
        archive.disk->set_serial_id(diskId);
        holder* copy = layer.Partition(1, 1);
        EXPECT_NE(copy, nullptr);
        if (copy == nullptr)
            return {};
        EXPECT_EQ(copy->start(), kCopyStart);
        // A restored partition is a new one: its id is none the layer had before the run.
        if (copy->id() <= partitionId)
            copy->set_id(partitionId + 1);
        copy->set_origin_id(partitionId);
        (void)da_set_value(da::DAC_SELECT_DISK, layer.Disk(1)->serial_id());
        (void)da_set_value(da::DAC_SET_DISK_VALUE_147, diskId);
        run.after_execute();
        ShellChecked("cp '" + layer.Image(1) + "' '" + target + "'");
    }
    return lines.text();
}

TEST(DaBootRestoreArchive, XpRestoredFromAnArchiveNamesItsNewPlace) {
    OSS_REQUIRE_HIVE_TOOLS();
    for (const char* tool : {"mkfs.fat", "mcopy", "fsck.fat", "sfdisk", "i686-w64-mingw32-gcc"})
        CORVALEN_REQUIRE_TOOL(tool);
    ASSERT_TRUE(oss_testing::Kernels::Get().ready());
    TestSupport::Sandbox box;
    const std::string archived = box.File("archived.img");
    const std::string target = box.File("target.img");
    MakeSystemDisk(box, archived, false, SystemFs::kFat32);
    const std::string before = ShellChecked("sha256sum < '" + archived + "'");

    const std::string trace = RestoreFromArchive(archived, target);
    EXPECT_EQ(ShellChecked("sha256sum < '" + archived + "'"), before) << "the archive is read only";
    EXPECT_NE(trace.find("Computer - archive"), std::string::npos)
        << "the archive's disks are recorded before the operations\n"
        << trace;

    const std::string ini = ShellChecked(kMt + "mtype " + At(target, kCopyStart) + "::BOOT.INI");
    EXPECT_NE(ini.find("signature(22222222)disk(0)rdisk(0)partition(1)\\"), std::string::npos)
        << ini << trace;

    ShellChecked(kMt + "mcopy -o " + At(target, kCopyStart) + "::WINDOWS/system32/config/system '" +
                 box.File("system.hive") + "'");
    const auto hive = oss_testing::hivex_export(box.File("system.hive"));
    const std::string moved =
        "\\ControlSet001\\Enum\\STORAGE\\Volume\\" + Volume(0x22222222, kCopyStart, kSectors);
    EXPECT_EQ(hive.count(moved), 1u) << trace;
    const char entry[] = {0x22, 0x22, 0x22, 0x22, 0x00, 0x00, 0x50, 0, 0, 0, 0, 0};
    EXPECT_NE(
        hive.at("\\MountedDevices").at("\\DosDevices\\C:").find(oss_testing::hex_bytes(entry, 12)),
        std::string::npos)
        << trace;

    ShellChecked("dd if='" + target + "' of='" + box.File("part.img") +
                 "' bs=512 skip=" + N(kCopyStart) + " count=" + N(kSectors) + " status=none");
    std::string fsck;
    EXPECT_EQ(TestSupport::Shell("fsck.fat -n '" + box.File("part.img") + "'", &fsck), 0) << fsck;
}

}  // namespace CORVALEN_UNIT
}  // namespace
