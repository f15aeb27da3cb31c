// The start-up scan over dynamic disks laid out by the test builder and read through the raw, MBR
// and GPT drivers: groups, primary and stale members, records, volumes, missing members, the
// bounds of the slots and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/ldm_simple_disk.h"
#include "fdisk/ver2/gpt/testing/gpt_model.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_init.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_volume_extents.h"
#include "fdisk/ver2/ldm/testing/every_layout.h"
#include "fdisk/ver2/ldm/testing/ldm_builder.h"
#include "fdisk/ver2/ldm/testing/ldmtool.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

using Testing::DynamicDiskSet;
using Testing::JsonList;
using Testing::JsonValue;
using Testing::Ldmtool;

class LdmInitTest : public Gpt::Testing::GptModelTest {
public:
    void SetUp() override {
        GptModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("ldmtool");
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("sgdisk");
        for (const char* name : {"a.img", "b.img", "c.img", "d.img"}) {
            ids.push_back(AddImageDisk(name, Testing::kEveryLayoutSectors));
            paths.push_back(images.at(ids.back()));
        }
        Testing::MakeEveryLayout(set, paths);
    }

    // Reads the images anew and scans the disks of the given indexes.
    void Scan(const std::vector<size_t>& which = {0, 1, 2, 3}) {
        Refresh();
        context.Reset();
        context.headLayer = Manager().GetHeadLayer();
        DiskMap disks;
        for (size_t i : which)
            disks[ids[i]] = &Disk(ids[i]);
        ASSERT_TRUE(LdmInit(disks, context.headLayer, &context).IsEmpty());
    }

    LdmDisk* Member(size_t index) const { return context.FindDiskById(ids[index]); }

    const LdmVolume* Volume(const std::string& name) const {
        for (const auto& v : context.volumes) {
            if (v->name == name)
                return v.get();
        }
        return nullptr;
    }

    // Byte offset of a disk's VMDB and of one of its VBLK slots.
    uint64_t VmdbOffset(size_t disk) const {
        return (set.disks[disk].privateStart + kConfigStart) * kSectorSize;
    }
    uint64_t SlotOffset(size_t disk, uint32_t slot) const {
        return VmdbOffset(disk) + uint64_t{slot} * kVblkSize;
    }
    // Sets a disk's VMDB timestamp (big-endian, at 0xBD) and state (at 0x10).
    void SetVmdb(size_t disk, uint64_t timeStamp, uint16_t state = 1) {
        std::vector<uint8_t> stamp(8), word(2);
        big_endian::PutBe64(stamp.data(), timeStamp);
        big_endian::PutBe16(word.data(), state);
        Testing::PatchFile(paths[disk], VmdbOffset(disk) + 0xBD, stamp);
        Testing::PatchFile(paths[disk], VmdbOffset(disk) + 0x10, word);
    }
    uint32_t FirstSlotOf(const std::string& name) const {
        for (size_t i = 0; i < set.records.size(); ++i) {
            if (set.records[i].name == name)
                return set.firstSlots[i];
        }
        ADD_FAILURE() << name;
        return 0;
    }
    const LdmRecord& Built(const std::string& name) const {
        return *std::find_if(set.records.begin(), set.records.end(),
                             [&](const LdmRecord& r) { return r.name == name; });
    }

    DynamicDiskSet set;
    std::vector<uint32_t> ids;
    std::vector<std::string> paths;
    LdmContext context;
};

