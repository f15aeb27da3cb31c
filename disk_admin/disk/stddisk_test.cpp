/*
 * Exercises stddisk without real hardware: a recording device notes the requests that come out of
 * IoOp, a hand-moved clock drives the meter, and scripted callbacks answer the disk-in-use
 * question. Tests that append disks to a TestComputer cover what goes through the owner, such as
 * boot-disk lookup, the walk over computers and change reports. The serial counter, the shared
 * sector buffer, the meter clock and the computer list are shared by the whole process, so ids are
 * compared with one another, not with fixed numbers. Appended disks are made with new and left to
 * their computer to destroy.
 */
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/disk/disk_holds.h"
#include "disk_admin/disk/disk_lookups.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/disk/shared_sector_buffer.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/testing/scripted_callbacks.h"
#include "disk_admin/testing/test_computer.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::RangeMark;
using DaTesting::ScriptedCallbacks;
using DaTesting::TestComputer;

// A plain disk whose device records the requests it gets and succeeds, except for re-reads of
// the partition table while rereadFails is set. It moves no data.
class RecordingDisk : public plain_disk {
public:
    struct Request {
        int32_t operation;
        uint64_t sector;
        uint64_t count;
        bool operator==(const Request&) const = default;
    };

    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void*,
                                         uint64_t count) override {
        // Recorded before the result is chosen, so a re-read that fails still shows up in the
        // list.
        requests.push_back({operation, sector, count});
        if (operation == kRereadPartitionTable && rereadFails)
            return Fdisk::Error(0x7E57DA0000000001ull, 0x1003EB);
        return Fdisk::Error();
    }
    [[nodiscard]] bool try_exclusive_open(const char16_t*, bool) override {
        // Counts attempts, refused ones included, so a test can tell a hold that asked the device
        // from one answered at once.
        ++opens;
        return !busy;
    }
    void on_hold_released() override { ++released; }

    std::vector<Request> requests;
    bool rereadFails = false;
    bool busy = false;
    int opens = 0;
    int released = 0;
};

// With the counter at n, a takes n+1 and b n+2. Destroying b finds the counter equal to its id and
// sets it back to n+1, so c gets n+2 again. Destroying a finds n+2 instead of its own n+1 and
// leaves the counter alone, so d gets n+3.
TEST(SerialIds, TheLastIdComesBackWhenItsDiskGoes) {
    auto a = std::make_unique<stddisk>();
    const uint32_t n = a->serial_id() - 1;
    auto b = std::make_unique<stddisk>();
    EXPECT_EQ(b->serial_id(), n + 2);
    b.reset();
    auto c = std::make_unique<stddisk>();
    EXPECT_EQ(c->serial_id(), n + 2);
    // A is not the last one issued: its id is not given back.
    a.reset();
    auto d = std::make_unique<stddisk>();
    EXPECT_EQ(d->serial_id(), n + 3);
    EXPECT_EQ(da_disk_serial(d.get()), n + 3);
    EXPECT_EQ(da_disk_serial(nullptr), 0u);
}

TEST(SectorSize, PowersOfTwoGrowTheSharedBuffer) {
    stddisk disk;
    EXPECT_EQ(disk.GetSectorSize(), 512u);
    ASSERT_GE(shared_sector_buffer_size(), 512u);
    EXPECT_FALSE(disk.set_sector_size(0));
    // 768 is 512 + 256: 768 & 767 leaves 512, so the power-of-two test refuses it before the
    // buffer or the size is touched.
    EXPECT_FALSE(disk.set_sector_size(768));
    EXPECT_EQ(disk.GetSectorSize(), 512u);
    ASSERT_TRUE(disk.set_sector_size(4096));
    EXPECT_EQ(disk.GetSectorSize(), 4096u);
    EXPECT_GE(shared_sector_buffer_size(), 4096u);
    // The buffer's address must be a multiple of the sector size, not just its length large
    // enough.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shared_sector_buffer()) % 4096, 0u);
    const uint8_t* buffer = shared_sector_buffer();
    // A smaller size keeps the buffer.
    ASSERT_TRUE(disk.set_sector_size(1024));
    EXPECT_EQ(shared_sector_buffer(), buffer);
    std::memset(shared_sector_buffer(), 0x5A, shared_sector_buffer_size());  // all of it usable
}

