/*
 * Tests which disks a portion's location leads to, and how those disks are then locked and
 * unlocked. The fixture adds in-memory disks that share one lockLog, so the order of events can be
 * checked across disks. A test adds its disks, describes groups, volumes or arrays in script where
 * it needs them, calls Refresh, and then looks up portion ids in the head layer. The last test
 * needs no computer and checks LocationDiskIds on locations built by hand.
 */
#include "fdisk/ver2/disk_locker.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/ldm_group_seeker.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"

namespace Fdisk::Utility {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;
using Testing::TableEntry;
using Testing::TestDisk;
using Testing::TestMbrLocation;

// The lookup helpers search the head layer, so Refresh has to come first. When nothing matches,
// ADD_FAILURE marks the test as failed but lets it run on with id 0.
class DiskLockerTest : public Testing::ModelTest {
protected:
    // A disk over memory; with a table of one partition at sector 10 when asked.
    uint32_t AddDisk(bool withTable) {
        auto device = std::make_unique<MemoryDisk>(1024);
        if (withTable) {
            // The two entries start at sectors 10 and 40, the values PartitionOn is asked for.
            // Having two partitions on one disk is what lets a list of portions name the same disk
            // twice.
            auto sector = Testing::EncodeTable({{10, 20, 0x83}, {40, 20, 0x83}}, 512);
            std::copy(sector.begin(), sector.end(), device->Bytes().begin());
        }
        return TheComputer().AddDisk(std::make_unique<TestDisk>(std::move(device), &lockLog));
    }
    void Refresh() { TheComputer().GetManager().Refresh(PSManager::kRefreshFull); }
    uint32_t PartitionOn(uint32_t diskId, uint64_t start = 10) {
        for (auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
            // The cast gives null for a location of another kind. The disk id must match as well
            // as the start, since each disk with a table carries the same two starts.
            auto* l = dynamic_cast<TestMbrLocation*>(&portion.GetLocation());
            if (l && l->GetDiskId() == diskId && l->GetStart() == start)
                return id;
        }
        ADD_FAILURE() << "no partition on " << diskId;
        return 0;
    }
    // Returns the first match in the layer's order, so the result is definite only while the layer
    // holds one portion of that kind.
    template <typename Kind>
    uint32_t PortionOfKind() {
        for (auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
            if (dynamic_cast<Kind*>(&portion.GetLocation()))
                return id;
        }
        ADD_FAILURE() << "no such portion";
        return 0;
    }
    // Spells expected events the way the disks log them: the pair "lock" and 7 becomes "lock 7".
    static std::vector<std::string> Log(std::initializer_list<std::pair<const char*, uint32_t>> l) {
        std::vector<std::string> out;
        for (auto [what, id] : l)
            out.push_back(std::string(what) + " " + std::to_string(id));
        return out;
    }
};

// The second disk carries an identical table, so a lock reaching beyond the partition's own disk
// would show in the log.
TEST_F(DiskLockerTest, PartitionLocksItsDisk) {
    const uint32_t a = AddDisk(true);
    AddDisk(true);
    Refresh();
    ASSERT_TRUE(LockDisks(stageId, computerId, PartitionOn(a)).IsEmpty());
    EXPECT_EQ(lockLog, Log({{"lock", a}}));
    EXPECT_TRUE(UnlockDisks(stageId, computerId, PartitionOn(a)).IsEmpty());
    EXPECT_EQ(lockLog, Log({{"lock", a}, {"unlock", a}}));
}

// The volume lies on d2 alone, yet d3 and d4 are locked with it because they share its group. The
// first disk sits in a group of its own and must stay out.
TEST_F(DiskLockerTest, DynamicVolumeLocksItsWholeGroup) {
    const uint32_t other = AddDisk(false);
    const uint32_t d2 = AddDisk(false);
    const uint32_t d3 = AddDisk(false);
    const uint32_t d4 = AddDisk(false);
    script.ldmGroups = {{other}, {d2, d3, d4}};
    script.ldmVolumeDisks = {d2};
    Refresh();
    DiskLocker locker(stageId, computerId, PortionOfKind<LdmLocation>());
    EXPECT_EQ(locker.GetDiskIds(), (std::vector<uint32_t>{d2, d3, d4}));
    locker.Lock();
    EXPECT_EQ(lockLog, Log({{"lock", d2}, {"lock", d3}, {"lock", d4}}));
    locker.Unlock();
    EXPECT_EQ(Disk(d3).locked, 0);
}

TEST_F(DiskLockerTest, DynamicVolumeOutsideEveryGroupLocksItsOwnDisks) {
    const uint32_t d1 = AddDisk(false);
    const uint32_t d2 = AddDisk(false);
    // The group's single id is fresh and belongs to neither disk, so the volume matches no group
    // and its own disks are used instead.
    script.ldmGroups = {{IdObject::NewId()}};
    script.ldmVolumeDisks = {d2, d1};
    Refresh();
    const uint32_t volume = PortionOfKind<LdmLocation>();
    DiskLocker locker(stageId, computerId, volume);
    EXPECT_EQ(locker.GetDiskIds(), (std::vector<uint32_t>{d1, d2}));
    LdmDiskGroupSeeker seeker(
        TheComputer().GetFactory().GetDriver(GetPortion(stageId, computerId, volume).GetDriverId()),
        GetPortion(stageId, computerId, volume));
    // The empty answer shows that the two ids above came from the volume itself and not from a
    // group holding the same disks.
    EXPECT_TRUE(seeker.GetGroupDisks().empty());
}

// A member that is missing has no entry in the array: its disk is not locked.
TEST_F(DiskLockerTest, ArrayLocksItsPresentMembers) {
    const uint32_t d1 = AddDisk(false);
    AddDisk(false);
    const uint32_t d3 = AddDisk(false);
    // Positions 0 and 2 are filled and 1 is absent. The middle disk is named by no member, so it
    // must not appear in the log.
    script.mdMembers = {{d1, 0}, {d3, 2}};
    Refresh();
    ASSERT_TRUE(LockDisks(stageId, computerId, PortionOfKind<MDLocation>()).IsEmpty());
    EXPECT_EQ(lockLog, Log({{"lock", d1}, {"lock", d3}}));
}

TEST_F(DiskLockerTest, RefusedLockReleasesTheDisksLockedBefore) {
    const uint32_t d1 = AddDisk(false);
    const uint32_t d2 = AddDisk(false);
    const uint32_t d3 = AddDisk(false);
    script.ldmGroups = {{d1, d2, d3}};
    script.ldmVolumeDisks = {d1};
    Refresh();
    Disk(d2).failLock = true;
    Disk(d1).failUnlock = true;  // the release goes on past a disk that refuses it
    const Error result = LockDisks(stageId, computerId, PortionOfKind<LdmLocation>());
    // This is the code of d2's refused lock; d1's failed unlock during the release must not
    // replace it.
    EXPECT_EQ(result.GetCode(), 0x7E0001u);
    // The refused attempt on d2 is logged too, but d2 gets no unlock because it was never locked.
    // The disk after it, d3, is not reached at all.
    EXPECT_EQ(lockLog, Log({{"lock", d1}, {"lock", d2}, {"unlock", d1}}));
    EXPECT_EQ(Disk(d3).locked, 0);
}

TEST_F(DiskLockerTest, UnlockGoesOnPastAFailure) {
    const uint32_t d1 = AddDisk(false);
    const uint32_t d2 = AddDisk(false);
    const uint32_t d3 = AddDisk(false);
    script.ldmGroups = {{d1, d2, d3}};
    script.ldmVolumeDisks = {d3};
    Refresh();
    DiskLocker locker(stageId, computerId, PortionOfKind<LdmLocation>());
    locker.Lock();
    // Set after Lock and on the middle disk, so that d3 ending unlocked proves the loop went on
    // past the failure.
    Disk(d2).failUnlock = true;
    try {
        locker.Unlock();
        FAIL() << "the failed unlock was not reported";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), 0x7E0002u);
    }
    EXPECT_EQ(Disk(d1).locked, 0);
    EXPECT_EQ(Disk(d3).locked, 0);
}