// The volumes, layouts, sizes and records the scan finds are ldmtool's, and each member's free
// space is its public region less its partitions.
TEST_F(LdmInitTest, FindsLdmtoolsVolumesOverFourDisks) {
    Scan();
    ASSERT_EQ(context.groups.size(), 1u);
    LdmDiskGroup& group = *context.groups.front();
    EXPECT_EQ(group.index, 1u);
    EXPECT_EQ(group.name, set.groupName);
    ASSERT_NE(group.primary, nullptr);
    EXPECT_EQ(group.members.size(), 4u);
    EXPECT_EQ(group.records.size(), set.records.size());
    EXPECT_EQ(group.nextObjectId, group.LargestObjectId() + 1);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Member(i)->type, kLdmDiskDynamic) << i;

    const std::string show = Ldmtool(paths, "show diskgroup " + set.groupGuid);
    const std::vector<std::string> names = JsonList(show, "volumes");
    ASSERT_EQ(context.volumes.size(), names.size());
    const std::map<std::string, LdmVolType> layouts = {{"simple", LdmVolType::kSimpleRestricted},
                                                       {"spanned", LdmVolType::kSpanned},
                                                       {"striped", LdmVolType::kStriped},
                                                       {"mirrored", LdmVolType::kMirrored},
                                                       {"RAID5", LdmVolType::kRaid5}};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const LdmVolume* v = Volume(name);
        ASSERT_NE(v, nullptr);
        const std::string out = Ldmtool(paths, "show volume " + set.groupGuid + " " + name);
        EXPECT_EQ(std::to_string(v->size), JsonValue(out, "size"));
        EXPECT_EQ(v->layout, layouts.at(JsonValue(out, "type")));
        EXPECT_EQ(v->state, kLdmVolumeHealthy);
    }
    for (LdmDisk* d : group.members) {
        uint64_t used = 0;
        for (const LdmRecord& r : set.records) {
            if (r.type == kLdmPartitionRecord && r.subdisk.diskId == d->objectId)
                used += r.subdisk.size;
        }
        EXPECT_EQ(d->GetTotalFreeSpace(), d->publicSize - used) << d->diskGuid;
    }
}

// A handle made from a volume record of the group derives layout, size and state from the
// records as ldmtool reads them; Refresh follows a member that goes missing.
TEST_F(LdmInitTest, AHandleMadeFromARecordIsLdmtoolsVolume) {
    Scan();
    ASSERT_EQ(context.groups.size(), 1u);
    LdmDiskGroup& group = *context.groups.front();
    const std::map<std::string, LdmVolType> layouts = {{"simple", LdmVolType::kSimpleRestricted},
                                                       {"spanned", LdmVolType::kSpanned},
                                                       {"striped", LdmVolType::kStriped},
                                                       {"mirrored", LdmVolType::kMirrored},
                                                       {"RAID5", LdmVolType::kRaid5}};
    std::map<std::string, std::unique_ptr<LdmVolume>> made;
    for (const auto& r : group.records) {
        if (r->type != kLdmVolumeRecord)
            continue;
        SCOPED_TRACE(r->name);
        auto handle = std::make_unique<LdmVolume>(context, group, *r);
        const std::string out = Ldmtool(paths, "show volume " + set.groupGuid + " " + r->name);
        EXPECT_EQ(handle->name, r->name);
        EXPECT_EQ(handle->objectId, r->id);
        EXPECT_EQ(std::to_string(handle->size), JsonValue(out, "size"));
        EXPECT_EQ(handle->layout, layouts.at(JsonValue(out, "type")));
        EXPECT_EQ(handle->state, kLdmVolumeHealthy);
        made[r->name] = std::move(handle);
    }
    ASSERT_EQ(made.size(),
              JsonList(Ldmtool(paths, "show diskgroup " + set.groupGuid), "volumes").size());

    // The fourth disk goes missing: the mirror and the RAID-5 volume lose their redundancy, the
    // volume on it alone fails, the others stay healthy.
    context.FindDiskById(ids[3])->type = kLdmDiskMissing;
    for (auto& [name, handle] : made)
        handle->Refresh();
    EXPECT_EQ(made.at("Volume3")->state, kLdmVolumeFailedRedundancy);
    EXPECT_EQ(made.at("Volume4")->state, kLdmVolumeFailed);
    EXPECT_EQ(made.at("Volume1")->state, kLdmVolumeHealthy);
}

