#include "disk_admin/computer/local_computer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "disk_admin/computer/change_listener.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/computer/local_environment.h"
#include "disk_admin/computer/volume_mounter_hook.h"
#include "disk_admin/device/bios_table.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/disk/da_lock.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/bios_order.h"
#include "platform/testing/hook_race.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::kPartitionsHeader;
using DaTesting::LoopDevice;
using DaTesting::ShowLoop;
using TestSupport::Sandbox;
using TestSupport::ScopedRoot;
using TestSupport::Shell;

std::string Sh(const std::string& command) {
    return TestSupport::ShellChecked(command);
}

using Machine = DaTesting::LocalMachine;
using DaTesting::Settled;

// Writes an MBR with the sfdisk script to the image (made when missing).
void PartitionImage(const Sandbox& box, const std::string& image, uint64_t bytes,
                    const std::string& script) {
    box.MakeImage(image, bytes);
    Sh("printf '" + script + "' | sfdisk -q " + box.File(image));
}

// zlib's Adler-32 of the first bytes of the file, as eight hex digits.
std::string Adler32(const std::string& file, int bytes) {
    std::string out =
        Sh("python3 -c 'import zlib,sys; print(\"%08x\" % zlib.adler32(open("
           "sys.argv[1],\"rb\").read(" +
           std::to_string(bytes) + ")))' " + file);
    return out.substr(0, 8);
}

struct BiosGeometry {
    uint32_t heads;
    uint32_t sectors;
    uint32_t cylinders;
};

// The boot loader's table at 0x700 of "dev/mem": one entry per geometry; a wrong stored
// checksum when asked.
void WriteBiosTable(const Sandbox& box, const std::vector<BiosGeometry>& entries, bool corrupt) {
    std::string table = "BIOS";
    table.push_back(static_cast<char>(entries.size()));
    table.append(4, '\0');
    for (const BiosGeometry& g : entries) {
        std::string entry(53, '\0');
        const uint32_t cylinder = g.cylinders - 1;
        entry[1] = static_cast<char>(g.heads - 1);
        entry[2] = static_cast<char>(g.sectors | ((cylinder >> 2) & 0xC0));
        entry[3] = static_cast<char>(cylinder & 0xFF);
        table += entry;
    }
    uint32_t adler = adler32_of(reinterpret_cast<const uint8_t*>(table.data()), table.size());
    if (corrupt)
        adler ^= 1;
    for (int k = 0; k < 4; ++k)
        table[5 + k] = static_cast<char>(adler >> (8 * k));
    box.WriteFile("dev/mem", std::string(0x700, '\0') + table);
}

using DaTesting::DisksByPath;