TEST(DisplayName, RunsOfBlanksBecomeOne) {
    struct Case {
        const char* bytes;
        size_t length;
        const char* expected;  // null: no name
    };
    // Zero bytes count as blanks and do not end the name, which is why the length is passed
    // separately.
    const char withZero[] = {'W', 'D', 0, 0, 'C', ' '};
    // A blank is added only when a visible byte follows it, which trims both ends. The third case
    // has nine characters; length 10 takes in the terminating zero, which is dropped as a trailing
    // blank.
    for (const Case& c :
         {Case{"  WDC\tWD800  ", 13, "WDC WD800"}, Case{"ST3160815AS", 11, "ST3160815AS"},
          Case{"a \x01\x1f b\n\nc", 10, "a b c"}, Case{withZero, 6, "WD C"},
          Case{" \t \r ", 5, nullptr}, Case{"xyz", 0, nullptr}}) {
        stddisk disk;
        // An earlier name is set first, so the null cases prove that a blank or empty name clears
        // the old one.
        disk.set_display_name("old", 3);
        disk.set_display_name(c.bytes, c.length);
        if (c.expected == nullptr)
            EXPECT_EQ(disk.display_name(), nullptr) << c.length;
        else
            EXPECT_STREQ(disk.display_name(), c.expected);
    }
}

// Milliseconds, moved by hand: elapsed time in these tests is exactly what they add here.
uint64_t g_now = 0;
uint64_t TestClock() {
    return g_now;
}

class Meter : public ::testing::Test {
protected:
    Meter() { da_set_meter_clock(TestClock); }
    ~Meter() override { da_set_meter_clock(nullptr); }

    // The null buffer works because the recording device moves no data; the meter counts sectors
    // in IoOp, before the transfer.
    void Read(RecordingDisk& disk, uint64_t sectors) {
        ASSERT_TRUE(disk.IoOp(Fdisk::SimpleDisk::kRead, 0, nullptr, sectors).IsEmpty());
    }
};

// The two reads make exactly 100 sectors. At 549 ms the sample is refused and the window stays
// open with its count, so one millisecond more is enough. The rate is then 100 * 512 * 1000 / 550
// = 93090 bytes per second, rounded down.
TEST_F(Meter, AWindowCountsFrom550MsAnd100Sectors) {
    RecordingDisk disk;
    EXPECT_EQ(disk.bytes_per_second(), 1000u);
    EXPECT_TRUE(disk.meter_sample(false));  // not measuring
    g_now = 100000;
    disk.meter_start();
    Read(disk, 60);
    Read(disk, 40);
    g_now += 549;
    EXPECT_FALSE(disk.meter_sample(false));
    EXPECT_EQ(disk.bytes_per_second(), 1000u);
    g_now += 1;
    EXPECT_TRUE(disk.meter_sample(true));
    EXPECT_EQ(disk.measured_ms(), 550u);
    EXPECT_EQ(disk.measured_sectors(), 100u);
    EXPECT_EQ(disk.bytes_per_second(), 100u * 512 * 1000 / 550);
    EXPECT_FALSE(disk.measuring());

    // 99 sectors say nothing, however long the window.
    disk.meter_start();
    // meter_start set the sector count back to zero, so the 100 sectors of the first window do not
    // help this one.
    Read(disk, 99);
    g_now += 5000;
    EXPECT_FALSE(disk.meter_sample(true));
    // A final sample stops the meter even when its window is refused; the totals measured earlier
    // stay as they were.
    EXPECT_FALSE(disk.measuring());
    EXPECT_EQ(disk.measured_sectors(), 100u);
}