// Timestamps of the members decide the primary; older ones are stalled, and an inconsistent
// database (a store that did not finish) is trusted only when it is newer than every other.
TEST_F(LdmInitTest, PrimaryAndStaleMembersByTimestamp) {
    constexpr uint64_t kOld = 0x01D9000000000000ull, kNew = kOld + 10;
    constexpr size_t kAnyConsistent = SIZE_MAX;
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, uint16_t>> vmdbs;  // per disk: timestamp, state
        size_t primary;
        std::vector<uint32_t> types;
    };
    const Case cases[] = {
        {"one newer",
         {{kOld, 1}, {kOld, 1}, {kNew, 1}, {kOld, 1}},
         2,
         {kLdmDiskStalled, kLdmDiskStalled, kLdmDiskDynamic, kLdmDiskStalled}},
        {"half-written at the same time",
         {{kOld, 2}, {kOld, 1}, {kOld, 1}, {kOld, 1}},
         kAnyConsistent,
         {kLdmDiskDynamic, kLdmDiskDynamic, kLdmDiskDynamic, kLdmDiskDynamic}},
        {"half-written and older",
         {{kOld, 1}, {kNew, 2}, {kNew, 1}, {kNew, 1}},
         2,
         {kLdmDiskStalled, kLdmDiskDynamic, kLdmDiskDynamic, kLdmDiskDynamic}},
        {"half-written and newest",
         {{kOld, 1}, {kNew, 2}, {kOld, 1}, {kOld, 1}},
         1,
         {kLdmDiskStalled, kLdmDiskDynamic, kLdmDiskStalled, kLdmDiskStalled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < 4; ++i)
            SetVmdb(i, c.vmdbs[i].first, c.vmdbs[i].second);
        Scan();
        ASSERT_EQ(context.groups.size(), 1u);
        const LdmDiskGroup& group = *context.groups.front();
        ASSERT_NE(group.primary, nullptr);
        if (c.primary == kAnyConsistent)
            EXPECT_NE(group.primary, Member(0));
        else
            EXPECT_EQ(group.primary, Member(c.primary));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(Member(i)->type, c.types[i]) << i;
        EXPECT_EQ(context.volumes.size(), set.volumes.size());
    }
}

// A member left out is a missing disk of its record; the mirror and the RAID-5 volume lose
// redundancy, the volumes on it alone fail.
TEST_F(LdmInitTest, AMemberLeftOutIsMissing) {
    Scan({0, 1, 2});
    ASSERT_EQ(context.groups.size(), 1u);
    const LdmDiskGroup& group = *context.groups.front();
    std::vector<const LdmDisk*> missing;
    for (const auto& d : context.disks) {
        if (d->type == kLdmDiskMissing)
            missing.push_back(d.get());
    }
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]->objectId, set.disks[3].recordId);
    EXPECT_EQ(missing[0]->diskGuid, set.disks[3].diskGuid);
    EXPECT_EQ(missing[0]->group, &group);
    EXPECT_EQ(missing[0]->disk, nullptr);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(missing[0]->GetDiskId(), ids[i]);
    EXPECT_EQ(Volume("Volume3")->state, kLdmVolumeFailedRedundancy);
    EXPECT_EQ(Volume("Volume4")->state, kLdmVolumeFailed);
    EXPECT_EQ(Volume("Volume1")->state, kLdmVolumeHealthy);
}

// A group of one disk: it is its own primary and stays dynamic.
TEST_F(LdmInitTest, ASingleMemberIsItsOwnPrimary) {
    Scan({2});
    ASSERT_EQ(context.groups.size(), 1u);
    EXPECT_EQ(context.groups.front()->primary, Member(2));
    EXPECT_EQ(Member(2)->type, kLdmDiskDynamic);
}

