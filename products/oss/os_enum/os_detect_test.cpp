// Detection over disks of the layer's emulated computer: sfdisk images whose FAT volumes carry
// the files detection looks at (put there by mcopy), an ext2 volume made by mkfs.ext2 -d, and
// master boot records and boot sectors patched with the loader names. The records, their
// partitions and the trace lines are checked against what was put there; every image is byte
// for byte what it was before.
#include "products/oss/os_enum/os_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/trace/trace_sinks.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "processor/diskadm/testing/image_computer.h"
#include "products/oss/helpers/os_kinds.h"
#include "products/oss/helpers/oss_text.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/mingw_kernels.h"
#include "products/oss/testing/reg_text.h"
#include "products/oss/workspace/computers_workspace.h"
#include "products/oss/workspace/da1_workspace.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;

const std::string kMt = "MTOOLS_SKIP_CHECK=1 ";

std::string Sh(const std::string& command) {
    return FatTesting::Sh(command);
}

// The loader names a boot sector's code area carries, put where the boot code lies.
constexpr char kIoSysMark[] = "IO      SYSMSDOS   SYS";
constexpr char kNtldrMark[] = "NTLDR      ";
constexpr char kBootmgrMark[] = "BOOTMGR    ";

using Kernels = oss_testing::Kernels;

// What a FAT partition of a fixture disk holds: files (path on the volume, bytes) and the loader
// name patched into its boot sector's code area.
struct FatContent {
    std::vector<std::pair<std::string, std::string>> files;
    std::string loaderMark;
};

std::string Padded(std::string text, size_t size) {
    text.resize(std::max(text.size(), size), 'x');
    return text;
}

// Formats FAT16 at the sector of the image, puts the files and patches the boot code.
void FillFat(const TestSupport::Sandbox& box, const std::string& image, uint64_t start,
             uint64_t sectors, const FatContent& content) {
    const std::string offset = std::to_string(start * 512);
    Sh("mkfs.fat -F 16 -s 1 --offset " + std::to_string(start) + " '" + image + "' " +
       std::to_string(sectors / 2) + " >/dev/null");
    const std::string at = "-i '" + image + "@@" + offset + "' ";
    for (const auto& [path, bytes] : content.files) {
        // The folders first, each once.
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            (void)TestSupport::Shell(kMt + "mmd " + at + "'::" + path.substr(0, slash) +
                                     "' 2>/dev/null");
        box.WriteFile("put.bin", bytes);
        Sh(kMt + "mcopy -o " + at + "'" + box.File("put.bin") + "' '::" + path + "'");
    }
    if (!content.loaderMark.empty())
        FatTesting::Patch(image, start * 512 + 62 + 200, content.loaderMark);
}

std::string Md5(const std::string& path) {
    return Sh("md5sum < '" + path + "'");
}

struct Found {
    int kind;
    std::string name;
    uint64_t loaderStart;  // 0: none
    uint64_t systemStart;  // 0: none
    std::string root;
    bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << "{" << f.kind << ", \"" << f.name << "\", " << f.loaderStart << ", "
               << f.systemStart << ", \"" << f.root << "\"}";
}

// The layer started over the disks, detection run on its local computer; the records as found,
// the trace lines, and whether every image kept its bytes.
struct Detection {
    std::vector<Found> records;
    std::vector<std::string> trace;
    bool unchanged = true;

