// A computer brought up to date: discovery by disk number (appended or in device order, the
// volume pseudo-disk kept last), disks that go away, and disks re-read after a change report
// that keep the ids of their unchanged partitions.
#include "disk_admin/computer/computer_update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::SparsePlainDisk;

// A plain computer that creates its disks by number through a function of the test.
class NumberedComputer : public plain_computer {
public:
    // Sets the state and the answer separately, since add_new_disks looks at both: a probe that
    // answers true but leaves the state below kProbed still stops the discovery.
    [[nodiscard]] bool probe(uint32_t /*flags*/) override {
        ++probes;
        set_probe_state(probeTo);
        return probeWorks;
    }
    [[nodiscard]] bool discover_disks(uint32_t flags) override {
        return add_new_disks(this, flags, makeVolumeDisk);
    }
    [[nodiscard]] bool disk_count(uint32_t* count) override {
        *count = diskCount;
        return true;
    }
    [[nodiscard]] stddisk* create_disk(uint32_t number) override {
        // Noted before the disk is made, so failed attempts show up too and a test can see which
        // numbers were tried again.
        created.push_back(number);
        return make ? make(number) : nullptr;
    }
    [[nodiscard]] bool rescan_volumes() override {
        ++rescans;
        // Never reports a change, so the volumes bit in an answer can come only from update's own
        // handling of gone and re-read disks.
        return false;
    }

    std::function<stddisk*(uint32_t)> make;
    da_volume_disk_maker makeVolumeDisk = nullptr;
    uint32_t diskCount = 0;
    uint32_t probeTo = kProbed;
    bool probeWorks = true;
    uint32_t probes = 0;
    uint32_t rescans = 0;
    std::vector<uint32_t> created;
};

// A sparse disk of number n with the device address given.
class AddressedDisk : public SparsePlainDisk {
public:
    AddressedDisk(uint32_t n, uint32_t bus, uint32_t unit)
        : SparsePlainDisk(Fdisk::Mbr::Testing::MakeDisk(1 << 12, {})), number_(n) {
        set_device_address(bus, 0, 0, unit);
    }
    [[nodiscard]] uint32_t disk_number() const override { return number_; }
    // Polled by add_new_disks at each discovery; a test sets the field to make the disk disappear.
    [[nodiscard]] bool is_gone() override { return gone; }
    void forget_device() override { ++forgets; }
    bool gone = false;
    uint32_t forgets = 0;

private:
    uint32_t number_;
};

std::vector<stddisk*> Disks(const da_computer& computer) {
    std::vector<stddisk*> disks;
    for (stddisk* d = computer.first_disk(); d != nullptr; d = d->next_disk())
        disks.push_back(d);
    return disks;
}

std::vector<uint32_t> Buses(const da_computer& computer) {
    std::vector<uint32_t> buses;
    for (stddisk* d : Disks(computer))
        buses.push_back(d->bus_kind());
    return buses;
}

// Runs discovery through update for each option set, then calls it directly twice to see that the
// pseudo-disk stays last and that known numbers are not created again.
TEST(AddNewDisks, DeviceOrderAndVolumeDiskLast) {
    struct Case {
        uint32_t options;
        std::vector<uint32_t> expected;
    };
    // Discovered as IDE, SCSI, USB, RAID; with option 0x40 they go in device order with the
    // ranks that put SCSI first, whatever option 0x10 says.
    const std::vector<Case> cases = {
        {0, {3, 1, 7, 8, 0}},
        {0x40, {1, 3, 8, 7, 0}},
        {0x40 | 0x10, {1, 3, 8, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        NumberedComputer computer;
        computer.set_options(c.options);
        computer.diskCount = 4;
        // With 0x40 the list grows as 3; then 1,3 since bus 3 does not precede bus 1; then 1,3,7;
        // then 1,3,8,7 since the walk back from the end passes 7 and stops at 3. The pseudo-disk
        // with bus 0 is appended last.
        const uint32_t buses[] = {3, 1, 7, 8};
        computer.make = [&](uint32_t n) { return new AddressedDisk(n, buses[n - 1], 0); };
        computer.makeVolumeDisk = [](da_computer&) -> stddisk* {
            return new AddressedDisk(0, 0, 0);
        };
        // Without this mark update would find no pending bit and skip discovery.
        computer.mark_disks_changed();
        EXPECT_EQ(update(&computer, kDiscoverVolumeDisk) & kUpdateDisksChanged,
                  kUpdateDisksChanged);
        EXPECT_EQ(Buses(computer), c.expected);
        ASSERT_NE(computer.volume_disk(), nullptr);
        EXPECT_EQ(computer.last_disk(), computer.volume_disk());
        // A later discovery adds a fifth disk and still keeps the pseudo-disk last.
        computer.diskCount = 5;
        computer.make = [](uint32_t n) { return new AddressedDisk(n, 1, 9); };
        EXPECT_TRUE(computer.discover_disks(kDiscoverVolumeDisk));
        EXPECT_EQ(computer.last_disk(), computer.volume_disk());
        // Each number was asked for once. The pseudo-disk is missing here because makeVolumeDisk
        // makes it, not create_disk.
        EXPECT_EQ(computer.created, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
        // All five numbers are in the list and the pseudo-disk exists, so nothing is added.
        EXPECT_FALSE(computer.discover_disks(kDiscoverVolumeDisk));
    }
}

// Ties must count as preceding: each new disk then stops behind the last equal one. If they did
// not, every new disk would walk to the front and the order would be 3, 2, 1.
TEST(AddNewDisks, EqualAddressesKeepDiscoveryOrder) {
    NumberedComputer computer;
    computer.set_options(0x40);
    computer.diskCount = 3;
    computer.make = [](uint32_t n) { return new AddressedDisk(n, 3, 1); };
    ASSERT_TRUE(computer.discover_disks(0));
    std::vector<uint32_t> numbers;
    for (stddisk* d : Disks(computer))
        numbers.push_back(d->disk_number());
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3}));
    // Flag 0 does not ask for a pseudo-disk.
    EXPECT_EQ(computer.volume_disk(), nullptr);
}