// Rates and counts beyond 32 bits stay whole.
TEST_F(Meter, LargeRatesAreSixtyFourBit) {
    RecordingDisk disk;
    ASSERT_TRUE(disk.set_sector_size(4096));
    g_now = 7;
    disk.meter_start();
    // 2^36 sectors of 4096 bytes are 2^48 bytes, read in exactly one second. The sector count, the
    // byte product and the rate would each lose their high bits in 32 bits.
    Read(disk, 1ull << 36);
    g_now += 1000;
    EXPECT_TRUE(disk.meter_sample(true));
    EXPECT_EQ(disk.bytes_per_second(), (1ull << 36) * 4096);
}

TEST(Holds, TheFirstHoldOpensTheDevice) {
    RecordingDisk disk;
    ASSERT_TRUE(disk.hold(nullptr, false));
    // A repeated hold does not raise the count, so one release is enough however often hold was
    // called.
    EXPECT_TRUE(disk.hold(nullptr, false));  // held: at once
    EXPECT_EQ(disk.opens, 1);
    EXPECT_EQ(disk.hold_count(), 1u);
    EXPECT_EQ(disk.release_hold(), 0u);
    EXPECT_EQ(disk.released, 1);
    EXPECT_FALSE(disk.held());
    EXPECT_EQ(disk.release_hold(), 0u);  // not held: nothing happens
    EXPECT_EQ(disk.released, 1);
    disk.busy = true;
    // The count is raised only after the exclusive open succeeds; a refused hold leaves nothing to
    // release.
    EXPECT_FALSE(disk.hold(nullptr, false));
    EXPECT_FALSE(disk.held());
    EXPECT_EQ(disk.hold_count(), 0u);
}

// One run of da_hold_disk against a busy disk. result says whether the caller may go on, held
// whether the disk was really taken: true with false means going on without the hold.
struct HoldCase {
    const char* name;
    int busyRounds;  // the exclusive open fails this many times
    uint32_t flags;
    std::deque<uint32_t> answers;
    bool result;
    bool held;
    size_t questions;
    uint32_t texts;  // open-files texts asked for, one per round
    bool ignoreAllAfter;
};

// GoogleTest finds this by its argument type and prints the case's name when a case fails.
void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

class DiskHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(DiskHold, Table) {
    const HoldCase& c = GetParam();
    ScriptedCallbacks callbacks;
    callbacks.openFiles = u"C:\\pagefile.sys";
    callbacks.diskInUseAnswers = c.answers;
    // The first `rounds` attempts fail. With rounds = 2 the calls compare 1 > 2, 2 > 2 and 3 > 2,
    // so the third one opens the device.
    struct BusyDisk : RecordingDisk {
        int rounds = 0;
        bool try_exclusive_open(const char16_t* text, bool owned) override {
            EXPECT_TRUE(owned);
            EXPECT_EQ(std::u16string(text), u"C:\\pagefile.sys");
            return ++opens > rounds;
        }
    };
    TestComputer computer;
    auto* busy = new BusyDisk;
    computer.append_disk(busy);
    BusyDisk& disk = *busy;
    disk.rounds = c.busyRounds;
    EXPECT_EQ(da_hold_disk(&disk, c.flags), c.result);
    EXPECT_EQ(disk.held(), c.held);
    ASSERT_EQ(callbacks.diskInUseQuestions.size(), c.questions);
    // Each question must name this disk and carry the same open-files text that the exclusive open
    // was given.
    for (const auto& question : callbacks.diskInUseQuestions) {
        EXPECT_EQ(question.serial, disk.serial_id());
        EXPECT_EQ(question.openFiles, u"C:\\pagefile.sys");
    }
    EXPECT_EQ(callbacks.openFilesAsked, c.texts);
    EXPECT_EQ(computer.disk_in_use_ignore_all(), c.ignoreAllAfter);
}