// Waits (up to five seconds) until the listener has applied the count of messages.
bool WaitForMessages(uint64_t count) {
    for (int i = 0; i < 500; ++i) {
        if (change_listener_messages_applied() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A volume mounter that records what the computer asks of it.
class RecordingMounter : public volume_mounter_hook {
public:
    RecordingMounter() { previous_ = set_current_volume_mounter(this); }
    ~RecordingMounter() override { (void)set_current_volume_mounter(previous_); }
    void scan_removable() override { ++scans; }
    void release_letters() override { ++releases; }
    vol_handler* create_vol_handler() override {
        ++handlers;
        return new vol_handler();
    }
    uint32_t free_letters() override { return letters; }

    int scans = 0;
    int releases = 0;
    int handlers = 0;
    uint32_t letters = 0;

private:
    volume_mounter_hook* previous_ = nullptr;
};

// A maker is installed while another thread asks for the local computer; the makers here make
// none, so the machine's disks are left alone.
TEST(LocalComputerMaker, IsReplacedWhileAnotherThreadAsksForTheComputer) {
    const da_local_computer_maker none = [](uint32_t) -> da_computer* { return nullptr; };
    const da_local_computer_maker before = da_set_local_computer_maker(none);
    Platform::Testing::RaceInstallsWithReads(
        [&](int round) { (void)da_set_local_computer_maker(round % 2 == 0 ? nullptr : none); },
        [] { EXPECT_EQ(da_get_local_computer(0), nullptr); });
    EXPECT_EQ(da_set_local_computer_maker(before), none);
}

TEST(CommandLine, ChecksumKeyReadWordByWord) {
    const std::string long_key = "MBRCRCS" + std::string(80, 'X');
    struct Case {
        std::string line;
        bool found;
        std::string rest;
    } cases[] = {
        {"root=/dev/ram0 mbrcrcs=0000abcd,12345678 quiet\n", true, "0000abcd,12345678 quiet\n"},
        {"MbrCrcs=1", true, "1"},
        {"\tMBRCRCS=", true, ""},
        {"MBRCRCS 00000001", false, ""},         // no "=" in the word
        {"XMBRCRCS=00000001", false, ""},        // another key
        {"foo=MBRCRCS=00000001 ro", false, ""},  // a value is passed over
        {"foo=MBRCRCS=1 MBRCRCS=2", true, "2"},  // the next word's key
        {long_key + "=00000001", false, ""},     // cut to 80 characters, still another key
        {std::string(100, 'A') + "=x MBRCRCS=7", true, "7"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string_view rest;
        EXPECT_EQ(find_checksum_word(c.line, rest), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(rest, c.rest) << c.line;
        }
    }
}

// The BIOS table and the checksum list order the local disks and give them the BIOS geometry;
// a table with a wrong checksum is ignored; an entry goes to one disk only; a disk of 4096-byte
// sectors is never matched.
TEST(LocalComputer, BiosTableOrdersTheDisksAndSetsTheirGeometry) {
    Machine machine;
    const Sandbox& box = machine.box();
    constexpr uint64_t kBytes = 32 << 20;
    PartitionImage(box, "a.img", kBytes, "63,30000,83\\n30063,20000,7\\n");
    PartitionImage(box, "b.img", kBytes, "63,40000,83\\n40063,10000,c\\n");
    box.MakeImage("d.img", kBytes);  // a clone of b
    Sh("dd if=" + box.File("b.img") + " of=" + box.File("d.img") +
       " bs=512 count=1 conv=notrunc status=none");
    box.MakeImage("c.img", kBytes);
    Sh("head -c 4096 /dev/urandom | dd of=" + box.File("c.img") + " conv=notrunc status=none");
    LoopDevice a(box, "a.img", kBytes, 512);
    LoopDevice b(box, "b.img", kBytes, 512);
    LoopDevice c(box, "c.img", kBytes, 4096);
    LoopDevice d(box, "d.img", kBytes, 512);
    box.WriteFile("proc/partitions", std::string(kPartitionsHeader) + ShowLoop(box, a) +
                                         ShowLoop(box, b) + ShowLoop(box, c) + ShowLoop(box, d));
    // BIOS disk 0x80 is b (or its clone), 0x81 is a, 0x82 names c's sector 0.
    const std::string sum_a = Adler32(box.File("a.img"), 512);
    const std::string sum_b = Adler32(box.File("b.img"), 512);
    const std::string sum_c = Adler32(box.File("c.img"), 4096);
    box.WriteFile("proc/cmdline",
                  "BOOT_IMAGE=/vmlinuz mbrcrcs=" + sum_b + "," + sum_a + "," + sum_c + " quiet\n");
    // 128 heads × 32 sectors × 16 cylinders cover the 32 MiB exactly.
    const std::vector<BiosGeometry> entries = {{128, 32, 16}, {128, 32, 16}, {128, 32, 16}};
    unsigned file_heads = 0, file_sectors = 0;
    {
        const std::string geometry = Sh("sfdisk --show-geometry " + box.File("a.img"));
        ASSERT_EQ(
            std::sscanf(geometry.c_str() + geometry.find(": ") + 2,
                        "%*u cylinders, %u heads, %u sectors/track", &file_heads, &file_sectors),
            2)
            << geometry;
    }

    // A wrong table checksum: no BIOS order, each disk guesses its geometry from its table.
    WriteBiosTable(box, entries, true);
    da_computer* local = da_get_local_computer(0);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(device_environment::instance().bios_table().empty());
    EXPECT_TRUE(device_environment::instance().checksum_list().empty());
    std::map<std::string, disk_u*> disks = DisksByPath(*local);
    ASSERT_EQ(disks.size(), 4u);
    for (const LoopDevice* loop : {&a, &b, &d}) {
        disk_u* disk = disks.at(loop->node());
        EXPECT_EQ(disk->detected_bios_number(), 0) << loop->node();
        EXPECT_EQ(disk->GetMaxHead() + 1u, file_heads) << loop->node();
        EXPECT_EQ(disk->GetSectorsPerTrack(), file_sectors) << loop->node();
    }
    EXPECT_TRUE(list_bios_visible(*local).empty());
    (void)Settled();
    local->destroy();

    // The valid table: a later local computer reads it (the failed attempt is repeated).
    WriteBiosTable(box, entries, false);
    local = da_get_local_computer(kDiscoverVolumeDisk);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local->volume_disk(), nullptr);  // asked for, and kept last
    EXPECT_EQ(local->last_disk(), local->volume_disk());
    EXPECT_EQ(device_environment::instance().checksum_list(),
              (std::vector<uint32_t>{static_cast<uint32_t>(std::stoul(sum_b, nullptr, 16)),
                                     static_cast<uint32_t>(std::stoul(sum_a, nullptr, 16)),
                                     static_cast<uint32_t>(std::stoul(sum_c, nullptr, 16))}));
    disks = DisksByPath(*local);
    ASSERT_EQ(disks.size(), 4u);
    // Of b and its clone, the disk attached first (the lower device id) takes entry 0.
    disk_u* first_of_clones = disks.at(b.node());
    disk_u* other_clone = disks.at(d.node());
    if (other_clone->device_id() < first_of_clones->device_id())
        std::swap(first_of_clones, other_clone);
    const da_disk_list order = list_bios_visible(*local);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], first_of_clones);
    EXPECT_EQ(order[1], disks.at(a.node()));
    for (stddisk* disk : order) {
        EXPECT_EQ(disk->GetMaxHead(), 127);
        EXPECT_EQ(disk->GetSectorsPerTrack(), 32);
        EXPECT_EQ(disk->GetMaxCylinder(), 15u);
    }
    EXPECT_EQ(first_of_clones->detected_bios_number(), 0x80);
    EXPECT_EQ(disks.at(a.node())->detected_bios_number(), 0x81);
    // The clone finds no second equal checksum; the 4096-byte disk is never matched.
    EXPECT_EQ(other_clone->detected_bios_number(), 0);
    EXPECT_EQ(other_clone->GetSectorsPerTrack(), file_sectors);
    EXPECT_EQ(disks.at(c.node())->detected_bios_number(), 0);
    EXPECT_EQ(disks.at(c.node())->GetSectorSize(), 4096u);
}

// A message posted to the running listener rescans in the listener's thread; the rescan that
// finds a change posts one more message, which rescans once more and finds none. A later local
// computer is served by the same listener.
TEST(LocalComputer, PostedMessagesRescanInTheListener) {
    Machine machine;
    const Sandbox& box = machine.box();
    LoopDevice a(box, "a.img", 8 << 20, 512);
    LoopDevice b(box, "b.img", 8 << 20, 512);
    const std::string line_a = ShowLoop(box, a);
    const std::string line_b = ShowLoop(box, b);
    box.WriteFile("proc/partitions", kPartitionsHeader + line_a);
    auto* local = dynamic_cast<local_computer*>(da_get_local_computer(0));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->probe_state(), local_computer::kListening);
    EXPECT_EQ(local->options() & 0x140u, 0x140u);
    EXPECT_EQ(local->archive_word(), 1u);
    EXPECT_EQ(change_listener_starts(), 1u);
    ASSERT_EQ(DisksByPath(*local).size(), 1u);
    const uint32_t id_a = DisksByPath(*local).at(a.node())->device_id();

    // The first scan found a change and posted it: the listener applies it too.
    uint64_t applied = Settled();
    box.WriteFile("proc/partitions", kPartitionsHeader + line_a + line_b);
    local->mark_disks_changed_and_notify();
    ASSERT_TRUE(WaitForMessages(applied + 2));
    EXPECT_EQ(Settled(), applied + 2);
    {
        const da_lock_scope lock;
        EXPECT_EQ(the_device_table().disks().size(), 2u);
        EXPECT_NE(local->take_pending_changes() & da_computer::kDisksChanged, 0u);
        local->mark_disks_changed();
        EXPECT_NE(update(local, 0) & kUpdateDisksChanged, 0u);
    }
    EXPECT_EQ(DisksByPath(*local).size(), 2u);

    // A disk's change and a range beyond 32 bits come back as change records of its id.
    applied = Settled();
    local->mark_disk_changed_and_notify(id_a);
    local->mark_range_changed_and_notify(id_a, 0x100000000ull, 0x10);
    local->mark_disk_changed_and_notify(99);  // no such record: nothing posted
    ASSERT_TRUE(WaitForMessages(applied + 2));
    EXPECT_EQ(Settled(), applied + 2);
    {
        const da_lock_scope lock;
        std::vector<change_record> records(local->change_records().begin(),
                                           local->change_records().end());
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].disk_number, id_a);
        EXPECT_EQ(records[1].disk_number, id_a);
        EXPECT_EQ(records[1].first, 0x100000000ull);
        EXPECT_EQ(records[1].count, 0x10u);
    }

    // The next local computer finds the listener running and is served by it.
    local->destroy();
    EXPECT_TRUE(change_listener_running());
    box.WriteFile("proc/partitions", kPartitionsHeader + line_b);
    local = dynamic_cast<local_computer*>(da_get_local_computer(0));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->probe_state(), local_computer::kListening);
    EXPECT_EQ(change_listener_starts(), 1u);
    applied = Settled();
    box.WriteFile("proc/partitions", kPartitionsHeader + line_a + line_b);
    local->mark_disks_changed_and_notify();
    ASSERT_TRUE(WaitForMessages(applied + 2));
    EXPECT_EQ(Settled(), applied + 2);
    const da_lock_scope lock;
    EXPECT_EQ(the_device_table().disks().size(), 2u);
    EXPECT_NE(local->take_pending_changes() & da_computer::kDisksChanged, 0u);
}