TEST_F(DiskLockerTest, PortionListsLockEachDiskOnce) {
    const uint32_t a = AddDisk(true);
    const uint32_t b = AddDisk(true);
    Refresh();
    // The partition on b is listed first, so the log must follow the list and not the order in
    // which the disks were added.
    const std::vector<uint32_t> twoDisks = {PartitionOn(b), PartitionOn(a)};
    ASSERT_TRUE(LockDisks(stageId, computerId, twoDisks).IsEmpty());
    EXPECT_EQ(lockLog, Log({{"lock", b}, {"lock", a}}));
    lockLog.clear();
    // Both partitions lie on a, so two portion ids come down to one unlock.
    const std::vector<uint32_t> oneDisk = {PartitionOn(a, 10), PartitionOn(a, 40)};
    ASSERT_TRUE(UnlockDisks(stageId, computerId, oneDisk).IsEmpty());
    EXPECT_EQ(lockLog, Log({{"unlock", a}}));
}

// A disk that leaves the computer between locking and unlocking is skipped.
TEST_F(DiskLockerTest, UnlockSkipsDisksThatAreGone) {
    const uint32_t a = AddDisk(true);
    const uint32_t b = AddDisk(true);
    Refresh();
    DiskLocker locker(stageId, computerId, std::vector<uint32_t>{PartitionOn(a), PartitionOn(b)});
    locker.Lock();
    // From here on neither collected id names a disk of the computer, so the log must still end
    // with the two locks.
    TheComputer().ClearDisks();
    EXPECT_NO_THROW(locker.Unlock());
    EXPECT_EQ(lockLog, Log({{"lock", a}, {"lock", b}}));
}