    [[nodiscard]] bool Traced(const std::string& line) const {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
};

Detection Detect(const std::vector<ImageDisk>& disks) {
    Fdisk::Testing::ContentStandIn content;
    content.linuxTypes = true;
    content.ntfsParameters = true;
    ImageComputer computer(disks);
    std::vector<std::string> before;
    for (uint32_t n = 1; n <= disks.size(); ++n)
        before.push_back(Md5(computer.Image(n)));
    Detection out;
    const int threshold = Common::get_trace_threshold();
    Common::set_trace_threshold(1);
    Common::register_trace_sink(&out, [&out](int, uint32_t category, uint32_t, const char16_t* t) {
        if (category == 57)
            out.trace.push_back(oss::to_narrow(t));
    });
    {
        auto ws = oss::oss_da1_workspace();
        std::unique_ptr<oss::computer_info> local = ws->computers()->current();
        std::unique_ptr<oss::os_iterator> found = oss::make_os_iterator(*local);
        for (; found->valid(); found->next()) {
            oss::os_info& os = found->current();
            out.records.push_back({os.kind(), oss::to_narrow(os.name()),
                                   os.loader_partition() ? os.loader_partition()->start() : 0,
                                   os.system_partition() ? os.system_partition()->start() : 0,
                                   oss::to_narrow(os.system_root())});
        }
    }
    Common::unregister_trace_sink(&out);
    Common::set_trace_threshold(threshold);
    for (uint32_t n = 1; n <= disks.size(); ++n)
        out.unchanged = out.unchanged && Md5(computer.Image(n)) == before[n - 1];
    return out;
}

std::string Win98IoSys() {
    return Padded("MZ... Microsoft Windows 98 loader ...", 100000);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

class OsDetect : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("mcopy");
        CORVALEN_REQUIRE_TOOL("mkfs.ext2");
        CORVALEN_REQUIRE_TOOL("i686-w64-mingw32-gcc");
        ASSERT_TRUE(Kernels::Get().ready());
    }
};

// One disk with Windows 98 on the first partition, Windows XP (and a Windows 98 it chains to)
// on the second, Linux on ext2 and a QNX partition: every system with its partitions and folder.
TEST_F(OsDetect, FindsWin98XpLinuxAndQnxWithTheirPartitions) {
    ImageDisk d;
    d.script = "label-id: 0x1a2b3c4d\n2048,8192,6,*\n10240,8192,6\n18432,8192,83\n26624,4096,4e\n";
    d.bytes = 16ull << 20;
    d.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
        // The saved boot sector of the DOS entry lies on C:, the Windows it starts beside
        // boot.ini.
        std::string bootSect(512, '\0');
        bootSect.replace(62 + 100, sizeof kIoSysMark - 1, kIoSysMark);
        FillFat(box, image, 2048, 8192,
                {{{"IO.SYS", Win98IoSys()},
                  {"MSDOS.SYS", "[Options]\r\nBootGUI=1\r\n[Paths]\r\nWinDir=C:\\WINDOWS\r\n"},
                  {"BOOTSECT.DOS", bootSect}},
                 kIoSysMark});
        FillFat(
            box, image, 10240, 8192,
            {{{"NTLDR", "....OS Loader V5.1 ...."},
              {"BOOT.INI",
               "[boot loader]\r\ntimeout=30\r\n"
               "default=multi(0)disk(0)rdisk(0)partition(2)\\WINDOWS\r\n"
               "[operating systems]\r\n"
               "multi(0)disk(0)rdisk(0)partition(2)\\WINDOWS=\"XP 100%s\" /fastdetect\r\n"
               "multi(0)disk(0)rdisk(0)partition(2)\\WINDOWS=\"XP 100%s\" /safeboot\r\n"
               "multi(0)disk(0)rdisk(0)partition(7)\\WINDOWS=\"Nowhere\"\r\n"
               "multi(0)disk(0)rdisk(0)partition(1)\\=\"No kernel\"\r\n"
               "\r\n"
               "C:\\=\"Windows 98\"\r\n"},
              {"IO.SYS", Padded("MSCM Windows 98", 120000)},
              {"MSDOS.SYS", "[Paths]\r\nWinDir=C:\\WIN98\r\n"},
              {"WINDOWS/SYSTEM32/NTOSKRNL.EXE", TestSupport::ReadFile(Kernels::Get().path(5, 1))}},
             kNtldrMark});
        box.WriteFile("linux/boot/vmlinuz", "kernel");
        box.WriteFile("linux/etc/os-release", "NAME=Linux\n");
        Sh("mkfs.ext2 -q -F -d '" + box.File("linux") + "' '" + box.File("ext2.img") + "' 4096");
        Sh("dd if='" + box.File("ext2.img") + "' of='" + image +
           "' bs=512 seek=18432 conv=notrunc status=none");
    };
    Detection found = Detect({d});
    EXPECT_TRUE(found.unchanged);
    const std::vector<Found> expected = {
        {9, "Windows 98", 2048, 2048, "WINDOWS"},
        {20, "XP 100%s", 10240, 10240, "windows"},  // the entry's key is lower case
        {11, "Windows Millennium Edition", 10240, 2048, "WIN98"},
        {29, "Linux", 18432, 0, ""},
        {33, "QNX", 26624, 0, ""},
    };
    EXPECT_EQ(found.records, expected);
    for (const char* line :
         {"Operating systems detect Computer - local begin",
          "  Detect MBR Disk BIOS num - 128 begin", "  Detect partitions Disk BIOS num - 128 begin",
          "    Detect partition Partition num - 1 begin", "      DetectWin9x begin",
          "        io.sys size is 100000", "        windir is C:\\WINDOWS",
          "        New OS added - Windows 98", "      boot.ini file content begin",
          "        multi(0)disk(0)rdisk(0)partition(2)\\WINDOWS=\"XP 100%s\" /fastdetect",
          "        ", "      boot.ini file content end", "      System partition not defined!",
          "Operating systems detect Computer - local end"})
        EXPECT_TRUE(found.Traced(line)) << line;
    // The duplicate XP line gives no second record.
    EXPECT_EQ(std::count(found.trace.begin(), found.trace.end(), "      New OS added - XP 100%s"),
              1);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