// Slots that the database cannot hold are left out: a record whose fragment is gone is dropped
// whole (its later fragments are no records of their own), as is one whose count is more than
// the slots; slots past the config area are not read although the VMDB names them; a slot with
// fragment count 0 does not move the highest used slot.
TEST_F(LdmInitTest, RecordsTheSlotsCannotHoldAreDropped) {
    const LdmRecord& hinted = Built("Volume4");
    ASSERT_EQ(hinted.fragments, 3u);
    const uint32_t first = FirstSlotOf("Volume4");
    // The builder writes fragments in consecutive slots.
    for (size_t d = 0; d < 4; ++d)
        Testing::PatchFile(paths[d], SlotOffset(d, first + 1), std::vector<uint8_t>(kVblkSize));
    Scan();
    const LdmDiskGroup& group = *context.groups.front();
    EXPECT_EQ(group.records.size(), set.records.size() - 1);
    EXPECT_EQ(group.FindByName("Volume4"), nullptr);
    EXPECT_EQ(Volume("Volume4"), nullptr);

    // A fragment count no database can hold, on the first slot of Volume1.
    const uint32_t v1 = FirstSlotOf("Volume1");
    for (size_t d = 0; d < 4; ++d) {
        Testing::PatchFile(paths[d], SlotOffset(d, v1) + 0x0E, {0xFF, 0xFF});
        // The highest slot far past the config area.
        Testing::PatchFile(paths[d], VmdbOffset(d) + 4, {0x7F, 0xFF, 0xFF, 0xFF});
    }
    Scan();
    // The VMDB's highest slot past the config area fails validation: no primary.
    EXPECT_EQ(context.groups.front()->primary, nullptr);
    EXPECT_TRUE(context.volumes.empty());
    uint32_t highest = 0;
    for (uint32_t s : set.firstSlots)
        highest = std::max(highest, s);
    for (size_t d = 0; d < 4; ++d)
        Testing::PatchFile(paths[d], VmdbOffset(d) + 4, {0, 0, 0x10, 0});
    Scan();
    const LdmDiskGroup& again = *context.groups.front();
    ASSERT_NE(again.primary, nullptr);
    EXPECT_EQ(again.FindByName("Volume1"), nullptr);
    EXPECT_EQ(again.records.size(), set.records.size() - 2);
    // The last record written holds the highest used slot; empty slots after it do not count.
    EXPECT_GE(again.highestSlot, highest);
    EXPECT_LT(again.highestSlot, highest + 3);
}

// With a context given, the scan's steps are not logged; the volume list at its end is, and the
// log stays on afterwards.
TEST_F(LdmInitTest, LogsOnlyTheVolumeListWithAContext) {
    Fdisk::Testing::TraceLog log(kLdmLogLevel);
    Scan();
    std::vector<std::string> texts;
    for (const auto& line : log.lines) {
        if (line.category == kLdmLogCategory)
            texts.emplace_back(line.text.begin(), line.text.end());
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "------ Volumes Objects ------");
    EXPECT_EQ(texts.back(), "LDM initialization complete");
    EXPECT_EQ(texts.size(), set.volumes.size() + 2);
    EXPECT_TRUE(IsLogOn());

    // Without a context everything is logged, over a context of the scan's own.
    log.lines.clear();
    DiskMap disks{{ids[0], &Disk(ids[0])}};
    ASSERT_TRUE(LdmInit(disks, {}, nullptr).IsEmpty());
    std::set<std::string> seen;
    for (const auto& line : log.lines) {
        if (line.category == kLdmLogCategory)
            seen.emplace(line.text.begin(), line.text.end());
    }
    EXPECT_TRUE(seen.count("******* PANIC:  NO LDM COMPUTER DEFINED ***********"));
    EXPECT_TRUE(seen.count("Building List of Disk Groups"));
    EXPECT_TRUE(seen.count("LDM initialization complete"));
}

// The volume device of a scanned volume, as the driver makes it.
std::unique_ptr<DM::LdmSimpleDisk> VolumeDevice(const LdmVolume& v, uint32_t computerId,
                                                uint32_t stageId,
                                                const LdmLocation::ExtentMap& extents) {
    return std::make_unique<DM::LdmSimpleDisk>(extents, v.layout, v.size,
                                               LdmDiskGroup::StripeSize(*v.record), computerId,
                                               stageId, std::map<uint32_t, Fdisk::Disk*>{});
}

