// The boot-restore run over the disk-administration layer on a Windows XP stand-in that cannot be
// booted here: a FAT32 system partition (mkfs.fat, the files put by mcopy) or an NTFS one
// (mkntfs, the files put through ntfs-3g) with boot.ini, an ntldr stub, a mingw-built
// ntoskrnl.exe 5.1 and a SYSTEM hive made by hivexregedit --merge. The partition is copied by dd
// and sfdisk to a second disk at another start between the two callbacks; the copy's boot.ini
// (mtype, ntfscat) and hive (hivexregedit --export) must name the target disk's signature and
// the copy's byte offset, fsck.fat or ntfsfix -n find nothing, and the source stay as it was
// byte for byte.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/types/da_ids.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/mingw_kernels.h"
#include "products/oss/testing/reg_text.h"
#include "products/oss/testing/stand_in_run.h"
#include "products/oss/testing/windows_stand_in.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::ShellChecked;

using namespace oss_testing::windows_stand_in;

constexpr uint64_t kCopyStart = 10240;

void RequireTools() {
    OSS_REQUIRE_HIVE_TOOLS();
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    CORVALEN_REQUIRE_TOOL("fsck.fat");
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("i686-w64-mingw32-gcc");
    ASSERT_TRUE(oss_testing::Kernels::Get().ready());
}

// Copies the source's partition to the target at 10240 between the two callbacks; answers the
// trace. The source must stay byte for byte as it was.
std::string CopyToSecondDisk(const std::string& source, const std::string& target,
                             SystemFs fs = SystemFs::kFat32) {
    ShellChecked("truncate -s 64M '" + target +
                 "' && printf 'label: dos\\nlabel-id: 0x22222222\\n2048,2048,c\\n' | sfdisk -q '" +
                 target + "'");
    std::string before;
    const std::string trace = oss_testing::RunWithStandInCopy(
        {{source, target}, 64ull << 20},
        [&] {
            before = ShellChecked("sha256sum < '" + source + "'");
            ShellChecked("dd if='" + source + "' of='" + target + "' bs=512 skip=" + N(kStart) +
                         " seek=" + N(kCopyStart) + " count=" + N(kSectors) +
                         " conv=notrunc status=none && printf 'label: dos\\nlabel-id: "
                         "0x22222222\\n" +
                         N(kCopyStart) + "," + N(kSectors) + "," + TypeOf(fs) +
                         ",*\\n' | sfdisk -q --no-reread '" + target + "'");
        },
        [&](DaProcessorTesting::ImageComputer& layer, const std::vector<uint32_t>& ids) {
            holder* copy = layer.Partition(2, 1);
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(copy->start(), kCopyStart);
            layer.Partition(1, 1)->set_id(ids[0]);
            copy->set_origin_id(ids[0]);
            (void)da_set_value(da::DAC_SELECT_DISK, layer.Disk(2)->serial_id());
            (void)da_set_value(da::DAC_SET_DISK_VALUE_147, layer.Disk(1)->serial_id());
        });
    EXPECT_EQ(ShellChecked("sha256sum < '" + source + "'"), before) << "the source is untouched";
    EXPECT_EQ(ShellChecked("sfdisk --disk-id '" + target + "'"), "0x22222222\n");
    return trace;
}

// The copy's partition as a file of its own.
std::string CopiedPartition(const TestSupport::Sandbox& box, const std::string& target) {
    ShellChecked("dd if='" + target + "' of='" + box.File("part.img") +
                 "' bs=512 skip=" + N(kCopyStart) + " count=" + N(kSectors) + " status=none");
    return box.File("part.img");
}

// The copy's partition passes fsck.fat -n or ntfsfix -n.
void ExpectClean(const TestSupport::Sandbox& box, const std::string& target,
                 SystemFs fs = SystemFs::kFat32) {
    const std::string part = CopiedPartition(box, target);
    std::string fsck;
    EXPECT_EQ(TestSupport::Shell(
                  (fs == SystemFs::kNtfs ? "ntfsfix -n '" : "fsck.fat -n '") + part + "'", &fsck),
              0)
        << fsck;
}

// The sectors of the partition at start: count from first.
std::string Sectors(const std::string& image, uint64_t start, uint64_t first, uint64_t count) {
    return ShellChecked("dd if='" + image + "' bs=512 skip=" + N(start + first) +
                        " count=" + N(count) + " status=none | od -An -tx1 -v");
}

