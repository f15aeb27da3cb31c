// Dynamic disks laid out by the test builder, checked first against ldmtool (which must list the
// volumes, partitions and disks that were meant) and then read by our database layer over the
// MBR and GPT drivers: classification, PRIVHEAD, regions, TOC, areas, VMDB and free spaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fdisk/ver2/gpt/testing/gpt_model.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_read.h"
#include "fdisk/ver2/ldm/testing/every_layout.h"
#include "fdisk/ver2/ldm/testing/ldm_builder.h"
#include "fdisk/ver2/ldm/testing/ldmtool.h"
#include "fdisk/ver2/ldm/testing/slot_reader.h"
#include "fdisk/ver2/lookups.h"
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
using Testing::PlexSpec;
using Testing::SubdiskSpec;
using Testing::VolumeSpec;

constexpr uint64_t kDiskSectors = Testing::kEveryLayoutSectors;

// The tools are required here so that both the large fixture and the seed writer below depend on
// them.
class LdmImages : public Gpt::Testing::GptModelTest {
public:
    void SetUp() override {
        GptModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("ldmtool");
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("sgdisk");
    }
};

// Gives the type name ldmtool is expected to print. The order of the tests matters: a mirror is
// recognised by its plex count before the first plex's layout is looked at. One plex with two
// subdisks that is not striped gives spanned.
const char* LayoutName(const VolumeSpec& v) {
    if (v.raid5)
        return "RAID5";
    if (v.plexes.size() > 1)
        return "mirrored";
    if (v.plexes[0].layout == 1)
        return "striped";
    return v.plexes[0].subdisks.size() > 1 ? "spanned" : "simple";
}

// Builds the four-disk group anew for each test. ids, paths and set.disks share one order, so the
// same index names the same disk in all three.
class LdmFixture : public LdmImages {
public:
    void SetUp() override {
        LdmImages::SetUp();
        // A skip in the base SetUp merely returns from that function, so it has to be checked
        // before the images are built.
        if (IsSkipped())
            return;
        for (const char* name : {"a.img", "b.img", "c.img", "d.img"}) {
            ids.push_back(AddImageDisk(name, kDiskSectors));
            paths.push_back(images.at(ids.back()));
        }
        Testing::MakeEveryLayout(set, paths);
        const auto hinted = std::find_if(set.records.begin(), set.records.end(),
                                         [](const LdmRecord& r) { return r.name == "Volume4"; });
        // Makes sure the fixture holds a record spread over at least three VBLK slots; otherwise
        // the tests could pass without ever joining that many fragments.
        ASSERT_GT(hinted->fragments, 2u);
        // Comes after the builder has filled the images, and the context then receives the head
        // layer.
        Refresh();
        context.headLayer = Manager().GetHeadLayer();
    }
    // Wraps an image in an LdmDisk owned by the context. Nothing is validated yet: the tests call
    // Classify and then ValidateDatabase themselves.
    LdmDisk& Read(size_t index) {
        auto disk = std::make_unique<LdmDisk>(context, &Disk(ids[index]));
        return context.AddDisk(std::move(disk));
    }

    DynamicDiskSet set;
    std::vector<uint32_t> ids;
    std::vector<std::string> paths;
    LdmContext context;
};