// A file system made by mkfs.ext2 goes through the device of each multi-piece volume and reads
// back whole. The member images, read without our code, hold it as the layout places it: the
// spanned volume's pieces in offset order and the striped volume's chunks column by column make
// a file system that e2fsck passes, as does each plex of the mirror; the RAID-5 volume reads back
// whole with a member missing.
TEST_F(LdmInitTest, Ext2ThroughEachVolumeDevice) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("e2fsck");
    Scan();
    const LdmDiskGroup& group = *context.groups.front();
    std::map<uint32_t, size_t> diskIndex;
    for (size_t i = 0; i < ids.size(); ++i)
        diskIndex[ids[i]] = i;
    const auto e2fsck = [](const std::string& path) {
        std::string out;
        return std::make_pair(TestSupport::Shell("e2fsck -fn '" + path + "' 2>&1", &out), out);
    };
    const auto piece = [&](const LdmLocation::Extent& e, uint64_t from, uint64_t sectors) {
        return Fdisk::Testing::ReadFile(paths[diskIndex.at(e.GetDiskId())],
                                        (e.GetStart() + from) * kSectorSize, sectors * kSectorSize);
    };
    for (const char* name : {"Volume2", "Stripe1", "Volume3", "Raid1"}) {
        SCOPED_TRACE(name);
        const LdmVolume* v = Volume(name);
        ASSERT_NE(v, nullptr);
        const LdmLocation::ExtentMap extents = VolumeExtents(group, *v->record);
        ASSERT_FALSE(extents.empty());
        auto device = VolumeDevice(*v, computerId, stageId, extents);
        ASSERT_TRUE(device->IsMapped());
        const std::string fs = dir.MakeImage(std::string(name) + ".fs", v->size * kSectorSize);
        (void)TestSupport::ShellChecked("mkfs.ext2 -q -F '" + fs + "' 2>&1");
        std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(fs);
        ASSERT_EQ(bytes.size(), v->size * kSectorSize);
        ASSERT_TRUE(device->IoOp(SimpleDisk::kWrite, 0, bytes.data(), v->size).IsEmpty());
        std::vector<uint8_t> back(bytes.size());
        ASSERT_TRUE(device->IoOp(SimpleDisk::kRead, 0, back.data(), v->size).IsEmpty());
        EXPECT_TRUE(back == bytes);

        std::vector<std::vector<uint8_t>> copies;  // as the member images hold the volume
        if (v->layout == LdmVolType::kSpanned || v->layout == LdmVolType::kMirrored) {
            std::map<uint32_t, std::map<uint64_t, const LdmLocation::Extent*>> plexes;
            for (const auto& [key, e] : extents)
                plexes[e.GetPlexNumber()][e.GetVolumeOffset()] = &e;
            for (const auto& [number, pieces] : plexes) {
                std::vector<uint8_t> copy;
                for (const auto& [offset, e] : pieces) {
                    const std::vector<uint8_t> run = piece(*e, 0, e->GetLength());
                    copy.insert(copy.end(), run.begin(), run.end());
                }
                copies.push_back(copy);
            }
        } else if (v->layout == LdmVolType::kStriped) {
            const uint64_t chunk = LdmDiskGroup::StripeSize(*v->record);
            std::map<uint32_t, const LdmLocation::Extent*> columns;
            for (const auto& [key, e] : extents)
                columns[e.GetColumn()] = &e;
            std::vector<uint8_t> copy;
            for (uint64_t at = 0; at < v->size; at += chunk) {
                const uint64_t stripe = at / chunk;
                const LdmLocation::Extent& e = *columns.at(stripe % columns.size());
                const std::vector<uint8_t> run = piece(e, stripe / columns.size() * chunk, chunk);
                copy.insert(copy.end(), run.begin(), run.end());
            }
            copies.push_back(copy);
        } else {
            // RAID-5: the device over the same pieces with the first member missing reads back
            // the whole file system from the others' data and parity.
            LdmLocation::ExtentMap degraded;
            for (const auto& [key, e] : extents)
                degraded.emplace(
                    key, LdmLocation::Extent(
                             e.GetDiskId(), e.GetStart(), e.GetLength(), e.GetVolumeOffset(),
                             e.GetPlexNumber(), e.GetColumn(), e.GetPlexFlag(),
                             key == 0 ? LdmLocation::Extent::kMemberMissing : e.GetMemberState()));
            auto missing = VolumeDevice(*v, computerId, stageId, degraded);
            std::vector<uint8_t> read(bytes.size());
            ASSERT_TRUE(missing->IoOp(SimpleDisk::kRead, 0, read.data(), v->size).IsEmpty());
            EXPECT_TRUE(read == bytes);
        }
        for (size_t i = 0; i < copies.size(); ++i) {
            const std::string path = dir.File(std::string(name) + "-" + std::to_string(i));
            TestSupport::WriteFile(path, std::string(copies[i].begin(), copies[i].end()));
            const auto [rc, out] = e2fsck(path);
            EXPECT_EQ(rc, 0) << out;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm
