// The in-memory database: naming, volume numbers, the primary, region cuts and best fit, undo,
// the context's lists and clone, the clock, the GUID source and the log.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fdisk/ver2/byte_order.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_print.h"
#include "fdisk/ver2/ldm/ldm_read.h"
#include "fdisk/ver2/testing/trace_log.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

// Sets the fields every kind of record shares and leaves the volume, plex or subdisk part at its
// defaults. A caller fills in the part it needs before handing the record to a group.
std::unique_ptr<LdmRecord> Record(uint8_t type, uint64_t id, const std::string& name) {
    auto r = std::make_unique<LdmRecord>();
    r->type = type;
    r->version = 3;
    r->id = id;
    r->name = name;
    return r;
}

// A group with a disk record, and volumes built from (name, number) with one plex and one
// subdisk each.
struct GroupFixture {
    LdmContext context;
    LdmDiskGroup* group;
    GroupFixture() {
        // The source goes in before the group is made, so the GUID the group draws is 0x11
        // followed by fifteen zero bytes and its text form can be compared with a constant.
        context.SetGuidSource([] {
            Common::Guid g{};
            g.bytes[0] = 0x11;
            return g;
        });
        group = &context.AddGroup(std::make_unique<LdmDiskGroup>(context, "Dg0"));
        // Id 2 is the diskId that AddVolume writes into its subdisks, so the two must stay equal.
        group->AddRecord(Record(kLdmDiskRecord, 2, "Disk1"));
    }
    // Uses three ids in a row: the volume has id, its plex id + 1 and its subdisk id + 2. Ids 10
    // and 20 therefore take 10 to 12 and 20 to 22, and callers must leave such gaps. The reference
    // returned is the group's own record, which tests change in place.
    LdmRecord& AddVolume(uint64_t id, const std::string& name, uint32_t number) {
        auto v = Record(kLdmVolumeRecord, id, name);
        v->volume.volumeNumber = number;
        v->volume.size = 100;
        LdmRecord& volume = group->AddRecord(std::move(v));
        auto p = Record(kLdmComponentRecord, id + 1, name + "-01");
        p->plex.parentId = id;
        group->AddRecord(std::move(p));
        auto s = Record(kLdmPartitionRecord, id + 2, "Disk1-0" + std::to_string(id));
        s->subdisk.parentId = id + 1;
        s->subdisk.diskId = 2;
        s->subdisk.size = 100;
        // Spreads the subdisks out: id 10 starts at sector 1000 and id 20 at 2000, each 100 long,
        // so they do not overlap.
        s->subdisk.start = id * 100;
        group->AddRecord(std::move(s));
        // The records carry parent ids only; the tree is rebuilt from those ids once all three are
        // in the group.
        group->RebuildTree();
        return volume;
    }
};

// Volume1 and Volume3 are taken, so the gap at 2 is filled rather than 4 being used. Striped and
// RAID-5 names count under prefixes of their own, which nothing uses yet, and an invalid layout
// gets an empty name.
TEST(LdmNaming, NamesTakeTheSmallestFreeNumber) {
    GroupFixture f;
    f.AddVolume(10, "Volume1", 5);
    f.AddVolume(20, "Volume3", 6);
    const std::pair<LdmVolType, const char*> cases[] = {
        {LdmVolType::kSimple, "Volume2"},   {LdmVolType::kSpanned, "Volume2"},
        {LdmVolType::kMirrored, "Volume2"}, {LdmVolType::kSimpleRestricted, "Volume2"},
        {LdmVolType::kStriped, "Stripe1"},  {LdmVolType::kRaid01, "Stripe1"},
        {LdmVolType::kRaid5, "Raid1"},      {LdmVolType::kStripeSetWithParity, "Raid1"},
        {LdmVolType::kInvalid, ""},
    };
    for (const auto& [layout, name] : cases)
        EXPECT_EQ(f.group->NameVolume(layout), name) << static_cast<int>(layout);
    EXPECT_EQ(f.group->NamePlex(*f.group->FindById(10)), "Volume1-02");
    // The fixture's subdisks are called Disk1-010 and Disk1-020, which do not count as Disk1-01,
    // so the first number is still free.
    EXPECT_EQ(f.group->NameSubdisk(*f.group->FindById(2)), "Disk1-01");
    EXPECT_EQ(f.group->NameDiskRecord(), "Disk2");
}