TEST(LocalComputer, CreateDiskByRecordFlags) {
    Machine machine;
    const Sandbox& box = machine.box();
    LoopDevice a(box, "a.img", 8 << 20, 512);
    const std::string line_a = ShowLoop(box, a);
    box.WriteFile("proc/partitions", kPartitionsHeader + line_a);
    auto* computer = new local_computer;
    uint32_t count = 7;
    EXPECT_FALSE(computer->disk_count(&count));  // not probed
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(computer->probe(0));
    ASSERT_TRUE(computer->disk_count(&count));
    ASSERT_EQ(count, 1u);
    device_table& table = the_device_table();
    const device_record plain = table.disks().at(1);
    const auto with = [&](uint8_t flag) {
        device_record record = plain;
        record.set(flag);
        table.disks()[1] = record;
    };
    for (uint8_t refused : {device_record::kRaidMember, device_record::kExcluded}) {
        with(refused);
        EXPECT_EQ(computer->create_disk(1), nullptr) << int{refused};
        EXPECT_EQ(table.disks().at(1).disk, nullptr);
    }
    // A removable device is opened, closed again and keeps its record.
    with(device_record::kRemovable);
    EXPECT_EQ(computer->create_disk(1), nullptr);
    ASSERT_EQ(table.disks().count(1), 1u);
    EXPECT_EQ(table.disks().at(1).disk, nullptr);
    // A virtual device's disk stays open in the table; the computer's end closes it.
    with(device_record::kVirtualDevice);
    EXPECT_EQ(computer->create_disk(1), nullptr);
    ASSERT_NE(table.disks().at(1).disk, nullptr);
    EXPECT_TRUE(table.disks().at(1).disk->is_virtual());
    EXPECT_EQ(computer->create_disk(1), nullptr);
    // A plain disk: the record keeps it and the next call answers it again.
    auto* open = dynamic_cast<disk_u*>(table.disks().at(1).disk);
    table.disks()[1].disk = nullptr;
    delete open;  // the record goes with it
    EXPECT_EQ(table.disks().count(1), 0u);
    table.disks()[1] = plain;
    stddisk* disk = computer->create_disk(1);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(computer->create_disk(1), disk);
    EXPECT_EQ(disk->GetLastSector(), (8u << 20) / 512 - 1);
    computer->append_disk(disk);
    // Another virtual device left open is closed by the computer's end.
    LoopDevice v(box, "v.img", 4 << 20, 512);
    box.WriteFile("proc/partitions", kPartitionsHeader + line_a + ShowLoop(box, v));
    ASSERT_TRUE(computer->disk_count(&count));
    ASSERT_EQ(count, 2u);
    table.disks()[2].set(device_record::kVirtualDevice);
    EXPECT_EQ(computer->create_disk(2), nullptr);
    EXPECT_NE(table.disks().at(2).disk, nullptr);
    computer->destroy();
    EXPECT_EQ(table.disks().count(2), 0u);
}