// What the builder meant is what ldmtool lists.
TEST_F(LdmFixture, LdmtoolListsTheVolumesPartitionsAndDisksMeant) {
    const std::string guid = set.groupGuid;
    EXPECT_NE(Ldmtool(paths, "scan").find(guid), std::string::npos);
    const std::string group = Ldmtool(paths, "show diskgroup " + guid);
    EXPECT_EQ(JsonValue(group, "name"), set.groupName);
    EXPECT_EQ(JsonList(group, "volumes").size(), set.volumes.size());
    EXPECT_EQ(JsonList(group, "disks"),
              (std::vector<std::string>{"Disk1", "Disk2", "Disk3", "Disk4"}));
    for (const VolumeSpec& v : set.volumes) {
        SCOPED_TRACE(v.name);
        // The tool is given all the images on each call, because a volume of the group may span
        // several disks.
        const std::string out = Ldmtool(paths, "show volume " + guid + " " + v.name);
        EXPECT_EQ(JsonValue(out, "type"), LayoutName(v));
        EXPECT_EQ(JsonValue(out, "size"), std::to_string(v.size));
        EXPECT_EQ(JsonValue(out, "chunk-size"), std::to_string(v.plexes[0].stripeSize));
        // ldmtool lists the partitions of the whole volume, so the subdisks of all plexes are
        // added up: a mirror of two plexes with one subdisk each gives 2.
        size_t expected = 0;
        for (const PlexSpec& p : v.plexes)
            expected += p.subdisks.size();
        EXPECT_EQ(JsonList(out, "partitions").size(), expected);
    }
    for (const LdmRecord& r : set.records) {
        if (r.type != kLdmPartitionRecord)
            continue;
        SCOPED_TRACE(r.name);
        const std::string out = Ldmtool(paths, "show partition " + guid + " " + r.name);
        EXPECT_EQ(JsonValue(out, "start"), std::to_string(r.subdisk.start));
        EXPECT_EQ(JsonValue(out, "size"), std::to_string(r.subdisk.size));
        // A partition is named after its disk: Disk2-01 lies on Disk2.
        EXPECT_EQ(JsonValue(out, "disk"), r.name.substr(0, r.name.find('-')));
    }
    for (const Testing::BuiltDisk& d : set.disks) {
        SCOPED_TRACE(d.recordName);
        const std::string out = Ldmtool(paths, "show disk " + guid + " " + d.recordName);
        EXPECT_EQ(JsonValue(out, "guid"), d.diskGuid);
        EXPECT_EQ(JsonValue(out, "data-start"), std::to_string(d.publicStart));
        EXPECT_EQ(JsonValue(out, "data-size"), std::to_string(d.publicSize));
        EXPECT_EQ(JsonValue(out, "metadata-start"), std::to_string(d.privateStart));
        EXPECT_EQ(JsonValue(out, "metadata-size"), std::to_string(d.privateSize));
    }
}

// Compares what our layer reads with two sources: ldmtool's output for the GUID and the regions,
// and the builder's own data for the names and fixed positions.
TEST_F(LdmFixture, EachDiskReadsAsLdmtoolShowsIt) {
    for (size_t i = 0; i < ids.size(); ++i) {
        const Testing::BuiltDisk& built = set.disks[i];
        SCOPED_TRACE(built.recordName);
        LdmDisk& disk = Read(i);
        ASSERT_TRUE(disk.Classify().IsEmpty());
        EXPECT_EQ(disk.type, kLdmDiskDynamic);
        EXPECT_EQ(disk.gpt, built.gpt);
        const std::string out =
            Ldmtool(paths, "show disk " + set.groupGuid + " " + built.recordName);
        EXPECT_EQ(disk.diskGuid, JsonValue(out, "guid"));
        EXPECT_EQ(std::to_string(disk.publicStart), JsonValue(out, "data-start"));
        EXPECT_EQ(std::to_string(disk.publicSize), JsonValue(out, "data-size"));
        EXPECT_EQ(std::to_string(disk.privateStart), JsonValue(out, "metadata-start"));
        EXPECT_EQ(std::to_string(disk.privateSize), JsonValue(out, "metadata-size"));
        EXPECT_EQ(disk.groupName, set.groupName);
        EXPECT_EQ(disk.groupGuid, set.groupGuid);
        EXPECT_EQ(disk.hostGuid, set.hostGuid);
        const uint64_t c = built.privateStart;
        // The order is last copy, second copy, first copy. The first lies at sector 6 of an MBR
        // disk, while on GPT it is the private region's last sector. The second is at 1856 on
        // both, which for GPT is 2048 less 192.
        EXPECT_EQ(disk.privHeadLocations,
                  (std::array<uint64_t, 3>{c + 2047, c + 1856, built.gpt ? c + 2047 : 6}));
        ASSERT_TRUE(disk.ValidateDatabase().IsEmpty());
        EXPECT_EQ(disk.dbState, kLdmDbValid);
        // The config area is followed directly by the log: 17 + 1481 = 1498.
        EXPECT_EQ(std::make_pair(disk.configStart, disk.configSize),
                  std::make_pair(c + 17, uint64_t{1481}));
        EXPECT_EQ(std::make_pair(disk.logStart, disk.logSize),
                  std::make_pair(c + 1498, uint64_t{224}));
    }
}