constexpr char kNonSystem[] = "Non-system disk, press any key...";

// A disk whose partition 1 (Linux type, no file system, sectors 2048 to 6143) holds the loader
// text of a boot manager at sector 2053; the master boot record names a sector at 0x1AA and may
// carry other texts in its code.
struct MbrCase {
    const char* what;
    uint32_t pointer;      // at 0x1AA
    std::string code;      // put at offset 16 of the code area
    std::string atTarget;  // extra text in the target sector
    uint8_t bios;
    bool aspLinux;  // a kind-48 record results
};

ImageDisk MbrDisk(const MbrCase& c) {
    ImageDisk d;
    d.script = "label-id: 0x0000beef\n2048,4096,83\n";
    d.bios = c.bios;
    d.fill = [c](const TestSupport::Sandbox&, const std::string& image) {
        FatTesting::Patch(image, 2053 * 512 + 100, std::string(kNonSystem) + c.atTarget);
        if (!c.code.empty())
            FatTesting::Patch(image, 16, c.code);
        std::string pointer(4, '\0');
        for (int i = 0; i < 4; ++i)
            pointer[i] = static_cast<char>(c.pointer >> (8 * i));
        FatTesting::Patch(image, 0x1AA, pointer);
    };
    return d;
}

TEST(OsDetectMbr, LoaderTextThroughTheMbrPointerGivesAspLinux) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    const MbrCase cases[] = {
        {"pointer inside partition 1", 2053, "", "", 0x80, true},
        {"LILO in the code", 2053, "LILO", "", 0x80, false},
        {"GRUB sector", 2053, std::string(0x180 - 16, ' ') + "GRUB ", "", 0x80, false},
        {"pointer at the partition's start", 2048, "", "", 0x80, false},
        {"pointer just past the partition", 6144, "", "", 0x80, false},
        {"loader of this program at the target", 2053, "", " TORVLAN SYS", 0x80, false},
        {"no BIOS number: no MBR step", 2053, "", "", 0, false},
    };
    for (const MbrCase& c : cases) {
        SCOPED_TRACE(c.what);
        Detection found = Detect({MbrDisk(c)});
        EXPECT_TRUE(found.unchanged);
        std::vector<Found> expected;
        if (c.aspLinux)
            expected.push_back({48, "ASPLinux", 0, 0, ""});
        // The partition itself is still examined, by its type.
        expected.push_back({29, "Linux", 2048, 0, ""});
        EXPECT_EQ(found.records, expected);
        const bool mbrStep = std::any_of(
            found.trace.begin(), found.trace.end(),
            [](const std::string& l) { return l.find("Detect MBR") != std::string::npos; });
        EXPECT_EQ(mbrStep, c.bios != 0);
        if (c.bios == 0) {
            EXPECT_TRUE(found.Traced("  Detect partitions Disk BIOS num - 0 begin"));
        }
    }
}