// Covers the two ways a discovery can fall short: a probe that does not finish, and a single disk
// that cannot be created.
TEST(AddNewDisks, ProbeAndFailures) {
    NumberedComputer computer;
    computer.diskCount = 2;
    computer.probeTo = 1;  // still not probed
    // The probe runs and leaves state 1, which is below kProbed, so no disk is created.
    EXPECT_FALSE(computer.discover_disks(0));
    EXPECT_EQ(computer.probes, 1U);
    EXPECT_FALSE(computer.discover_disks(0));  // no second probe once started
    EXPECT_EQ(computer.probes, 1U);

    NumberedComputer failing;
    failing.diskCount = 2;
    failing.make = [](uint32_t n) -> stddisk* {
        return n == 1 ? nullptr : new AddressedDisk(n, 1, 0);
    };
    // Number 1 fails and number 2 works; one added disk is enough for true.
    EXPECT_TRUE(failing.discover_disks(0));
    EXPECT_EQ(Disks(failing).size(), 1U);
    // The missing number is tried again.
    failing.make = [](uint32_t n) { return new AddressedDisk(n, 1, 0); };
    EXPECT_TRUE(failing.discover_disks(0));
    // The second round finds number 2 in the list and asks only for number 1.
    EXPECT_EQ(failing.created, (std::vector<uint32_t>{1, 2, 1}));
}

// A stand-in for the local computer kind: two numbered disks.
da_computer* MakeLocalStandIn(uint32_t /*flags*/) {
    // On the heap because the test ends its life with destroy.
    auto* computer = new NumberedComputer;
    computer->diskCount = 2;
    computer->make = [](uint32_t n) { return new AddressedDisk(n, 3, n); };
    return computer;
}

TEST(LocalComputer, MadeOnFirstUseRegisteredAndUpdated) {
    // The maker is program-wide, so the previous one is kept and put back at the end for other
    // tests.
    const da_local_computer_maker kept = da_set_local_computer_maker(nullptr);
    EXPECT_EQ(da_get_local_computer(0), nullptr);  // no maker installed
    (void)da_set_local_computer_maker(MakeLocalStandIn);
    da_computer* local = da_get_local_computer(0);
    ASSERT_NE(local, nullptr);
    // The second call must return the existing computer and not make another.
    EXPECT_EQ(da_get_local_computer(0), local);
    EXPECT_TRUE(is_local_computer(local));
    EXPECT_EQ(local->life_tag(), fdisk_object::kRegistered);
    EXPECT_EQ(da_find_computer(local->computer_id()), local);
    EXPECT_EQ(da_computer_id(local), local->computer_id());
    // The test never calls update itself, so the two disks show that da_get_local_computer already
    // did the discovery.
    EXPECT_EQ(Disks(*local).size(), 2U);
    // Copied first, as the computer may not be touched after destroy.
    const uint32_t id = local->computer_id();
    local->destroy();
    // Destroying the local computer must clear the program-wide pointer as well as the list entry.
    EXPECT_EQ(da_local_computer(), nullptr);
    EXPECT_EQ(da_find_computer(id), nullptr);
    (void)da_set_local_computer_maker(kept);
}