// With 5 and 7 in use the answer is the gap, 6, and not the number after the highest.
TEST(LdmNaming, VolumeNumbersStartAtFive) {
    GroupFixture f;
    EXPECT_EQ(f.group->FirstFreeVolumeNumber(), 5u);
    f.AddVolume(10, "Volume1", 5);
    f.AddVolume(20, "Volume2", 7);
    EXPECT_EQ(f.group->FirstFreeVolumeNumber(), 6u);
    EXPECT_EQ(f.group->FindVolumeByNumber(7), f.group->FindById(20));
}

TEST(LdmGroup, ANewGroupHasItsRecordAndCounters) {
    GroupFixture f;
    // The group's own record is the last in the list although the fixture added a disk record
    // after it was made, so later records go in front of it.
    const LdmRecord& record = **std::prev(f.group->records.end());
    EXPECT_EQ(record.type, kLdmDiskGroupRecord);
    EXPECT_EQ(record.id, 1024u);
    EXPECT_EQ(record.flags, 0x08u);
    EXPECT_EQ(record.group.commitId, 1026u);
    EXPECT_EQ(record.group.configCopies, 0xFFFFFFFFu);
    // The first GUID byte, 0x11, is the low byte of the first 32-bit field, hence 00000011 in the
    // text.
    EXPECT_EQ(f.group->groupGuid, "00000011-0000-0000-0000-000000000000");
    // The group record itself took 1024, so the next object gets 1025. Transaction ids come from a
    // separate counter.
    EXPECT_EQ(f.group->nextObjectId, 1025u);
    EXPECT_EQ(f.group->NextTransactionId(), 1028u);
    // No group was read: the context made one host GUID and keeps it.
    EXPECT_EQ(f.group->hostGuid, f.context.GetHostGuid());
    LdmDiskGroup& second = f.context.AddGroup(std::make_unique<LdmDiskGroup>(f.context, "Dg1"));
    EXPECT_EQ(second.hostGuid, f.group->hostGuid);
}

// Both disks pass through DetectDiskGroup just for its effect on the context, so its results are
// dropped. The second host GUID must not replace the first, and a group made later takes over the
// first.
TEST(LdmGroup, TheFirstHostGuidReadBecomesTheContexts) {
    LdmContext context;
    LdmDisk first(context, nullptr);
    first.hostGuid = "aaaaaaaa-0000-0000-0000-000000000001";
    LdmDisk second(context, nullptr);
    second.hostGuid = "bbbbbbbb-0000-0000-0000-000000000002";
    (void)DetectDiskGroup(context, first);
    (void)DetectDiskGroup(context, second);
    LdmDiskGroup& made = context.AddGroup(std::make_unique<LdmDiskGroup>(context, "new"));
    EXPECT_EQ(made.hostGuid, first.hostGuid);
}