// The NTFS boot file (its first 16 sectors) and the boot sector's copy in the last sector are
// the source's: rewriting files on the copy must not write there.
void ExpectBootSectorsKept(const std::string& source, const std::string& target) {
    EXPECT_EQ(Sectors(target, kCopyStart, 0, 16), Sectors(source, kStart, 0, 16));
    EXPECT_EQ(Sectors(target, kCopyStart, kSectors - 1, 1),
              Sectors(source, kStart, kSectors - 1, 1));
}

// What owns the sectors in which the copy's partition differs from the source's, as ntfscluster
// names it on the copy: one line per owner ("Inode 5 /$INDEX_ROOT($I30)" and the like).
std::string OwnersOfChangedSectors(const TestSupport::Sandbox& box, const std::string& source,
                                   const std::string& target) {
    const std::string from = box.File("source-part.img");
    const std::string to = box.File("copy-part.img");
    ShellChecked("dd if='" + source + "' of='" + from + "' bs=512 skip=" + N(kStart) +
                 " count=" + N(kSectors) + " status=none && dd if='" + target + "' of='" + to +
                 "' bs=512 skip=" + N(kCopyStart) + " count=" + N(kSectors) + " status=none");
    return ShellChecked(
        "{ cmp -l '" + from + "' '" + to +
        "' || true; } | awk '{ s = int(($1 - 1) / 512); "
        "if (s != last + 1 || n == 0) { if (n) print first \"-\" last; first = s } last = s; "
        "n = 1 } END { if (n) print first \"-\" last }' | while read range; do ntfscluster -s "
        "$range '" +
        to + "' 2>/dev/null | grep '^Inode'; done | sort -u");
}

// A file of the copy's partition ("/"-separated path).
std::string CopiedFile(const TestSupport::Sandbox& box, const std::string& target,
                       const std::string& path, SystemFs fs) {
    if (fs == SystemFs::kNtfs)
        return ShellChecked("ntfscat '" + CopiedPartition(box, target) + "' '" + path + "'");
    return ShellChecked(kMt + "mtype " + At(target, kCopyStart) + "::" + path);
}

// The hive of the copy as hivexregedit exports it.
oss_testing::hive_map CopiedHive(const TestSupport::Sandbox& box, const std::string& target,
                                 const std::string& system, SystemFs fs = SystemFs::kFat32) {
    const std::string path = system + "/system32/config/system";
    if (fs == SystemFs::kNtfs)
        ShellChecked("ntfscat '" + CopiedPartition(box, target) + "' '" + path + "' > '" +
                     box.File("system.hive") + "'");
    else
        ShellChecked(kMt + "mcopy -o " + At(target, kCopyStart) + "::" + path + " '" +
                     box.File("system.hive") + "'");
    return oss_testing::hivex_export(box.File("system.hive"));
}

// C: names the copy: signature 22222222, offset 10240 * 512.
void ExpectMountedEntryMoved(const oss_testing::hive_map& hive, const std::string& trace) {
    const char moved[] = {0x22, 0x22, 0x22, 0x22, 0x00, 0x00, 0x50, 0, 0, 0, 0, 0};
    EXPECT_NE(
        hive.at("\\MountedDevices").at("\\DosDevices\\C:").find(oss_testing::hex_bytes(moved, 12)),
        std::string::npos)
        << trace;
}

// The XP stand-in on the file system, copied; its boot.ini, hive and file system checked.
void XpCopiedToASecondDisk(SystemFs fs);

TEST(DaBootRestoreWindows, XpCopiedToASecondDiskNamesItsNewPlace) {
    RequireTools();
    XpCopiedToASecondDisk(SystemFs::kFat32);
}

// The same on an NTFS system partition: boot.ini keeps the name "BOOT.INI" it was put under, and
// the boot sector and its copy at the volume's end stay as they were.
TEST(DaBootRestoreWindows, XpOnNtfsCopiedToASecondDiskNamesItsNewPlace) {
    RequireTools();
    for (const char* tool : {"mkntfs", "ntfs-3g", "ntfscat", "ntfsfix", "ntfscluster", "cmp"})
        CORVALEN_REQUIRE_TOOL(tool);
    XpCopiedToASecondDisk(SystemFs::kNtfs);
}