// Volume handlers, letters and the media drives' letters come from the current mounter; without
// one the computer makes no handlers, has no letters and does not rescan volumes. Before it
// listens, change reports are recorded at once.
TEST(LocalComputer, MounterOperationsAndDirectChangeRecords) {
    auto* computer = new local_computer;
    EXPECT_EQ(computer->create_volume_handler(), nullptr);
    EXPECT_EQ(computer->letter_mask(), 0u);
    EXPECT_FALSE(computer->rescan_volumes());
    computer->after_letters();
    {
        RecordingMounter mounter;
        mounter.letters = 0x3FFFFFC;  // C to Z free
        EXPECT_EQ(computer->letter_mask(), 0xFFFFFFu);
        vol_handler* handler = computer->create_volume_handler();
        ASSERT_NE(handler, nullptr);
        handler->release();
        EXPECT_EQ(mounter.handlers, 1);
        computer->after_letters();
        computer->after_letters();
        EXPECT_EQ(mounter.scans, 1);
        computer->before_destroy();
        EXPECT_EQ(mounter.releases, 1);
        computer->after_letters();
        EXPECT_EQ(mounter.scans, 2);
    }
    computer->mark_disk_changed_and_notify(3);
    computer->mark_range_changed_and_notify(4, 0x200000000ull, 8);
    ASSERT_EQ(computer->change_records().size(), 2u);
    EXPECT_EQ(computer->change_records().front().disk_number, 3u);
    EXPECT_EQ(computer->change_records().back().first, 0x200000000ull);
    computer->destroy();
}