// Two disks whose boot managers both lead to the loader text: one record.
TEST(OsDetectMbr, TwoDisksWithTheSameLoaderGiveOneRecord) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    const MbrCase first{"first", 2053, "", "", 0x80, true};
    const MbrCase second{"second", 2053, "", "", 0x81, true};
    ImageDisk other = MbrDisk(second);
    other.script = "label-id: 0x0000cafe\n2048,4096,83\n";
    Detection found = Detect({MbrDisk(first), other});
    EXPECT_EQ(
        std::count(found.records.begin(), found.records.end(), Found{48, "ASPLinux", 0, 0, ""}), 1);
    EXPECT_EQ(found.records.size(), 3u);  // and the two Linux partitions
    EXPECT_TRUE(found.Traced("  Detect MBR Disk BIOS num - 129 begin"));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

using oss_testing::bcd_element;
using oss_testing::reg_hex;
using oss_testing::reg_sz;

// A store with the boot manager, a Vista object on the partition at 2048, a winload object on
// the partition at 10240 (whose kernel is of a version no kind has) and an ntldr object.
std::string MakeStore(const TestSupport::Sandbox& box, uint32_t signature) {
    const std::string manager = "{9dea862c-5cdd-4e70-acc1-f32b344d4795}";
    const std::string vista = "{a5a30fa2-3d06-4e9f-b5f4-a01df9d1fcba}";
    const std::string later = "{b5a30fa2-3d06-4e9f-b5f4-a01df9d1fcbb}";
    const std::string legacy = "{466f5a88-0af2-4f76-9038-095b170dc21c}";
    box.WriteFile("BCD", TestSupport::ReadFile(oss_testing::seed_hive("minimal.hive")));
    std::string reg = "Windows Registry Editor Version 5.00\n\n[\\Objects]\n\n";
    for (const std::string& object : {manager, vista, later, legacy})
        reg += "[\\Objects\\" + object + "]\n\n[\\Objects\\" + object + "\\Elements]\n\n";
    reg += bcd_element(manager, "23000003", reg_sz(vista));
    for (const auto& [object, start, name] :
         {std::tuple{vista, 2048, "Windows Vista Business"}, {later, 10240, "Later Windows"}}) {
        reg += bcd_element(object, "12000004", reg_sz(name));
        reg += bcd_element(object, "11000001",
                           oss_testing::bcd_device(uint64_t(start) * 512, signature));
        reg += bcd_element(object, "21000001",
                           oss_testing::bcd_device(uint64_t(start) * 512, signature));
        reg += bcd_element(object, "42000002", reg_sz("\\system32\\winload.exe"));
        reg += bcd_element(object, "22000002", reg_sz("\\Windows"));
    }
    reg += bcd_element(legacy, "12000004", reg_sz("Earlier Windows"));
    reg += bcd_element(legacy, "12000002", reg_sz("\\ntldr"));
    box.WriteFile("bcd.reg", reg);
    Sh("hivexregedit --merge '" + box.File("BCD") + "' '" + box.File("bcd.reg") + "'");
    return box.ReadFile("BCD");
}

// bootmgr and Boot\BCD on a FAT volume with a 6.0 kernel: a Vista record; the store is left as
// it was (the whole image is compared).
TEST_F(OsDetect, FindsVistaThroughTheStoreOnFat) {
    CORVALEN_REQUIRE_TOOL("hivexregedit");
    ImageDisk d;
    d.script = "label-id: 0x5a5a0001\n2048,8192,6,*\n10240,8192,6\n";
    d.bytes = 12ull << 20;
    d.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
        const std::string store = MakeStore(box, 0x5a5a0001);
        FillFat(
            box, image, 2048, 8192,
            {{{"BOOTMGR", Padded("BOOTMGR", 4096)},
              {"BOOT/BCD", store},
              {"WINDOWS/SYSTEM32/NTOSKRNL.EXE", TestSupport::ReadFile(Kernels::Get().path(6, 0))}},
             kBootmgrMark});
        FillFat(
            box, image, 10240, 8192,
            {{{"WINDOWS/SYSTEM32/NTOSKRNL.EXE", TestSupport::ReadFile(Kernels::Get().path(7, 0))}},
             ""});
    };
    Detection found = Detect({d});
    EXPECT_TRUE(found.unchanged);
    const std::vector<Found> expected = {{22, "Windows Vista Business", 2048, 2048, "Windows"}};
    EXPECT_EQ(found.records, expected);
    // The ntldr object sends detection to ntldr, which is not there.
    EXPECT_TRUE(found.Traced("      ntldr is absent or empty"));
    EXPECT_TRUE(found.Traced("    Detect partition Partition num - 2 begin"));
    EXPECT_TRUE(found.Traced("      Other OS loader detected"));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// One FAT partition (C:) with an IO.SYS boot sector and the files of the case.
struct Win9xCase {
    const char* what;
    FatContent content;
    int kind;                        // 0: no record
    std::vector<std::string> lines;  // traced inside DetectWin9x
    std::vector<std::string> absent;
};

TEST_F(OsDetect, Win9xFromLoaderSizeTextAndConfiguration) {
    const std::string paths = "[Paths]\r\nWinDir=C:\\WINDOWS\r\n";
    const std::string deep = "        ";
    const std::vector<Win9xCase> cases = {
        {"io.sys of 99,999 bytes is MS-DOS's",
         {{{"IO.SYS", Padded("Windows 98", 99999)}, {"MSDOS.SYS", paths}}, kIoSysMark},
         0,
         {deep + "io.sys size is 99999"},
         {deep + "windir is C:\\WINDOWS"}},
        {"io.sys of 100,000 bytes",
         {{{"IO.SYS", Padded("FAT32", 100000)}, {"MSDOS.SYS", paths}}, kIoSysMark},
         8,
         {deep + "io.sys size is 100000", deep + "windir is C:\\WINDOWS"},
         {}},
        {"winboot.sys before io.sys",
         {{{"IO.SYS", Padded("Windows 98", 100000)},
           {"WINBOOT.SYS", Padded("plain", 150000)},
           {"MSDOS.SYS", paths}},
          kIoSysMark},
         5,
         {deep + "io.sys size is 150000"},
         {}},
        {"MSCM and Windows 98",
         {{{"IO.SYS", Padded("Windows 98 MSCM", 100000)}, {"MSDOS.SYS", paths}}, kIoSysMark},
         11,
         {},
         {}},
        {"winboot.ini before msdos.sys",
         {{{"IO.SYS", Padded("Windows 98", 100000)},
           {"WINBOOT.INI", "[Paths]\r\nWinDir=C:\\WIN\r\n"},
           {"MSDOS.SYS", paths}},
          kIoSysMark},
         9,
         {deep + "windir is C:\\WIN"},
         {}},
        {"no configuration",
         {{{"IO.SYS", Padded("Windows 98", 100000)}}, kIoSysMark},
         0,
         {deep + "msdos.sys is absent"},
         {}},
        {"no WinDir",
         {{{"IO.SYS", Padded("Windows 98", 100000)},
           {"MSDOS.SYS", "[Options]\r\nWinDir=C:\\X\r\n"}},
          kIoSysMark},
         0,
         {deep + "windir is absent"},
         {}},
        {"empty io.sys",
         {{{"IO.SYS", ""}, {"MSDOS.SYS", paths}}, kIoSysMark},
         0,
         {deep + "io.sys is absent or empty"},
         {}},
        {"WinDir on a letter no partition has",
         {{{"IO.SYS", Padded("Windows 98", 100000)}, {"MSDOS.SYS", "[Paths]\r\nWinDir=Q:\\W\r\n"}},
          kIoSysMark},
         0,
         {deep + "System partition not defined"},
         {}},
    };
    for (const Win9xCase& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDisk d;
        d.script = "2048,8192,6,*\n";
        d.fill = [&c](const TestSupport::Sandbox& box, const std::string& image) {
            FillFat(box, image, 2048, 8192, c.content);
        };
        Detection found = Detect({d});
        EXPECT_TRUE(found.unchanged);
        std::vector<Found> expected;
        if (c.kind != 0) {
            const std::string root =
                c.what == std::string("winboot.ini before msdos.sys") ? "WIN" : "WINDOWS";
            expected.push_back(
                {c.kind, oss::to_narrow(oss::os_kind_name(c.kind)), 2048, 2048, root});
        }
        EXPECT_EQ(found.records, expected);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(found.Traced(line)) << line;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(found.Traced(line)) << line;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Partitions without a file system the drivers know: the type byte alone names the system; a
// type the table lacks (0x07 here, holding no NTFS) gives nothing.
TEST(OsDetectTypes, PartitionTypesOfOtherSystems) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    ImageDisk first;
    first.script = "label-id: 0x00000001\n2048,2048,63\n4096,2048,82\n6144,2048,eb\n8192,2048,a5\n";
    first.bytes = 6ull << 20;
    ImageDisk second;
    second.script = "label-id: 0x00000002\n2048,2048,4d\n4096,2048,4f\n6144,2048,ab\n8192,2048,7\n";
    second.bytes = 6ull << 20;
    second.bios = 0x81;
    Detection found = Detect({first, second});
    EXPECT_TRUE(found.unchanged);
    const std::vector<Found> expected = {
        {31, "SCO Unix", 2048, 0, ""}, {32, "Solaris", 4096, 0, ""}, {25, "BeOS", 6144, 0, ""},
        {26, "BSD", 8192, 0, ""},      {33, "QNX", 2048, 0, ""},     {33, "QNX", 4096, 0, ""},
        {34, "MacOS X", 6144, 0, ""},
    };
    EXPECT_EQ(found.records, expected);
}

// A disk of 4096-byte sectors (through a loop device): every sector read lands in a buffer of
// that size, and the loader text at the sector the MBR names is still found.
TEST(OsDetectTypes, DiskOfLargeSectors) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("losetup");
    ImageDisk d;
    d.script = "label-id: 0x0badcafe\n256,1024,83\n";
    d.sectorSize = 4096;
    d.bytes = 8ull << 20;
    d.loop = true;
    d.fill = [](const TestSupport::Sandbox&, const std::string& device) {
        FatTesting::Patch(device, 260 * 4096 + 100, kNonSystem);
        FatTesting::Patch(device, 0x1AA, std::string("\x04\x01\x00\x00", 4));  // sector 260
    };
    Detection found = Detect({d});
    const std::vector<Found> expected = {{48, "ASPLinux", 0, 0, ""}, {29, "Linux", 256, 0, ""}};
    EXPECT_EQ(found.records, expected);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// One FAT partition whose boot sector names ntldr or bootmgr, with files missing or damaged:
// no record, the trace line the step ends with, and the image as it was.
struct DamagedCase {
    const char* what;
    std::function<void(const TestSupport::Sandbox&, const std::string&)> fill;
    std::string line;  // traced, when not empty
};

FatContent XpFiles(std::string bootIni, std::string kernel) {
    return {{{"NTLDR", "OS Loader V5.1"},
             {"BOOT.INI", std::move(bootIni)},
             {"WINDOWS/SYSTEM32/NTOSKRNL.EXE", std::move(kernel)}},
            kNtldrMark};
}

TEST_F(OsDetect, MissingOrDamagedFilesGiveNoRecord) {
    CORVALEN_REQUIRE_TOOL("hivexregedit");
    const std::string xpIni =
        "[boot loader]\r\ndefault=multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS\r\n"
        "[operating systems]\r\nmulti(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"XP\"\r\n";
    const std::string kernel = TestSupport::ReadFile(Kernels::Get().path(5, 1));
    auto fat = [](FatContent content) {
        return [content](const TestSupport::Sandbox& box, const std::string& image) {
            FillFat(box, image, 2048, 8192, content);
        };
    };
    const std::vector<DamagedCase> cases = {
        {"no ntldr", fat({{{"BOOT.INI", xpIni}}, kNtldrMark}), "      ntldr is absent or empty"},
        {"empty ntldr", fat({{{"NTLDR", ""}, {"BOOT.INI", xpIni}}, kNtldrMark}),
         "      ntldr is absent or empty"},
        {"no boot.ini", fat({{{"NTLDR", "OS Loader V5.1"}}, kNtldrMark}),
         "      boot.ini file content end"},
        {"boot.ini over 1,000,000 bytes", fat(XpFiles(Padded(xpIni + ";", 1000001), kernel)),
         "      boot.ini file content end"},
        {"kernel without a version", fat(XpFiles(xpIni, Padded("MZ", 4096))), ""},
        {"kernel of a version no kind has",
         fat(XpFiles(xpIni, TestSupport::ReadFile(Kernels::Get().path(7, 0)))), ""},
        {"no bootmgr", fat({{{"BOOT/BCD", "x"}}, kBootmgrMark}), ""},
        {"store that is no hive",
         fat({{{"BOOTMGR", "BOOTMGR"}, {"BOOT/BCD", Padded("regf", 8192)}}, kBootmgrMark}), ""},
        {"volume the drivers refuse",
         [](const TestSupport::Sandbox&, const std::string& image) {
             // A FAT16 label and the loader name, without a usable geometry.
             FatTesting::Patch(image, 2048 * 512 + 0x36, "FAT16   ");
             FatTesting::Patch(image, 2048 * 512 + 62 + 200, kNtldrMark);
             FatTesting::Patch(image, 2048 * 512 + 510, "\x55\xAA");
         },
         "      Root folder not mounted!"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDisk d;
        d.script = "2048,8192,6,*\n";
        d.fill = c.fill;
        Detection found = Detect({d});
        EXPECT_TRUE(found.unchanged);
        EXPECT_EQ(found.records, std::vector<Found>{});
        if (!c.line.empty()) {
            EXPECT_TRUE(found.Traced(c.line)) << c.line;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Windows XP on an NTFS partition (mkntfs, the files put through an ntfs-3g mount, the loader
// name patched into the boot code): the record, its folder and the boot.ini lines, read through
// the program's NTFS driver.
TEST_F(OsDetect, FindsXpOnNtfs) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    CORVALEN_REQUIRE_TOOL("ntfs-3g");
    TestSupport::Sandbox files;
    files.WriteFile("vol/ntldr", "...OS Loader V5.1...");
    files.WriteFile("vol/boot.ini",
                    "[boot loader]\r\ndefault=multi(0)disk(0)rdisk(0)partition(1)\\WINNT\r\n"
                    "[operating systems]\r\n"
                    "multi(0)disk(0)rdisk(0)partition(1)\\WINNT=\"XP on NTFS\" /fastdetect\r\n");
    files.WriteFile("vol/WINNT/system32/ntoskrnl.exe",
                    TestSupport::ReadFile(Kernels::Get().path(5, 1)));
    files.MakeDir("mnt");
    const std::string volume = files.MakeImage("ntfs.img", 8ull << 20);
    Sh("mkntfs -Q -F -q '" + volume + "' >/dev/null 2>&1");
    if (TestSupport::Shell("ntfs-3g '" + volume + "' '" + files.File("mnt") + "' 2>/dev/null") !=
        0) {
        if (TestSupport::InCi())
            FAIL() << "ntfs-3g cannot mount";
        GTEST_SKIP() << "ntfs-3g cannot mount (no FUSE)";
    }
    const int copied =
        TestSupport::Shell("cp -r '" + files.File("vol") + "/.' '" + files.File("mnt") + "/'");
    Sh("umount '" + files.File("mnt") + "'");
    ASSERT_EQ(copied, 0);
    FatTesting::Patch(volume, 0x180, "NTLDR ");
    ImageDisk d;
    d.script = "label-id: 0x4e544653\n2048,16384,7,*\n";
    d.bytes = 12ull << 20;
    d.fill = [volume](const TestSupport::Sandbox&, const std::string& image) {
        Sh("dd if='" + volume + "' of='" + image + "' bs=512 seek=2048 conv=notrunc status=none");
    };
    Detection found = Detect({d});
    EXPECT_TRUE(found.unchanged);
    const std::vector<Found> expected = {{20, "XP on NTFS", 2048, 2048, "winnt"}};
    EXPECT_EQ(found.records, expected);
    EXPECT_TRUE(found.Traced(
        "        multi(0)disk(0)rdisk(0)partition(1)\\WINNT=\"XP on NTFS\" /fastdetect"));
}

}  // namespace CORVALEN_UNIT
}  // namespace