// A missing disk does not qualify as primary, so removing the one dynamic disk beside it leaves
// none. In the last case the third disk goes and the second takes over, not the first.
TEST(LdmGroup, ThePrimaryPassesToAnotherDynamicMember) {
    struct Case {
        std::vector<uint32_t> types;  // members, added in this order
        size_t primary;
        int expected;  // index of the new primary, -1 for none
    };
    const Case cases[] = {
        {{kLdmDiskDynamic, kLdmDiskDynamic}, 0, 1},
        {{kLdmDiskDynamic}, 0, -1},
        {{kLdmDiskDynamic, kLdmDiskMissing}, 0, -1},
        {{kLdmDiskDynamic, kLdmDiskDynamic, kLdmDiskDynamic}, 2, 1},
    };
    for (const Case& c : cases) {
        LdmContext context;
        LdmDiskGroup& group = context.AddGroup(std::make_unique<LdmDiskGroup>(context));
        std::vector<LdmDisk*> disks;
        for (uint32_t type : c.types) {
            LdmDisk& d = context.AddDisk(std::make_unique<LdmDisk>(context, nullptr));
            d.type = type;
            // A nonzero id, so that the check for 0 after the removal shows it was reset.
            d.objectId = 7;
            group.AddMember(d);
            disks.push_back(&d);
        }
        group.primary = disks[c.primary];
        group.RemoveMember(*disks[c.primary]);
        EXPECT_EQ(group.primary, c.expected < 0 ? nullptr : disks[c.expected]);
        // A removed disk is turned back into a basic disk with no object id and no group, whether
        // or not a successor was found.
        EXPECT_EQ(disks[c.primary]->type, kLdmDiskBasic);
        EXPECT_EQ(disks[c.primary]->objectId, 0u);
        EXPECT_EQ(disks[c.primary]->group, nullptr);
    }
    LdmContext context;
    LdmDiskGroup& empty = context.AddGroup(std::make_unique<LdmDiskGroup>(context));
    // With no members at all the choice itself reports an error instead of leaving the caller to
    // test for null.
    EXPECT_EQ(empty.ChooseNewPrimary().GetCode(), Ldm::Codes::kNoPrimary);
}