// The records read from the slots pack back to their own bytes, and the free spaces are the
// public region less ldmtool's partitions.
TEST_F(LdmFixture, RecordsPackBackAndFreeSpacesAreThePublicRegionLessThePartitions) {
    LdmDisk& first = Read(0);
    ASSERT_TRUE(first.Classify().IsEmpty());
    ASSERT_TRUE(first.ValidateDatabase().IsEmpty());
    Testing::SlotRecords slots = Testing::ReadSlots(first);
    ASSERT_EQ(slots.records.size(), set.records.size());
    for (size_t i = 0; i < slots.records.size(); ++i) {
        ASSERT_TRUE(slots.unpacked[i]);
        // Packs a copy, so the buffer read from the disk stays as it was for the comparison.
        LdmRecord again = *slots.records[i];
        again.Pack();
        EXPECT_EQ(again.buffer, slots.records[i]->buffer) << again.name;
    }
    // The first disk creates the group and supplies its records. The other disks have to be
    // matched to that same group through the context, not start one of their own.
    LdmDiskGroup& group = DetectDiskGroup(context, first);
    Testing::AddToGroup(slots, group);
    group.AddMember(first);
    for (size_t i = 1; i < ids.size(); ++i) {
        LdmDisk& d = Read(i);
        ASSERT_TRUE(d.Classify().IsEmpty());
        ASSERT_TRUE(d.ValidateDatabase().IsEmpty());
        ASSERT_EQ(context.FindGroupForDisk(d), &group);
        group.AddMember(d);
    }
    for (LdmDisk* d : group.members) {
        const LdmRecord* record = group.FindDiskRecordByGuid(d->diskGuid);
        ASSERT_NE(record, nullptr);
        // Subdisks name their disk by the id of its record, so the disk needs that id before its
        // free spaces are computed.
        d->objectId = record->id;
        d->ComputePartitionalArea();
        EXPECT_EQ(d->partitional, (LdmRegionList{{d->publicStart, d->publicSize}}));
        d->GetLdmFreeSpaces();
        // The public region less ldmtool's partitions on this disk.
        std::vector<std::pair<uint64_t, uint64_t>> used;
        for (const LdmRecord& r : set.records) {
            // Matches names that begin with the disk's name and a dash; without the dash, Disk1
            // would also take the partitions of a Disk10.
            if (r.type == kLdmPartitionRecord && r.name.rfind(record->name + "-", 0) == 0) {
                const std::string out =
                    Ldmtool(paths, "show partition " + set.groupGuid + " " + r.name);
                // ldmtool gives starts relative to the public region, while our regions hold
                // absolute sectors.
                used.emplace_back(d->publicStart + std::stoull(JsonValue(out, "start")),
                                  std::stoull(JsonValue(out, "size")));
            }
        }
        std::sort(used.begin(), used.end());
        std::vector<std::pair<uint64_t, uint64_t>> expected;
        // Walks the sorted partitions and collects the gaps. For a region at 100 of size 200 with
        // partitions of 50 at 100 and 200, the gaps are 50 at 150 and 50 at 250.
        uint64_t cursor = d->publicStart;
        for (const auto& [s, n] : used) {
            if (s > cursor)
                expected.emplace_back(cursor, s - cursor);
            // The maximum keeps the cursor from moving back if one partition ends inside another.
            cursor = std::max(cursor, s + n);
        }
        if (cursor < d->publicStart + d->publicSize)
            expected.emplace_back(cursor, d->publicStart + d->publicSize - cursor);
        std::vector<std::pair<uint64_t, uint64_t>> ours;
        for (const LdmRegion& r : d->freeSpaces)
            ours.emplace_back(r.start, r.length);
        // Sorted because the test checks which regions are free, not the order they are listed in.
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(ours, expected) << d->diskGuid;
        uint64_t total = 0;
        for (const auto& [s, n] : expected)
            total += n;
        EXPECT_EQ(d->GetTotalFreeSpace(), total);
    }
}