// Works on the program-wide list with two registered computers, both of which are destroyed before
// the test ends so that none stays behind for others.
TEST(ComputerList, FindDestroyAndLetters) {
    auto* first = new NumberedComputer;
    auto* second = new NumberedComputer;
    register_computer(first);
    register_computer(second);
    EXPECT_EQ(da_find_computer_by_identifier(0, second), second);
    EXPECT_EQ(da_find_computer_by_identifier(7, second), nullptr);  // every computer differs
    first->set_free_letters(0x5);
    second->set_free_letters(0x3);
    // The first computer goes from free 0x5 to working 0x5; the working mask is then set to 0x1,
    // and restoring copies that back, so free becomes 0x1.
    da_save_free_letters();
    EXPECT_EQ(first->free_letters_working(), 0x5U);
    first->set_free_letters_working(0x1);
    da_restore_free_letters();
    EXPECT_EQ(first->free_letters(), 0x1U);
    EXPECT_FALSE(da_any_can_create());
    second->set_can_create_somewhere(true);
    EXPECT_TRUE(da_any_can_create());
    const uint32_t secondId = second->computer_id();
    // Only the second computer passes the predicate. The first must survive, which shows that the
    // walk goes on correctly while entries are being destroyed.
    da_destroy_computers([](const da_computer* c) { return c->can_create_somewhere(); });
    EXPECT_EQ(da_find_computer(secondId), nullptr);
    EXPECT_EQ(da_find_computer(first->computer_id()), first);
    first->destroy();
}

// A disk goes between two updates: discovery marks it, and the loop in update then takes its
// tables and its presence, leaving the other disk alone.
TEST(Update, GoneDiskLosesTablesAndPresence) {
    NumberedComputer computer;
    computer.diskCount = 2;
    computer.make = [](uint32_t n) { return new AddressedDisk(n, 1, n); };
    computer.mark_disks_changed();
    ASSERT_EQ(update(&computer, 0), kUpdateDisksChanged);
    auto* first = static_cast<AddressedDisk*>(computer.first_disk());
    ASSERT_NE(first->current_root(), nullptr);
    first->gone = true;
    computer.mark_disks_changed();
    // The disks bit is absent because number 1 is still in the list and the count is still 2, so
    // nothing is created in its place.
    EXPECT_EQ(update(&computer, 0), kUpdateVolumesChanged);
    // One call, from the second discovery; in the first the disk was not yet gone.
    EXPECT_EQ(first->forgets, 1U);
    EXPECT_FALSE(first->present());
    EXPECT_EQ(first->current_root(), nullptr);
    EXPECT_EQ(*first->original_table(), nullptr);
    EXPECT_TRUE(computer.last_disk()->present());
}

// Marks made before a blocked update are consumed by it, so lifting the block does not bring them
// back.
TEST(Update, BlockedUpdateClearsThePendingBits) {
    NumberedComputer computer;
    computer.diskCount = 1;
    computer.make = [](uint32_t n) { return new AddressedDisk(n, 1, 0); };
    computer.mark_disks_changed();
    computer.set_update_blocked(1);
    EXPECT_EQ(update(&computer, 0), 0U);
    EXPECT_TRUE(computer.created.empty());
    computer.set_update_blocked(0);
    // No pending bit is left, so discover_disks is not called and no number is asked for.
    EXPECT_EQ(update(&computer, 0), 0U);
    EXPECT_TRUE(computer.created.empty());
}

// Appends change records from one thread while update binds, drops and re-reads in another, which
// exercises the DA lock around the shared record list.
TEST(Update, MarksFromAnotherThreadDuringUpdate) {
    NumberedComputer computer;
    computer.diskCount = 2;
    computer.make = [](uint32_t n) { return new AddressedDisk(n, 1, n); };
    computer.mark_disks_changed();
    ASSERT_EQ(update(&computer, 0), kUpdateDisksChanged);
    std::atomic<bool> stop{false};
    std::thread marker([&] {
        // Reports alternate between disks 1 and 2 and run through volumes 1 to 5. None of them
        // marks the disks changed through mark_disks_changed.
        for (uint64_t i = 0; !stop.load(); ++i) {
            computer.mark_range_changed_and_notify(1 + i % 2, i % 64, 1);
            computer.mark_volume_changed_and_notify(1 + i % 5);
            computer.mark_volumes_changed_and_notify();
        }
    });
    // The answers depend on timing and are ignored; what counts is the state at the end.
    for (int round = 0; round < 50; ++round)
        (void)update(&computer, 0);
    // Must precede the join, as the marker loops until it sees the flag.
    stop.store(true);
    marker.join();
    (void)update(&computer, 0);
    // Whether a re-read put the old tree back or installed a fresh one, each disk must end with a
    // root.
    for (stddisk* d : Disks(computer))
        EXPECT_NE(d->current_root(), nullptr);
}