TEST(LdmRegions, CutRegionLeavesWhatTheSubdiskDoesNotCover) {
    // Each case cuts [start, start + length) out of [100, 200). Cutting 30 sectors at 120 leaves
    // 20 at 100 and 50 at 150; the part after the cut comes first in the list, and the comparison
    // depends on that order.
    struct Case {
        const char* name;
        uint64_t start, length;
        LdmRegionList expected;
        std::vector<std::string> lines;
    };
    // One free region [100, 200).
    const Case cases[] = {
        {"starts inside, ends beyond", 150, 100, {{100, 50}}, {"CutRegion: Before subdisk"}},
        {"strictly inside",
         120,
         30,
         {{150, 50}, {100, 20}},
         {"CutRegion: Before subdisk", "CutRegion: After subdisk"}},
        {"starts before, ends inside", 50, 100, {{150, 50}}, {"CutRegion: After subdisk"}},
        {"covers it", 100, 100, {}, {"CutRegion: Full overlapped"}},
        {"after it", 200, 10, {{100, 100}}, {}},
        {"before it", 90, 10, {{100, 100}}, {}},
        {"its last sector", 199, 1, {{100, 99}}, {"CutRegion: Before subdisk"}},
    };
    for (const Case& c : cases) {
        LdmRegionList regions = {{100, 100}};
        Testing::TraceLog log(kLdmLogLevel);
        // The switch is on just around the call, so the captured lines are those of CutRegion
        // alone.
        LogOn();
        CutRegion(regions, c.start, c.length);
        LogOff();
        EXPECT_EQ(regions, c.expected) << c.name;
        std::vector<std::string> lines;
        for (const auto& t : log.Texts(kLdmLogCategory))
            lines.emplace_back(t.begin(), t.end());
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// For 100 sectors the regions of 200, 120 and 120 are large enough; the smaller size wins, and of
// the two equal ones the first, at 3000. Nothing holds 300, so the largest region, 200 at 2000,
// comes back and the caller must check the length.
TEST(LdmRegions, BestFitTakesTheSmallestLargeEnoughElseTheLargest) {
    const LdmRegionList regions = {{1000, 50}, {2000, 200}, {3000, 120}, {4000, 120}};
    const std::pair<uint64_t, uint64_t> cases[] = {
        {100, 3000}, {300, 2000}, {50, 1000}, {121, 2000}, {1, 1000}};
    for (const auto& [sectors, start] : cases) {
        const std::optional<LdmRegion> fit = BestFit(regions, sectors);
        ASSERT_TRUE(fit.has_value());
        EXPECT_EQ(fit->start, start) << sectors;
    }
    // No regions at all is the case that gives no result.
    EXPECT_FALSE(BestFit({}, 1).has_value());
}

// Subdisk starts count from the public region's start. Of the extents, the first and fourth wrap
// past 64 bits, 900 + 200 and 1000 + 1 pass the region's 1000 sectors, and the last is empty.
TEST(LdmRegions, SubdisksThatWrapOrLeaveThePublicRegionCutNothing) {
    LdmContext context;
    LdmDiskGroup& group = context.AddGroup(std::make_unique<LdmDiskGroup>(context));
    LdmDisk& disk = context.AddDisk(std::make_unique<LdmDisk>(context, nullptr));
    disk.type = kLdmDiskDynamic;
    disk.objectId = 2;
    disk.publicStart = 63;
    disk.publicSize = 1000;
    disk.partitional = {{63, 1000}};
    group.AddMember(disk);
    const std::pair<uint64_t, uint64_t> extents[] = {
        {UINT64_MAX - 10, 100}, {900, 200}, {1000, 1}, {10, UINT64_MAX}, {100, 0}};
    for (const auto& [start, size] : extents) {
        // The remainders by 7 differ for these five starts, giving the ids 15, 14, 16, 13 and 12,
        // so no record shares an id with another.
        auto s = Record(kLdmPartitionRecord, 10 + start % 7, "sd");
        s->subdisk.start = start;
        s->subdisk.size = size;
        s->subdisk.diskId = 2;
        group.AddRecord(std::move(s));
    }
    disk.GetLdmFreeSpaces();
    EXPECT_EQ(disk.freeSpaces, (LdmRegionList{{63, 1000}}));
    // A subdisk at the region's end still cuts.
    auto s = Record(kLdmPartitionRecord, 99, "sd");
    // 900 + 100 ends exactly at 1000, which is allowed. On the disk it covers 963 to 1062, so 900
    // sectors from 63 stay free.
    s->subdisk.start = 900;
    s->subdisk.size = 100;
    s->subdisk.diskId = 2;
    group.AddRecord(std::move(s));
    // The free list is worked out anew by this call; adding the record alone does not update it.
    disk.GetLdmFreeSpaces();
    EXPECT_EQ(disk.freeSpaces, (LdmRegionList{{63, 900}}));
    EXPECT_EQ(disk.GetTotalFreeSpace(), 900u);
}

// Each record packed, by object id.
std::map<uint64_t, std::vector<uint8_t>> Packed(const LdmDiskGroup& group) {
    // Keyed by id, so two states compare equal even if the list order changed. Packing works on a
    // copy, which leaves the group's own records and their buffers alone.
    std::map<uint64_t, std::vector<uint8_t>> packed;
    for (const auto& r : group.records) {
        LdmRecord copy = *r;
        copy.Pack();
        packed[r->id] = copy.buffer;
    }
    return packed;
}

TEST(LdmUndo, ARollbackRestoresEveryRecord) {
    GroupFixture f;
    LdmRecord& kept = f.AddVolume(10, "Volume1", 5);
    LdmRecord& changed = f.AddVolume(20, "Volume2", 6);
    const auto before = Packed(*f.group);
    // Marks the volume about to change, and must come before the first edit for the rollback to
    // have the old values.
    f.group->BeginUndo(&changed);
    // The operation grows the volume, moves its subdisk and adds a new volume.
    changed.volume.size = 500;
    f.group->FindById(22)->subdisk.start = 5000;
    // The owner handed back is dropped at once, so the subdisk can return only through the
    // rollback.
    f.group->RemoveRecord(*f.group->FindById(22)).reset();
    auto added = Record(kLdmVolumeRecord, 40, "Volume3");
    f.group->AddRecord(std::move(added));
    auto plex = Record(kLdmComponentRecord, 41, "Volume3-01");
    plex->plex.parentId = 40;
    f.group->AddRecord(std::move(plex));
    f.group->RebuildTree();
    f.group->Rollback();
    EXPECT_EQ(Packed(*f.group), before);
    EXPECT_EQ(f.group->FindById(40), nullptr);
    // The volume is looked up again by id instead of through the earlier reference, because a
    // rollback may put another object in its place.
    const LdmRecord* volume = f.group->FindById(20);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(LdmDiskGroup::Children(*volume).size(), 1u);
    EXPECT_EQ(LdmDiskGroup::Children(*LdmDiskGroup::Children(*volume)[0]).size(), 1u);
    // A volume the undo did not cover keeps the very same record object, so pointers to it stay
    // good.
    EXPECT_EQ(f.group->FindById(10), &kept);
    // After a commit nothing is marked.
    f.group->BeginUndo(nullptr);
    f.group->AddRecord(Record(kLdmVolumeRecord, 50, "Volume4"));
    f.group->CommitUndo();
    for (const auto& r : f.group->records)
        EXPECT_FALSE(r->deletion) << r->name;
}

TEST(LdmContext, ResetEmptiesItAndAddVolumeCountsFromZero) {
    GroupFixture f;
    LdmRecord& record = f.AddVolume(10, "Volume1", 5);
    LdmDisk& disk = f.context.AddDisk(std::make_unique<LdmDisk>(f.context, nullptr));
    disk.ownId = 9;
    // AddVolume returns the number of volumes after the addition, while the handle's index is the
    // number before it: the second call gives 2 and index 1. The newest handle is at the front,
    // and one record may have several handles.
    EXPECT_EQ(f.context.AddVolume(std::make_unique<LdmVolume>(f.context, *f.group, record)), 1u);
    EXPECT_EQ(f.context.AddVolume(std::make_unique<LdmVolume>(f.context, *f.group, record)), 2u);
    EXPECT_EQ(f.context.volumes.front()->index, 1u);
    EXPECT_NE(f.context.FindDiskById(9), nullptr);
    EXPECT_NE(f.context.FindVolume(*f.group, record), nullptr);
    f.context.Reset();
    EXPECT_EQ(f.context.FindDiskById(9), nullptr);
    EXPECT_TRUE(f.context.groups.empty());
    LdmContext other;
    LdmDiskGroup& group = other.AddGroup(std::make_unique<LdmDiskGroup>(other));
    LdmRecord& r = group.AddRecord(Record(kLdmVolumeRecord, 1, "v"));
    other.Reset();
    LdmDiskGroup& again = other.AddGroup(std::make_unique<LdmDiskGroup>(other));
    // Groups count from 1 again after a reset.
    EXPECT_EQ(again.index, 1u);
    LdmRecord& r2 = again.AddRecord(Record(kLdmVolumeRecord, 1, "v"));
    (void)r;
    EXPECT_EQ(other.AddVolume(std::make_unique<LdmVolume>(other, again, r2)), 1u);
    EXPECT_EQ(other.volumes.front()->index, 0u);
}

// Additions go to the front, so the source lists g2 before g1. The clone walks that list and again
// adds to the front, which turns the order round to g1, g2.
TEST(LdmContext, ACloneListsEverythingInReverseAndLeavesTheSourceAlone) {
    LdmContext source;
    std::vector<LdmDiskGroup*> groups;
    for (const char* name : {"g1", "g2"}) {
        LdmDiskGroup& g = source.AddGroup(std::make_unique<LdmDiskGroup>(source));
        g.name = name;
        // The digit of the name makes the GUIDs differ: g1 gives 00000001 and g2 gives 00000002 in
        // the first field.
        g.groupGuid = std::string("0000000") + name[1] + "-0000-0000-0000-000000000000";
        // Both groups use record id 5 on purpose: a handle in the clone must find its record
        // through its own group.
        LdmRecord& v = g.AddRecord(Record(kLdmVolumeRecord, 5, std::string("v") + name));
        groups.push_back(&g);
        LdmDisk& d = source.AddDisk(std::make_unique<LdmDisk>(source, nullptr));
        d.ownId = name[1];
        d.groupName = name;
        d.groupGuid = g.groupGuid;
        g.AddMember(d);
        g.primary = &d;
        (void)source.AddVolume(std::make_unique<LdmVolume>(source, g, v));
    }
    const auto sourceRecords = Packed(*groups[0]);
    auto clone = source.Clone();
    auto names = [](const auto& list, auto field) {
        std::vector<std::string> out;
        for (const auto& item : list)
            out.push_back(field(*item));
        return out;
    };
    auto groupName = [](const LdmDiskGroup& g) { return g.name; };
    auto diskName = [](const LdmDisk& d) { return d.groupName; };
    auto volumeName = [](const LdmVolume& v) { return v.name; };
    EXPECT_EQ(names(source.groups, groupName), (std::vector<std::string>{"g2", "g1"}));
    EXPECT_EQ(names(clone->groups, groupName), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(names(clone->disks, diskName), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(names(clone->volumes, volumeName), (std::vector<std::string>{"vg1", "vg2"}));
    EXPECT_EQ(clone->volumeCounter, 2u);
    // Every pointer reached from a clone's handle must lead to an object of the clone, or a change
    // there would reach the source.
    for (const auto& v : clone->volumes) {
        EXPECT_EQ(v->context, clone.get());
        ASSERT_NE(v->record, nullptr);
        EXPECT_EQ(v->group->FindById(5), v->record);
        EXPECT_EQ(v->group->context, clone.get());
        ASSERT_NE(v->group->primary, nullptr);
        EXPECT_EQ(v->group->primary->context, clone.get());
        EXPECT_EQ(v->group->primary->group, v->group);
    }
    for (LdmDiskGroup* g : groups) {
        // The clone must leave no link to itself behind in the source's groups.
        EXPECT_EQ(g->copy, nullptr);
        EXPECT_EQ(g->members.front()->group, g);
    }
    EXPECT_EQ(Packed(*groups[0]), sourceRecords);
}

// File times count units of 100 nanoseconds from 1601, and the constant is the distance to 1970.
// One microsecond is ten units, so a clock at 1 ends in 010.
TEST(LdmClock, FileTimesCountFrom1601) {
    EXPECT_EQ(FileTimeFromMicroseconds(0), 116444736000000000ull);
    LdmContext context;
    context.SetClock([] { return uint64_t{1}; });
    EXPECT_EQ(context.Now(), 116444736000000010ull);
    // Fifty years of 365 days after 1970, so the system clock has to stand past December 2019.
    EXPECT_GT(CurrentFileTime(), 116444736000000000ull + 10ull * 1000000 * 3600 * 24 * 365 * 50);
    EXPECT_EQ(ByteSwap64(0x0102030405060708ull), 0x0807060504030201ull);
    const Common::Guid a = NewGuid(), b = NewGuid();
    EXPECT_NE(a, b);
    // The top four bits of the third field hold the GUID version, 4 for a random one.
    EXPECT_EQ(a.Data3() >> 12, 4);
}

// Copies the captured texts of the LDM category character by character into plain strings, which
// is enough for the ASCII the tests log.
std::vector<std::string> Lines(const Testing::TraceLog& log) {
    std::vector<std::string> lines;
    for (const auto& t : log.Texts(kLdmLogCategory))
        lines.emplace_back(t.begin(), t.end());
    return lines;
}

TEST(LdmLogLines, LinesAreCutAt1023AndOnlyWrittenWhileTheSwitchIsOn) {
    Testing::TraceLog log(kLdmLogLevel);
    // The trace threshold already lets this level through, so it is the log's own switch that
    // keeps the line out.
    LdmLog("off %d", 1);
    EXPECT_TRUE(Lines(log).empty());
    LogOn();
    LdmLog("%s", std::string(3000, 'x').c_str());
    LogOff();
    ASSERT_EQ(Lines(log).size(), 1u);
    EXPECT_EQ(Lines(log)[0], std::string(1023, 'x'));
}

TEST(LdmLogLines, ThreadsDoNotMixTheirLines) {
    // A sink of its own that takes the lines under a lock.
    const int threshold = Common::get_trace_threshold();
    // The threshold is process-wide, so the old value is kept and put back after the run.
    Common::set_trace_threshold(kLdmLogLevel);
    std::mutex mutex;
    std::vector<std::string> lines;
    int key = 0;
    // The address of key identifies the sink and must be the one given when it is removed. The
    // callback runs on the logging threads, hence the lock around the shared vector.
    Common::register_trace_sink(&key, [&](int, uint32_t category, uint32_t, const char16_t* t) {
        std::lock_guard<std::mutex> lock(mutex);
        if (category == kLdmLogCategory)
            lines.emplace_back(t, t + std::char_traits<char16_t>::length(t));
    });
    LogOn();
    std::vector<std::thread> threads;
    for (char c : {'a', 'b', 'c', 'd'}) {
        // The letter is captured by value because the loop variable is gone before the thread may
        // run. Lines of 900 characters stay below the cut at 1023, so a whole line can be
        // compared.
        threads.emplace_back([c] {
            const std::string text(900, c);
            for (int i = 0; i < 200; ++i)
                LdmLog("%s", text.c_str());
        });
    }
    for (auto& t : threads)
        t.join();
    // Comes after the joins; switching off earlier would lose lines and break the count of 4 times
    // 200.
    LogOff();
    Common::unregister_trace_sink(&key);
    Common::set_trace_threshold(threshold);
    EXPECT_EQ(lines.size(), 800u);
    for (const std::string& line : lines) {
        // The sink is already removed here, so a failed assertion that leaves the test cannot
        // leave it pointing at dead locals.
        ASSERT_EQ(line.size(), 900u);
        EXPECT_EQ(line, std::string(900, line[0]));
    }
}

TEST(LdmLogLines, AHexDumpBreaksAfterSixteenBytes) {
    Testing::TraceLog log(kLdmLogLevel);
    LogOn();
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i);
    // The dump has a switch of its own: with the log on but dumps off, nothing is written.
    LdmHexDump("off", bytes, sizeof bytes);
    SetHexDump(true);
    LdmHexDump("TOC", bytes, sizeof bytes);
    // At three characters a byte, 4096 bytes would need 12288 characters, far more than the buffer
    // holds.
    std::vector<uint8_t> big(4096, 0x5A);
    LdmHexDump("big", big.data(), big.size());
    SetHexDump(false);
    LogOff();
    const auto lines = Lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "TOC\nA0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF \nB0 B1 B2 B3 ");
    // The dump buffer holds 4095 characters; the line then is cut at 1023.
    EXPECT_EQ(lines[1].size(), 1023u);
}

TEST(LdmLogLines, PrintDisksAndVolumes) {
    GroupFixture f;
    LdmRecord& record = f.AddVolume(10, "Volume1", 5);
    // The disks are added as 4, 3, 9 and printed from the front of the list as 9, 3, 4. Only type
    // 3 joins the group, so it alone shows group index 1. The volume's id 10 appears in
    // hexadecimal as a.
    for (uint32_t type : {4u, 3u, 9u}) {
        LdmDisk& d = f.context.AddDisk(std::make_unique<LdmDisk>(f.context, nullptr));
        d.ownId = type;
        d.type = type;
        if (type == 3)
            f.group->AddMember(d);
    }
    (void)f.context.AddVolume(std::make_unique<LdmVolume>(f.context, *f.group, record));
    Testing::TraceLog log(kLdmLogLevel);
    LogOn();
    PrintDisks(f.context);
    PrintVolumes(f.context);
    LogOff();
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "-------- Disk Objects --------",
                              "DISK: 9 'internal error' dgaidx=0",
                              "DISK: 3 'dynamic' dgaidx=1",
                              "DISK: 4 'internal error' dgaidx=0",
                              "------ Volumes Objects ------",
                              "VOLUME: 00000000: a 'Volume1'",
                              "LDM initialization complete",
                          }));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