// Answer 1 gives up, 2 goes on without the hold, and 3 does the same and sets the computer's
// ignore-all mark; the other answers used here (4, 5, 9) try again. In "check again" two opens
// fail and ask, and the third succeeds: two questions, three texts. With kHoldEvenIfBusy the
// failed open goes on without a question.
INSTANTIATE_TEST_SUITE_P(
    Answers, DiskHold,
    ::testing::Values(
        HoldCase{"free", 0, 0, {}, true, true, 0, 1, false},
        HoldCase{"give up", 1, 0, {1}, false, false, 1, 1, false},
        HoldCase{"go on", 1, 0, {2}, true, false, 1, 1, false},
        HoldCase{"go on, ask no more", 1, 0, {3}, true, false, 1, 1, true},
        HoldCase{"check again", 2, 0, {4, 9}, true, true, 2, 3, false},
        HoldCase{"check again, then give up", 3, 0, {5, 1}, false, false, 2, 2, false},
        HoldCase{"busy but told to go on", 1, kHoldEvenIfBusy, {}, true, false, 0, 1, false}));

TEST(DiskHold, AfterAskNoMoreABusyDiskGoesOnSilently) {
    ScriptedCallbacks callbacks;
    TestComputer computer;
    auto* busy = new RecordingDisk;
    computer.append_disk(busy);
    RecordingDisk& disk = *busy;
    computer.set_disk_in_use_ignore_all(true);
    disk.busy = true;
    EXPECT_TRUE(da_hold_disk(&disk, 0));
    EXPECT_TRUE(callbacks.diskInUseQuestions.empty());
    // The mark has to be off again, or the last call below would go on silently and never reach
    // the missing handler.
    computer.set_disk_in_use_ignore_all(false);
    // No disk means nothing to hold, which counts as success.
    EXPECT_TRUE(da_hold_disk(nullptr, 0));
    // Without a handler the question answers 1.
    da_set_disk_in_use_callback(nullptr);
    EXPECT_FALSE(da_hold_disk(&disk, 0));
}

// The "ask no more" is the computer's: a busy disk of another computer is still asked about, and
// a disk of no computer keeps none.
TEST(DiskHold, AskNoMoreStaysWithItsComputer) {
    ScriptedCallbacks callbacks;
    // Taken in order: 3 for a, 1 for b, then 3 and 1 for the loose disk. The second hold of a uses
    // none, because its computer already ignores busy disks.
    callbacks.diskInUseAnswers = {3, 1, 3, 1};
    TestComputer first;
    TestComputer second;
    auto* a = new RecordingDisk;
    auto* b = new RecordingDisk;
    first.append_disk(a);
    second.append_disk(b);
    a->busy = true;
    b->busy = true;
    EXPECT_TRUE(da_hold_disk(a, 0));
    EXPECT_TRUE(first.disk_in_use_ignore_all());
    EXPECT_FALSE(second.disk_in_use_ignore_all());
    EXPECT_FALSE(da_hold_disk(b, 0));
    EXPECT_EQ(callbacks.diskInUseQuestions.size(), 2u);
    EXPECT_TRUE(da_hold_disk(a, 0));
    EXPECT_EQ(callbacks.diskInUseQuestions.size(), 2u);

    // Without a computer there is nowhere to keep the answer 3: it lets this one call go on, and
    // the next call asks again and gets 1.
    RecordingDisk loose;
    loose.busy = true;
    EXPECT_TRUE(da_hold_disk(&loose, 0));
    EXPECT_FALSE(da_hold_disk(&loose, 0));
    EXPECT_EQ(callbacks.diskInUseQuestions.size(), 4u);
}