// When CORVALEN_LDM_GUEST_DIR names a directory (for tests/fixtures/ldm/check-guest.sh): the MBR
// disks of the fixture as ldmN.img, and as ldmN.txt the partitions the guest kernel's LDM reader
// must list on each: every subdisk of the disk, at its public region's start plus its start.
TEST_F(LdmFixture, KeepsTheMbrDisksForTheGuestWhenAsked) {
    const char* out = std::getenv("CORVALEN_LDM_GUEST_DIR");
    if (out == nullptr)
        GTEST_SKIP() << "CORVALEN_LDM_GUEST_DIR is not set";
    for (size_t i = 0; i < set.disks.size(); ++i) {
        const Testing::BuiltDisk& d = set.disks[i];
        if (d.gpt)
            continue;
        // The number is the disk's position in the set, so skipped GPT disks leave gaps in the
        // file names.
        const std::string name = std::string(out) + "/ldm" + std::to_string(i + 1);
        (void)TestSupport::ShellChecked("cp --sparse=always '" + d.path + "' '" + name + ".img'");
        std::string lines = "# " + d.recordName + " of the every-layout group\n";
        for (const LdmRecord& r : set.records) {
            // Chosen by the disk record's id, and written with absolute starts: a public start of
            // 63 and a subdisk start of 1024 give 1087.
            if (r.type == kLdmPartitionRecord && r.subdisk.diskId == d.recordId)
                lines += std::to_string(d.publicStart + r.subdisk.start) + " " +
                         std::to_string(r.subdisk.size) + "\n";
        }
        TestSupport::WriteFile(name + ".txt", lines);
    }
}

// Fuzz seeds for the target "ldm" from small disks of the builder, when CORVALEN_LDM_SEED_DIR
// names a directory: the disk's size, then each sector that holds something (empty VBLK slots
// left out), sectors of the private region addressed from the disk's end.
TEST_F(LdmImages, WritesFuzzSeedsWhenAsked) {
    const char* out = std::getenv("CORVALEN_LDM_SEED_DIR");
    if (out == nullptr)
        GTEST_SKIP() << "CORVALEN_LDM_SEED_DIR is not set";
    // 8192 sectors are 4 MiB, which leaves room for the 2048-sector private region and a few small
    // volumes.
    constexpr uint64_t kSmall = 8192;
    DynamicDiskSet set;
    const std::vector<std::string> paths = {dir.MakeImage("m.img", kSmall * 512),
                                            dir.MakeImage("g.img", kSmall * 512)};
    set.AddMbrDisk(paths[0], kSmall);
    set.AddGptDisk(paths[1], kSmall);
    // Two subdisks of 1024, one on each disk, follow each other in the volume and add up to 2048.
    set.AddVolume({"Volume1", false, 2048, {{2, 0, 0, {{0, 0, 1024}, {1, 0, 1024, 1024}}}}, ""});
    set.AddVolume({"Stripe1",
                   false,
                   2048,
                   {{1, 128, 2, {{0, 1024, 1024, 0, 0}, {1, 1024, 1024, 0, 1}}}},
                   ""});
    // On the first disk the subdisks lie back to back, so this one starts at 2048, after 0 to 1023
    // and 1024 to 2047. Its text of 200 characters exceeds the 112 data bytes of a VBLK slot, so
    // the seed also gets a record in several fragments.
    set.AddVolume({"Volume2", false, 512, {{2, 0, 0, {{0, 2048, 512}}}}, std::string(200, 'h')});
    // Has to come after the last volume is added and before the images are turned into seeds.
    set.Write();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string seed = Testing::FuzzSeed(paths[i], kSmall, set.disks[i].privateStart);
        TestSupport::WriteFile(std::string(out) + (i == 0 ? "/mbr-disk" : "/gpt-disk"), seed);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm
