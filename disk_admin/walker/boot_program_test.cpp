// The MBR boot program, written by the partition walker onto blank raw disks and started by
// SeaBIOS under qemu. The sectors it starts are the tests' report sector, which writes on the
// emulator's debug port what started, its DL, byte 2, the two drive-number fields and the
// hidden-sector count, and ends the emulator. Failures are read from the text screen through
// qemu's monitor; a key sent there starts the floppy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::TestComputer;

constexpr uint64_t kDiskBytes = 8ull << 20;  // 16384 sectors
constexpr size_t kSector = 512;

struct Slot {
    uint8_t status;
    uint8_t type;
    uint32_t start;
    uint32_t count;
};

// A report sector named by eight characters; with gives_up it goes on to its INT 19h.
std::string ReportSector(const char* name, bool gives_up = false, bool signed_sector = true) {
    std::string sector = TestSupport::ReadFile(DA_REPORT_SECTOR);
    EXPECT_EQ(sector.size(), kSector);
    sector.replace(3, 8, name);
    sector[0x1F0] = gives_up ? 1 : 0;
    if (!signed_sector)
        sector[510] = sector[511] = 0;
    return sector;
}

void PutSector(const std::string& image, uint64_t sector, const std::string& bytes) {
    FILE* file = std::fopen(image.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, static_cast<long>(sector * kSector), SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Writes a fresh MBR with the slots (and a boot entry, when drive is non-zero) onto a blank image
// through the partition walker, which puts the boot program in.
void WriteMbr(const std::string& image, const std::vector<Slot>& slots, uint64_t entry_sector = 0,
              uint8_t entry_drive = 0) {
    TestComputer computer;
    ImageDisk* disk = ImageDisk::OpenHost(image).release();
    ASSERT_NE(disk, nullptr);
    computer.append_disk(disk);
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    table_holder* root = disk->current_root();
    root->accept_table();
    for (size_t i = 0; i < slots.size(); ++i) {
        Fdisk::Mbr::RawEntry& raw = root->entry(static_cast<uint32_t>(i)).raw;
        raw.bytes[Fdisk::Mbr::RawEntry::kStatusAt] = slots[i].status;
        raw.SetType(slots[i].type);
        raw.SetStart(slots[i].start);
        raw.SetCount(slots[i].count);
        if (slots[i].type != 0) {
            (void)set_entry_chs(raw.FirstChsGroup(), slots[i].start, *disk);
            (void)set_entry_chs(raw.LastChsGroup(), slots[i].start + slots[i].count - 1, *disk);
        }
    }
    if (entry_drive != 0) {
        disk->boot_entry()->sector = entry_sector;
        disk->boot_entry()->drive = entry_drive;
        disk->boot_entry()->changed = 1;
        disk->set_boot_entry_present(true);
    }
    root->set_modified(true);
    ASSERT_TRUE(refresh_holders(&computer, partition_walker::kWrite, disk).IsEmpty());
}

// Starts qemu on the disks and the floppy; waits until the emulator ends (a report sector ended
// it) or the floppy prompt is on the screen; in the second case sends a key and waits for the
// floppy's report sector to end the emulator.
const char kRunScript[] = R"sh(
cd "$(dirname "$0")"
trap '' PIPE
rm -f mon debug.txt before_key.txt screen.bin
mkfifo mon
drives="-drive file=disk0.img,format=raw,if=ide,index=0"
[ -f disk1.img ] && drives="$drives -drive file=disk1.img,format=raw,if=ide,index=1"
qemu-system-x86_64 -display none -nodefaults -vga std -machine pc,accel=tcg -m 16 $drives \
  -drive file=floppy.img,format=raw,if=floppy,index=0 -boot c -debugcon file:debug.txt \
  -device isa-debug-exit,iobase=0xf4,iosize=4 -monitor stdio < mon > /dev/null 2>&1 &
pid=$!
exec 3> mon
prompt=0
i=0
while [ $i -lt 300 ] && kill -0 $pid 2>/dev/null; do
  echo "pmemsave 0xb8000 4000 screen.bin" >&3 2>/dev/null
  sleep 0.1
  if [ -f screen.bin ] && tr -d '\000-\037' < screen.bin | grep -a -q 'boot from floppy'; then
    prompt=1
    break
  fi
  i=$((i + 1))
done
sleep 0.2
cp debug.txt before_key.txt 2>/dev/null || : > before_key.txt
if [ $prompt = 1 ]; then
  echo "sendkey ret" >&3 2>/dev/null
  i=0
  while [ $i -lt 100 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
  done
fi
echo quit >&3 2>/dev/null
exec 3>&-
wait $pid
exit 0
)sh";

struct BootRun {
    std::string report;      // what the debug port got
    std::string before_key;  // what it had got before the key was sent
    std::string screen;      // the text screen's characters, one line of 80 after another
};

BootRun Boot(const TestSupport::Sandbox& box) {
    box.WriteScript("run.sh", kRunScript);
    std::string out;
    EXPECT_EQ(TestSupport::Shell(TestSupport::ToolCommand("sh '" + box.File("run.sh") + "'"), &out),
              0);
    BootRun run;
    run.report = box.ReadFile("debug.txt");
    run.before_key = box.ReadFile("before_key.txt");
    const std::string screen = box.ReadFile("screen.bin");
    for (size_t i = 0; i < screen.size(); i += 2)
        run.screen += screen[i];
    return run;
}

class BootProgram : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("qemu-system-x86_64");
        disk0 = box.MakeImage("disk0.img", kDiskBytes);
        floppy = box.MakeImage("floppy.img", 1474560);
        PutSector(floppy, 0, ReportSector("FLOPPY  "));
    }

    TestSupport::Sandbox box;
    std::string disk0;
    std::string floppy;
};