// Releasing the holds of a BIOS-visible disk also releases its computer's boot disk; the boot
// disk itself is released once.
TEST(DiskHold, ReleasingTakesTheBootDiskAlong) {
    TestComputer computer;
    auto* boot = new RecordingDisk;
    auto* second = new RecordingDisk;
    auto* hidden = new RecordingDisk;
    computer.append_disk(boot);
    computer.append_disk(second);
    computer.append_disk(hidden);
    boot->set_detected_bios(0x80, true);
    second->set_detected_bios(0x81, true);
    // Has the boot disk's number but is not visible to the BIOS, so it neither counts as the boot
    // disk nor leads to one.
    hidden->set_detected_bios(0x80, false);
    EXPECT_EQ(find_disk_by_bios_number(&computer, 0x80), boot);
    EXPECT_EQ(da_boot_disk(second), boot);
    EXPECT_EQ(da_boot_disk(hidden), nullptr);
    // The assigned number counts when it is used.
    second->set_assigned_bios_number(0x80);
    // second now counts as a visible 0x80 through its assigned pair, while boot, switched to an
    // assigned pair that is not visible, drops out. The lookup must therefore answer second.
    second->set_assigned_bios_visible(true);
    second->set_use_assigned_bios(true);
    boot->set_assigned_bios_visible(false);
    boot->set_use_assigned_bios(true);
    EXPECT_EQ(da_boot_disk(hidden->prev_disk()), second);
    // Back to the detected numbers, so that boot is the boot disk again for the releases below.
    second->set_use_assigned_bios(false);
    boot->set_use_assigned_bios(false);

    for (RecordingDisk* disk : {boot, second, hidden})
        ASSERT_TRUE(disk->hold(nullptr, false));
    // The answer is the remaining hold count; boot goes free in the same call.
    EXPECT_EQ(da_release_disk_holds(second), 0u);
    EXPECT_FALSE(boot->held());
    EXPECT_FALSE(second->held());
    EXPECT_EQ(da_release_disk_holds(hidden), 0u);  // not BIOS-visible: only itself
    EXPECT_FALSE(hidden->held());
    ASSERT_TRUE(boot->hold(nullptr, false));
    EXPECT_EQ(da_release_disk_holds(boot), 0u);
    // One release came through second and one from boot itself. A third would mean that boot was
    // also released as its own boot disk.
    EXPECT_EQ(boot->released, 2);
    EXPECT_EQ(da_release_disk_holds(nullptr), 0u);
}

TEST(Reread, OnlyAfterSectorZeroWasWrittenAndUntilItSucceeds) {
    RecordingDisk disk;
    std::vector<uint8_t> sector(512);
    EXPECT_FALSE(disk.reread_partition_table());
    // Only a request that starts at sector 0 sets the mark, so this write must leave it clear.
    ASSERT_TRUE(disk.IoOp(Fdisk::SimpleDisk::kWrite, 1, sector.data(), 1).IsEmpty());
    EXPECT_FALSE(disk.sector0_written());
    ASSERT_TRUE(disk.IoOp(Fdisk::SimpleDisk::kWrite, 0, sector.data(), 1).IsEmpty());
    EXPECT_TRUE(disk.sector0_written());
    disk.rereadFails = true;
    // True means that a re-read was asked for, not that it worked; the failure shows in the mark
    // that stays set.
    EXPECT_TRUE(disk.reread_partition_table());
    EXPECT_TRUE(disk.sector0_written());
    disk.rereadFails = false;
    EXPECT_TRUE(disk.reread_partition_table());
    EXPECT_FALSE(disk.sector0_written());
    EXPECT_FALSE(disk.reread_partition_table());
    // A failed re-read is the device's answer; no sector is retried for it.
    using R = RecordingDisk::Request;
    // The calls made while the mark was clear sent nothing: the two re-reads listed are the failed
    // one and the one that succeeded.
    EXPECT_EQ(disk.requests, (std::vector<R>{{3, 1, 1}, {3, 0, 1}, {6, 0, 1}, {6, 0, 1}}));

    // Behind a boot overlay a write of the MBR marks the disk too, and the re-read goes out.
    disk.set_split_sector0(true);
    // The overlay turns this into a write of sector 1, which sets no mark by itself; IoOp has to
    // set it in the overlay branch.
    ASSERT_TRUE(disk.IoOp(Fdisk::SimpleDisk::kWrite, 0, sector.data(), 1).IsEmpty());
    EXPECT_TRUE(disk.sector0_written());
    EXPECT_TRUE(disk.reread_partition_table());
    EXPECT_FALSE(disk.sector0_written());
    // The re-read starts at sector 0 as well, so it is redirected like any other request and
    // reaches the device with sector 1.
    EXPECT_EQ(disk.requests.back(), (R{6, 1, 1}));
}

// Disks over every computer in list order; computers without disks are crossed.
TEST(DiskWalk, CrossesComputers) {
    // The computer list is global; a computer left over from another test would spoil the order
    // expected below.
    ASSERT_EQ(da_first_computer(), nullptr);
    auto first = std::make_unique<TestComputer>();
    auto empty = std::make_unique<TestComputer>();
    auto third = std::make_unique<TestComputer>();
    for (TestComputer* c : {first.get(), empty.get(), third.get()})
        register_computer(c);
    auto* a = new RecordingDisk;
    auto* b = new RecordingDisk;
    auto* c = new RecordingDisk;
    first->append_disk(a);
    first->insert_disk_after(b, nullptr);  // at the front
    third->append_disk(c);
    std::vector<stddisk*> order;
    for (stddisk* d = da_next_disk(nullptr); d != nullptr; d = da_next_disk(d))
        order.push_back(d);
    EXPECT_EQ(order, (std::vector<stddisk*>{b, a, c}));
    // a was appended first, but b was put in front of it, so a is now second in its computer's
    // list.
    EXPECT_EQ(a->chain_length(), 2u);
    EXPECT_EQ(c->chain_length(), 1u);
    EXPECT_EQ(da_find_disk(a->serial_id()), a);
    EXPECT_EQ(da_find_disk(c->serial_id()), c);
    EXPECT_EQ(da_find_disk(0), nullptr);
    EXPECT_EQ(da_find_disk(c->serial_id() + 100), nullptr);

    std::vector<uint8_t> sector(512);
    // Only c has its sector 0 written, so only c may get a re-read from the pass over all disks.
    ASSERT_TRUE(c->IoOp(Fdisk::SimpleDisk::kWrite, 0, sector.data(), 1).IsEmpty());
    da_reread_partition_tables();
    EXPECT_EQ(c->requests.back().operation, Fdisk::SimpleDisk::kRereadPartitionTable);
    EXPECT_TRUE(a->requests.empty() && b->requests.empty());

    // A destroyed disk leaves its list; a destroyed computer takes its disks and leaves the
    // computer list.
    delete a;
    // The disk's destructor unlinks it through its owner, so b becomes the last disk and the walk
    // goes on from b past the empty computer to c.
    EXPECT_EQ(first->last_disk(), b);
    EXPECT_EQ(b->next_disk(), nullptr);
    EXPECT_EQ(da_next_disk(b), c);
    first.reset();
    EXPECT_EQ(da_first_computer(), empty.get());
    EXPECT_EQ(da_next_disk(nullptr), c);
    EXPECT_EQ(
        da_next_computer(
            nullptr, [](const da_computer* computer) { return computer->first_disk() != nullptr; }),
        third.get());
    // A disk of no computer has no next disk.
    RecordingDisk alone;
    EXPECT_EQ(da_next_disk(&alone), nullptr);
}