// Preparing the Linux side: the channel node made a named pipe, devfs naming by the files that
// say so, the lock directories made, existing files in their way removed.
TEST(LocalEnvironment, ChannelDevfsNamingAndLockDirectories) {
    const scan_settings saved = device_scan_settings();
    struct Case {
        std::vector<std::string> files;
        bool devfs;
        std::string device_dir;
    } cases[] = {
        {{}, false, "/dev/"},
        {{"devfs/.devfsd"}, true, "/devfs/"},
        {{"dev/.devfsd"}, true, "/dev/"},
        {{"dev/.devfsd", "etc/mandrake-release"},
         !device_environment::instance().is_kernel_2_6(),
         "/dev/"},
    };
    int channel = -1;
    for (const Case& c : cases) {
        Sandbox box;
        ScopedRoot root(box.path());
        box.WriteFile("dev/snapctl", "left behind");
        box.WriteFile("var/lock", "a file");
        for (const std::string& file : c.files)
            box.WriteFile(file, "");
        device_scan_settings() = scan_settings{"/dev/", true, -1};
        ASSERT_TRUE(prepare_local_environment());
        EXPECT_EQ(device_scan_settings().devfs, c.devfs) << c.files.size();
        EXPECT_EQ(device_scan_settings().device_dir, c.device_dir) << c.files.size();
        struct stat status {};
        ASSERT_EQ(::lstat(box.File("dev/snapctl").c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        EXPECT_TRUE(box.IsDir("var/lock/subsys"));
        // The channel is opened once and stays open.
        if (channel == -1)
            channel = local_snapshot_channel();
        EXPECT_GE(channel, 0);
        EXPECT_EQ(local_snapshot_channel(), channel);
        EXPECT_EQ(device_scan_settings().snapshot_fd, channel);
    }
    device_scan_settings() = saved;
}

}  // namespace CORVALEN_UNIT
}  // namespace