// The active entry starts, with the boot drive in the drive field of its type's layout and its
// first sector in the hidden-sector count; the LBA type also gets 0x0E in byte 2.
TEST_F(BootProgram, ActivePrimaryStarts) {
    WriteMbr(disk0, {{0, 0x07, 2048, 2048}, {0x80, 0x0C, 6144, 2048}, {0, 0x06, 8192, 2048}});
    PutSector(disk0, 2048, ReportSector("NTFS    "));
    PutSector(disk0, 6144, ReportSector("FAT32LBA"));
    PutSector(disk0, 8192, ReportSector("FAT16   "));
    const BootRun run = Boot(box);
    EXPECT_EQ(run.report, "BOOTED FAT32LBA dl=80 b2=0e d24=24 d40=80 hs=00001800\n");
}

TEST_F(BootProgram, Fat16ActivePrimaryKeepsByteTwo) {
    WriteMbr(disk0, {{0, 0x0C, 2048, 2048}, {0, 0, 0, 0}, {0x80, 0x06, 8192, 2048}});
    PutSector(disk0, 2048, ReportSector("FAT32LBA"));
    PutSector(disk0, 8192, ReportSector("FAT16   "));
    const BootRun run = Boot(box);
    EXPECT_EQ(run.report, "BOOTED FAT16    dl=80 b2=90 d24=80 d40=40 hs=00002000\n");
}

// A boot entry in form A on disk 0x81 starts instead of the active partition, as it stands.
TEST_F(BootProgram, BootEntryOnSecondDisk) {
    const std::string disk1 = box.MakeImage("disk1.img", kDiskBytes);
    WriteMbr(disk0, {{0x80, 0x06, 2048, 2048}}, 100, 0x81);
    PutSector(disk0, 2048, ReportSector("ACTIVE  "));
    PutSector(disk1, 100, ReportSector("ENTRY81 "));
    const BootRun run = Boot(box);
    EXPECT_EQ(run.report, "BOOTED ENTRY81  dl=81 b2=90 d24=24 d40=40 hs=11111111\n");
}

struct FailureCase {
    const char* name;
    std::vector<Slot> slots;
    bool target_signed;
    bool gives_up;  // the target starts but goes on to its INT 19h
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class BootFailures : public BootProgram, public ::testing::WithParamInterface<FailureCase> {};

// Each failure prints its message and the floppy prompt, waits for a key and starts the floppy.
TEST_P(BootFailures, PromptThenFloppy) {
    const FailureCase& c = GetParam();
    WriteMbr(disk0, c.slots);
    PutSector(disk0, 2048, ReportSector("TARGET  ", c.gives_up, c.target_signed));
    const BootRun run = Boot(box);
    EXPECT_NE(run.screen.find(c.message), std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("Press any key to boot from floppy..."), std::string::npos)
        << run.screen;
    const std::string floppy_line = "BOOTED FLOPPY   dl=00 b2=90 d24=24 d40=40 hs=11111111\n";
    const std::string before =
        c.gives_up ? "BOOTED TARGET   dl=80 b2=90 d24=80 d40=40 hs=00000800\n" : "";
    EXPECT_EQ(run.before_key, before);
    EXPECT_EQ(run.report, before + floppy_line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootFailures,
    ::testing::Values(
        // The walker makes the only entry active; being extended, it does not start.
        FailureCase{
            "NoStartableEntry", {{0, 0, 0, 0}, {0, 0x05, 4096, 2048}}, true, false, "MBR Error 1"},
        FailureCase{"UnreadableTarget", {{0x80, 0x06, 20000, 2048}}, true, false, "MBR Error 2"},
        FailureCase{"UnsignedTarget", {{0x80, 0x06, 2048, 2048}}, false, false, "MBR Error 3"},
        // A boot sector that gives up with INT 19h comes to the floppy prompt instead.
        FailureCase{"TargetGivesUp", {{0x80, 0x06, 2048, 2048}}, true, true, "Press any key"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace CORVALEN_UNIT
}  // namespace