TEST(ReportChange, GoesToTheComputerOrTheLocalOne) {
    struct Numbered : RecordingDisk {
        // A fixed number, so that the recorded ranges show which disk reported them.
        uint32_t disk_number() const override { return 7; }
    };
    Numbered disk;
    disk.report_change(5, 6);  // no computer at all: nothing happens
    auto local = std::make_unique<TestComputer>();
    set_local_computer_pointer(local.get());
    // Both values need more than 32 bits; cut to 32 they would arrive as 0 and 1.
    const uint64_t beyond = 5ull << 32;
    disk.report_change(beyond, beyond + 1);
    EXPECT_EQ(local->ranges, (std::vector<RangeMark>{{7, beyond, beyond + 1}}));

    TestComputer own;
    auto* member = new Numbered;
    own.append_disk(member);
    member->report_change(1, 2);
    EXPECT_EQ(own.ranges, (std::vector<RangeMark>{{7, 1, 2}}));
    // A disk with a computer of its own reports there only; the local computer gets no second
    // copy.
    EXPECT_EQ(local->ranges.size(), 1u);
    local.reset();
    // Destroying the local computer clears the global pointer, so later reports cannot reach a
    // dead object.
    EXPECT_EQ(da_local_computer(), nullptr);
}

TEST(Modifiable, TheDiskAndItsComputerAllowChanges) {
    TestComputer computer;
    auto* plain = new plain_disk;
    // A bare stddisk keeps the default allows_changes, which is false, so it stays unmodifiable
    // even though its computer allows changes.
    auto* bare = new stddisk;
    computer.append_disk(plain);
    computer.append_disk(bare);
    EXPECT_TRUE(plain->is_modifiable());
    EXPECT_FALSE(bare->is_modifiable());
    computer.changesAllowed = false;
    EXPECT_FALSE(plain->is_modifiable());
    plain_disk alone;
    // The disk kind allows changes, but without an owner there is no computer to agree.
    EXPECT_FALSE(alone.is_modifiable());
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A holder that counts its deletions; a table or partition holder when not plain.
struct CountedHolder : holder {
    CountedHolder(bool plain, int& deleted) : plain_(plain), deleted_(deleted) {}
    ~CountedHolder() override { ++deleted_; }
    bool is_plain() const override { return plain_; }
    bool plain_;
    // A reference to the test's counter, which must outlive the holder because the destructor
    // writes to it.
    int& deleted_;
};

// Clearing a plain disk's holder list deletes the plain copies only; the others belong to the
// table tree and are just unlinked. A destroyed disk deletes what its two lists still hold.
TEST(Holders, ClearingKeepsTheTreesHolders) {
    int deleted = 0;
    // Declared outside the block so that it outlives the disk. It is a local object, so the list
    // must never delete it.
    CountedHolder tableHolder(false, deleted);
    {
        plain_disk disk;
        auto* copy = new CountedHolder(true, deleted);
        disk.holders().append(copy);
        disk.holders().append(&tableHolder);
        disk.holders().append(new CountedHolder(true, deleted));
        // The links cross between a copy that gets deleted and a holder that survives; clearing
        // must reset the survivor's link, or it would point at freed memory.
        copy->query_link = &tableHolder;
        tableHolder.query_link = copy;
        disk.clear_holders();
        EXPECT_TRUE(disk.holders().empty());
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(tableHolder.query_link, nullptr);
        EXPECT_EQ(tableHolder.next_holder, nullptr);
        EXPECT_EQ(tableHolder.prev_holder, nullptr);

        disk.holders().append(new CountedHolder(true, deleted));
        disk.holder_snapshot().append(new CountedHolder(true, deleted));
        disk.holder_snapshot().append(new CountedHolder(true, deleted));
        // Unlinking what the list does not hold changes nothing.
        disk.holders().unlink(&tableHolder);
        EXPECT_FALSE(disk.holders().empty());
    }
    // Two from the clearing, one from the holder list and two from the snapshot list; tableHolder
    // is still alive and not counted.
    EXPECT_EQ(deleted, 5);
}

}  // namespace CORVALEN_UNIT
}  // namespace