// A failed lookup comes back as the returned Error and not as an exception: first for the head
// layer that does not exist before Refresh, then for the unknown id. No disk is touched in either
// case.
TEST_F(DiskLockerTest, LookupFailuresAreResults) {
    AddDisk(true);
    const uint32_t absent = IdObject::NewId();
    EXPECT_EQ(LockDisks(stageId, computerId, absent).GetCode(), Codes::kLayer);  // no head yet
    Refresh();
    EXPECT_EQ(LockDisks(stageId, computerId, absent).GetCode(), Codes::kNoPortion);
    EXPECT_EQ(UnlockDisks(stageId, computerId, std::vector<uint32_t>{absent}).GetCode(),
              Codes::kNoPortion);
    EXPECT_TRUE(lockLog.empty());
}

TEST(LocationDisks, EveryKind) {
    // Declared before the cases so that it outlives the locations that point to it.
    MemoryDisk disk(16);
    using Testing::TestLdmLocation;
    using Testing::TestMdLiveLocation;
    using Testing::TestMdLocation;
    using Testing::TestUnsupportedLocation;
    // The expected ids are in first-met order without repeats. The ldm extents under keys 0, 1 and
    // 2 name disks 3, 2, 3, which gives {3, 2}. The md members, taken by their second number, name
    // 10, 9, 9, which gives {10, 9}.
    struct Case {
        const char* kind;
        std::unique_ptr<PSPortion::Location> location;
        std::vector<uint32_t> disks;
    };
    Case cases[] = {
        {"mbr", std::make_unique<TestMbrLocation>(4, &disk, 1, 2), {4}},
        {"gpt", std::make_unique<Testing::TestGptLocation>(5, &disk, 1, 2), {5}},
        {"sf", std::make_unique<SFLocation>(6, &disk), {6}},
        {"apple", std::make_unique<Testing::TestAppleLocation>(7, &disk, 1, 2), {7}},
        {"raw", std::make_unique<Testing::TestRawLocation>(8, &disk), {8}},
        {"ldm",
         std::make_unique<TestLdmLocation>(std::map<uint32_t, LdmLocation::Extent>{
             {0, {3, 0, 1}}, {1, {2, 0, 1}}, {2, {3, 5, 1}}}),
         {3, 2}},
        {"md",
         std::make_unique<TestMdLocation>(
             std::vector<Testing::TestMdMember>{{9, 1}, {10, 0}, {9, 2}}),
         {10, 9}},
        {"md live", std::make_unique<TestMdLiveLocation>(), {}},
        {"unsupported",
         std::make_unique<TestUnsupportedLocation>(std::vector<uint32_t>{1, 1, 2}),
         {1, 2}},
    };
    for (Case& c : cases)
        EXPECT_EQ(LocationDiskIds(*c.location), c.disks) << c.kind;
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Utility