void XpCopiedToASecondDisk(SystemFs fs) {
    TestSupport::Sandbox box;
    const std::string source = box.File("source.img");
    const std::string target = box.File("target.img");
    MakeSystemDisk(box, source, false, fs);
    const std::string trace = CopyToSecondDisk(source, target, fs);

    const std::string ini = CopiedFile(box, target, "BOOT.INI", fs);
    EXPECT_NE(ini.find("signature(22222222)disk(0)rdisk(0)partition(1)\\"), std::string::npos)
        << ini << trace;
    EXPECT_NE(ini.find("multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"XP\""), std::string::npos)
        << ini;

    const auto hive = CopiedHive(box, target, "WINDOWS", fs);
    const std::string moved =
        "\\ControlSet001\\Enum\\STORAGE\\Volume\\" + Volume(0x22222222, kCopyStart, kSectors);
    ASSERT_EQ(hive.count(moved), 1u) << trace;
    EXPECT_NE(hive.at(moved).at("Driver").find(oss_testing::hex_bytes(u"\\0001", 10)),
              std::string::npos)
        << hive.at(moved).at("Driver") << trace;
    EXPECT_EQ(hive.count("\\ControlSet002\\Enum\\STORAGE\\Volume\\" +
                         Volume(0x22222222, kCopyStart, kSectors)),
              0u)
        << "only the current control set is edited";
    ExpectMountedEntryMoved(hive, trace);
    ExpectClean(box, target, fs);
    if (fs == SystemFs::kNtfs) {
        ExpectBootSectorsKept(source, target);
        // Only the two rewritten files, their records and index entries, the allocation
        // bitmaps and the journal may differ; sectors nothing owns now are the freed old text.
        const std::set<std::string> allowed = {"/$MFT/$DATA",
                                               "/$MFT/$BITMAP",
                                               "/$MFTMirr/$DATA",
                                               "/$Bitmap/$DATA",
                                               "/$LogFile/$DATA",
                                               "/./$INDEX_ROOT($I30)",
                                               "/./$INDEX_ALLOCATION($I30)",
                                               "/BOOT.INI/$DATA",
                                               "/WINDOWS/system32/config/system/$DATA"};
        const std::string owners = OwnersOfChangedSectors(box, source, target);
        std::istringstream lines(owners);
        for (std::string line; std::getline(lines, line);) {
            // "Inode 28 /BOOT.INI/$DATA"
            const size_t path = line.find(' ', line.find(' ') + 1);
            ASSERT_NE(path, std::string::npos) << line;
            EXPECT_EQ(allowed.count(line.substr(path + 1)), 1u) << line << "\n" << owners;
        }
    }
}

// The Vista form: the store's OS device names the copy's disk and byte offset; the hive gets only
// its MountedDevices entry rewritten.
TEST(DaBootRestoreWindows, VistaCopiedToASecondDiskNamesItsNewPlace) {
    RequireTools();
    TestSupport::Sandbox box;
    const std::string source = box.File("source.img");
    const std::string target = box.File("target.img");
    MakeSystemDisk(box, source, true);
    const std::string trace = CopyToSecondDisk(source, target);

    ShellChecked(kMt + "mcopy -o " + At(target, kCopyStart) + "::Boot/BCD '" +
                 box.File("bcd.hive") + "'");
    const auto store = oss_testing::hivex_export(box.File("bcd.hive"));
    const std::string os = std::string("\\Objects\\") + kVista + "\\Elements\\21000001";
    ASSERT_EQ(store.count(os), 1u);
    const uint8_t offset[] = {0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00};
    const uint8_t signature[] = {0x22, 0x22, 0x22, 0x22};
    EXPECT_NE(store.at(os).at("Element").find(oss_testing::hex_bytes(offset, 8)), std::string::npos)
        << store.at(os).at("Element") << trace;
    EXPECT_NE(store.at(os).at("Element").find(oss_testing::hex_bytes(signature, 4)),
              std::string::npos);

    const auto hive = CopiedHive(box, target, "Windows");
    EXPECT_EQ(hive.count("\\ControlSet001\\Enum\\STORAGE\\Volume\\" +
                         Volume(0x22222222, kCopyStart, kSectors)),
              0u)
        << "Vista keeps its volume keys";
    ExpectMountedEntryMoved(hive, trace);
    ExpectClean(box, target);
}

}  // namespace CORVALEN_UNIT
}  // namespace