// Two sfdisk-made images; the second is rewritten and reported.
class ImageComputer : public ::testing::Test {
protected:
    // Builds both images with the same two partitions and runs the first discovery, so each test
    // starts from committed trees with known ids.
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        for (int i = 0; i < 2; ++i) {
            paths.push_back(sandbox.MakeImage("disk" + std::to_string(i) + ".img", 16 << 20));
            DaTesting::SfdiskLabel(paths.back(),
                                   "start=2048, size=8192, type=83\n"
                                   "start=10240, size=8192, type=7\n");
        }
        computer.diskCount = 2;
        computer.make = [this](uint32_t n) -> stddisk* {
            std::unique_ptr<ImageDisk> disk = ImageDisk::OpenHost(paths[n - 1]);
            // A null answer makes discovery skip the number, and the check for two disks below
            // then fails.
            if (!disk)
                return nullptr;
            // Needed before the disk enters the list, since discovery recognises known disks by
            // their number.
            disk->number = n;
            return disk.release();
        };
        computer.mark_disks_changed();
        ASSERT_EQ(update(&computer, 0) & kUpdateDisksChanged, kUpdateDisksChanged);
        ASSERT_EQ(Disks(computer).size(), 2U);
    }

    // Partition ids by start.
    static std::map<uint64_t, uint32_t> Ids(stddisk* disk) {
        // Ids are copied out by value, so the map stays usable after a re-read has discarded the
        // tree.
        std::map<uint64_t, uint32_t> ids;
        for_each_tree_holder(disk->current_root(), [&](holder& h) {
            if (!h.is_table())
                ids[h.start()] = h.id();
        });
        return ids;
    }

    TestSupport::Sandbox sandbox;
    std::vector<std::string> paths;
    NumberedComputer computer;
};

// Rewrites both images but reports only the second, to show that records alone decide which disk
// is read again.
TEST_F(ImageComputer, ReportedRewriteRereadsThatDiskAloneAndKeepsIds) {
    stddisk* first = Disks(computer)[0];
    stddisk* second = Disks(computer)[1];
    const std::map<uint64_t, uint32_t> firstIds = Ids(first);
    const std::map<uint64_t, uint32_t> secondIds = Ids(second);
    // Kept to compare by address: an unchanged root means the tree was not replaced.
    table_holder* firstRoot = first->current_root();
    ASSERT_EQ(secondIds.size(), 2U);

    DaTesting::SfdiskLabel(paths[1],
                           "start=2048, size=8192, type=83\n"
                           "start=10240, size=4096, type=7\n"
                           "start=16384, size=4096, type=c\n");
    // The same layout written again over the first disk, unreported.
    DaTesting::SfdiskLabel(paths[0], "start=2048, size=8192, type=83\n");
    // The first image now holds one entry where it had two, so a re-read of that disk would show
    // in the checks on its root and ids.
    computer.mark_disk_changed_and_notify(2);
    const uint32_t answer = update(&computer, 0);
    EXPECT_EQ(answer, kUpdateDisksChanged | kUpdateVolumesChanged);
    EXPECT_EQ(first->current_root(), firstRoot);
    EXPECT_EQ(Ids(first), firstIds);
    EXPECT_EQ(DaTesting::TreeEntries(*second), DaTesting::SfdiskEntries(paths[1]));
    const std::map<uint64_t, uint32_t> after = Ids(second);
    ASSERT_EQ(after.size(), 3U);
    // Type 83, start 2048 and size 8192 are as before, so the id carries over.
    EXPECT_EQ(after.at(2048), secondIds.at(2048));
    // Start and type agree but the size fell from 8192 to 4096, so this is a new partition with
    // its own id.
    EXPECT_NE(after.at(10240), secondIds.at(10240));
    EXPECT_NE(after.at(16384), secondIds.at(2048));
    // The original tree is the fresh one again, and the records were used up.
    ASSERT_NE(*second->original_table(), nullptr);
    // The report was dropped before the re-read, and the unmatched old partition left no volume
    // record behind.
    EXPECT_TRUE(computer.change_records().empty());
    EXPECT_EQ(update(&computer, 0), 0U);
}

// The report does cause a walk, but the tables read are the same, so the fresh tree is destroyed
// and the answer stays 0.
TEST_F(ImageComputer, ReportWithoutChangeKeepsTheTree) {
    stddisk* second = Disks(computer)[1];
    table_holder* root = second->current_root();
    const std::map<uint64_t, uint32_t> ids = Ids(second);
    computer.mark_range_changed_and_notify(2, 0, 1);
    EXPECT_EQ(update(&computer, 0), 0U);
    // Comparing addresses is reliable here: the old tree is alive while the fresh one is built, so
    // the two roots cannot share an address.
    EXPECT_EQ(second->current_root(), root);
    EXPECT_EQ(Ids(second), ids);
}

}  // namespace CORVALEN_UNIT
}  // namespace
