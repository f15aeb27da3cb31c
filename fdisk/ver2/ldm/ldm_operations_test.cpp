// Volume layouts, states and operations over a group in memory: dynamic disks without devices,
// each with a public region and free regions of the test's choosing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_print.h"

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

using namespace Codes;

class LdmOps : public ::testing::Test {
public:
    // n disks with a public region of 100000 sectors from 63, all free.
    void Disks(size_t n, uint64_t size = 100000) {
        group = &context.AddGroup(std::make_unique<LdmDiskGroup>(context, "Dg0"));
        for (size_t i = 0; i < n; ++i) {
            LdmDisk& d = context.AddDisk(std::make_unique<LdmDisk>(context, nullptr));
            auto r = std::make_unique<LdmRecord>();
            r->id = r->objectId = group->NextObjectId();
            r->type = r->recordType = kLdmDiskRecord;
            r->version = 3;
            r->name = group->NameDiskRecord();
            r->disk.guidText = "disk-" + std::to_string(i);
            d.objectId = group->AddRecord(std::move(r)).id;
            d.diskGuid = "disk-" + std::to_string(i);
            d.type = kLdmDiskDynamic;
            d.publicStart = 63;
            d.publicSize = size;
            d.partitional = {{63, size}};
            group->AddMember(d);
            d.GetLdmFreeSpaces();
            disks.push_back(&d);
        }
    }
    std::vector<LdmAllocation> On(const std::vector<std::pair<size_t, uint64_t>>& entries) {
        std::vector<LdmAllocation> list;
        for (const auto& [i, n] : entries)
            list.push_back({disks[i]->objectId, n, 0});
        return list;
    }
    Error Make(LdmVolType layout, uint64_t size, uint32_t stripe,
               const std::vector<std::pair<size_t, uint64_t>>& entries,
               LdmRecord** made = nullptr) {
        LdmVolume* handle = nullptr;
        const Error error =
            CreateVolume(*group, layout, size, 0, stripe, On(entries), 7, &handle, 0);
        if (made != nullptr)
            *made = handle != nullptr ? handle->record : nullptr;
        return error;
    }
    LdmRecord& Made(LdmVolType layout, uint64_t size, uint32_t stripe,
                    const std::vector<std::pair<size_t, uint64_t>>& entries) {
        LdmRecord* made = nullptr;
        const Error error = Make(layout, size, stripe, entries, &made);
        EXPECT_TRUE(error.IsEmpty()) << error.GetCode();
        return *made;
    }
    // Every record packed, in list order: what a store would write.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> Packed() const {
        std::vector<std::pair<uint64_t, std::vector<uint8_t>>> packed;
        for (const auto& r : group->records) {
            LdmRecord copy = *r;
            copy.Pack();
            packed.emplace_back(r->id, copy.buffer);
        }
        return packed;
    }
    static std::vector<std::pair<uint64_t, uint64_t>> Extents(const LdmRecord& volume) {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const LdmRecord* p : PlexesOf(volume)) {
            for (const LdmRecord* s : SubdisksOf(*p))
                out.emplace_back(s->subdisk.volumeOffset, s->subdisk.size);
        }
        return out;
    }

    LdmContext context;
    LdmDiskGroup* group = nullptr;
    std::vector<LdmDisk*> disks;
};

TEST_F(LdmOps, CreateVolumeRefusesWhatCannotBeMadeAndChangesNothing) {
    struct Case {
        const char* name;
        LdmVolType layout;
        uint64_t size;
        uint32_t stripe;
        std::vector<std::pair<size_t, uint64_t>> entries;
        uint32_t code;
        const char16_t* text;
    };
    const LdmVolType unknown = static_cast<LdmVolType>(9);
    const std::vector<Case> cases = {
        {"simple on two",
         LdmVolType::kSimple,
         100,
         0,
         {{0, 100}, {1, 100}},
         kWrongParameter,
         u"Too many disks for SIMPLE volume creation (strongly required 1 disk)"},
        {"spanned on one",
         LdmVolType::kSpanned,
         100,
         0,
         {{0, 100}},
         kWrongParameter,
         u"Spanned volume require at least 2 disks"},
        {"striped on one",
         LdmVolType::kStriped,
         100,
         128,
         {{0, 0}},
         kWrongParameter,
         u"Stripe volume require at least 2 disks"},
        {"mirror on one",
         LdmVolType::kMirrored,
         100,
         0,
         {{0, 0}},
         kWrongParameter,
         u"Mirrored volume require at least 2 disks"},
        {"RAID-5 on two",
         LdmVolType::kRaid5,
         100,
         128,
         {{0, 0}, {1, 0}},
         kWrongParameter,
         u"RAID-5 volume require at least 3 disks"},
        {"RAID 0+1 on three",
         LdmVolType::kRaid01,
         100,
         128,
         {{0, 0}, {1, 0}, {2, 0}},
         kWrongParameter,
         u"RAID0+1 volume require at least 4 disks"},
        {"RAID 0+1 on five",
         LdmVolType::kRaid01,
         100,
         128,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
         kWrongParameter,
         u"RAID0+1 volume require even number of disks"},
        {"layout 9",
         unknown,
         100,
         0,
         {{0, 100}},
         kWrongParameter,
         u"Unknown volume type parameter"},
        {"a missing disk",
         LdmVolType::kSimple,
         100,
         0,
         {{5, 100}},
         kMissingDisk,
         u"Can't allocate disk space on Missing disk"},
        {"a basic disk",
         LdmVolType::kSimple,
         100,
         0,
         {{6, 100}},
         kNonDynamicDisk,
         u"Can't allocate disk space on non-dynamic disk"},
        {"a corrupted database",
         LdmVolType::kSimple,
         100,
         0,
         {{7, 100}},
         kDatabaseCorrupt,
         u"Can't allocate disk space on disk with corrupted LDM database"},
        {"an incompatible group",
         LdmVolType::kSimple,
         100,
         0,
         {{8, 100}},
         kVersionMismatch,
         u"Can't allocate disk space on disk with Windows LDM uncompatible disk group"},
        {"simple restricted over two regions",
         LdmVolType::kSimpleRestricted,
         60000,
         0,
         {{1, 60000}},
         kNoSpace,
         u"Not enough contignous free disk space for create simple restricted volume"},
        {"simple beyond the free space",
         LdmVolType::kSimple,
         100001,
         0,
         {{0, 100001}},
         kNoSpace,
         u"Not enough free disk space for create volume"},
        {"spanned entries short of the size",
         LdmVolType::kSpanned,
         300,
         0,
         {{0, 100}, {2, 100}},
         kNoSpace,
         u"Total free space on selected disks is less that required for volume creation"},
        {"mirror on a stalled disk",
         LdmVolType::kMirrored,
         100,
         0,
         {{0, 0}, {4, 0}},
         kStalledDisk,
         u"Can't create mirrored volume on stalled disk"},
        {"RAID-5 columns too large",
         LdmVolType::kRaid5,
         250000,
         128,
         {{0, 0}, {2, 0}, {3, 0}},
         kNoSpace,
         u"Not enough free disk space on one of selected disks"},
        {"stripe size 0",
         LdmVolType::kStriped,
         1000,
         0,
         {{0, 0}, {2, 0}},
         kWrongParameter,
         u"Stripe size must not be 0"},
        // Disk 0 twice: the space check passes per entry, the allocation of the second column
        // fails after the undo began.
        {"one disk for two columns",
         LdmVolType::kRaid01,
         120000,
         128,
         {{0, 0}, {0, 0}, {2, 0}, {3, 0}},
         kFreeSpaceNotFound,
         u"Free space not found"},
    };
    Disks(9);
    // Disk 1 holds two free regions of 50000; 4 is stalled, 5 missing, 6 basic, 7 corrupted,
    // 8 of an incompatible group.
    disks[1]->partitional = {{63, 50000}, {60063, 50000}};
    disks[1]->GetLdmFreeSpaces();
    disks[4]->type = kLdmDiskStalled;
    disks[5]->type = kLdmDiskMissing;
    disks[6]->type = kLdmDiskBasic;
    disks[7]->type = kLdmDiskCorrupted;
    disks[8]->type = kLdmDiskIncompatible;
    Made(LdmVolType::kSimple, 1000, 0, {{0, 1000}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Packed();
        const size_t handles = context.volumes.size();
        LdmRecord* made = nullptr;
        const Error error = Make(c.layout, c.size, c.stripe, c.entries, &made);
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_EQ(error.GetMessage(), c.text);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(Packed(), before);
        EXPECT_EQ(context.volumes.size(), handles);
    }
    // The free spaces are as they were too.
    EXPECT_EQ(disks[0]->GetTotalFreeSpace(), 99000u);
}

TEST_F(LdmOps, CreateVolumeSizesColumnsAndOffsets) {
    Disks(4);
    LdmRecord& raid = Made(LdmVolType::kRaid5, 1000, 128, {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(raid.name, "Raid1");
    EXPECT_EQ(GetLayout(raid), LdmVolType::kRaid5);
    EXPECT_EQ(raid.volume.flags, 0x13u);
    EXPECT_EQ(Extents(raid),
              (std::vector<std::pair<uint64_t, uint64_t>>{{0, 512}, {0, 512}, {0, 512}}));
    LdmRecord& stripe =
        Made(LdmVolType::kStriped, 4 * 128 * 10, 128, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_EQ(stripe.name, "Stripe1");
    EXPECT_EQ(Extents(stripe), (std::vector<std::pair<uint64_t, uint64_t>>{
                                   {0, 1280}, {0, 1280}, {0, 1280}, {0, 1280}}));
    LdmRecord& span = Made(LdmVolType::kSpanned, 300, 0, {{0, 100}, {1, 200}});
    EXPECT_EQ(span.name, "Volume1");
    EXPECT_EQ(Extents(span), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 100}, {100, 200}}));
    LdmRecord& parity = Made(LdmVolType::kStripeSetWithParity, 1000, 128, {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(parity.volume.flags, 0x900013u);
    EXPECT_EQ(GetLayout(parity), LdmVolType::kStripeSetWithParity);
    // Subdisks start where the disk's free region began, relative to the public region.
    EXPECT_EQ(SubdisksOf(*FirstPlex(raid))[0]->subdisk.start, 0u);
    EXPECT_EQ(SubdisksOf(*FirstPlex(stripe))[0]->subdisk.start, 512u);
    EXPECT_EQ(context.volumes.size(), 4u);
}

TEST_F(LdmOps, LayoutAndStateFollowTheRecords) {
    Disks(4);
    // Disk 0 in three pieces: a simple volume of 250 takes all three.
    disks[0]->partitional = {{63, 100}, {300, 100}, {600, 100}};
    disks[0]->GetLdmFreeSpaces();
    LdmRecord& simple = Made(LdmVolType::kSimple, 250, 0, {{0, 250}});
    EXPECT_EQ(GetLayout(simple), LdmVolType::kSimple);
    SubdisksOf(*FirstPlex(simple))[1]->subdisk.diskId = disks[1]->objectId;
    EXPECT_EQ(GetLayout(simple), LdmVolType::kSpanned);

    LdmRecord& mirror = Made(LdmVolType::kMirrored, 1000, 0, {{1, 0}, {2, 0}});
    EXPECT_EQ(GetVolumeState(*group, mirror), kLdmVolumeHealthy);
    disks[2]->type = kLdmDiskStalled;
    EXPECT_EQ(GetVolumeState(*group, mirror), kLdmVolumeFailedRedundancy);
    disks[1]->type = kLdmDiskStalled;
    EXPECT_EQ(GetVolumeState(*group, mirror), kLdmVolumeFailed);
    disks[1]->type = disks[2]->type = kLdmDiskDynamic;

    // Column 0 of a RAID-5 volume in two pieces on disk 3.
    disks[3]->partitional = {{63, 300}, {1000, 300}};
    disks[3]->GetLdmFreeSpaces();
    LdmRecord& raid = Made(LdmVolType::kRaid5, 1024, 128, {{3, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(SubdisksOf(*FirstPlex(raid)).size(), 4u);
    disks[3]->type = kLdmDiskMissing;
    EXPECT_EQ(GetVolumeState(*group, raid), kLdmVolumeFailedRedundancy);
    disks[1]->type = kLdmDiskMissing;
    EXPECT_EQ(GetVolumeState(*group, raid), kLdmVolumeFailed);
    disks[1]->type = disks[3]->type = kLdmDiskDynamic;
    SubdisksOf(*FirstPlex(raid))[0]->subdisk.diskId = 999;
    EXPECT_EQ(GetVolumeState(*group, raid), kLdmVolumeInvalid);
    raid.volume.flags |= kLdmVolumeParitySet;
    EXPECT_EQ(GetLayout(raid), LdmVolType::kStripeSetWithParity);

    uint32_t count = 0;
    ASSERT_TRUE(GetVolumeLayout(*group, mirror, nullptr, count).IsEmpty());
    EXPECT_EQ(count, 2u);
    LdmExtent one[1];
    count = 1;
    const Error tooFew = GetVolumeLayout(*group, mirror, one, count);
    EXPECT_EQ(tooFew.GetCode(), kNoSpace);
    EXPECT_EQ(tooFew.GetMessage(), u"Too few entries for keep Volume Layout");
    LdmExtent two[2];
    count = 2;
    ASSERT_TRUE(GetVolumeLayout(*group, mirror, two, count).IsEmpty());
    EXPECT_EQ(two[1].plex, 2u);
    EXPECT_EQ(two[1].start,
              disks[2]->publicStart + SubdisksOf(*PlexesOf(mirror)[1])[0]->subdisk.start);
    count = 4;
    LdmExtent four[4];
    EXPECT_EQ(GetVolumeLayout(*group, raid, four, count).GetCode(), kBadRecords);
}

TEST_F(LdmOps, GrowShrinkBreakAndDelete) {
    Disks(3);
    LdmRecord& restricted = Made(LdmVolType::kSimpleRestricted, 1000, 0, {{0, 1000}});
    // Free sectors right behind: it grows in place and stays simple restricted.
    ASSERT_TRUE(GrowVolume(*group, restricted, 1500, On({{0, 500}}), false, 0).IsEmpty());
    EXPECT_EQ(GetLayout(restricted), LdmVolType::kSimpleRestricted);
    EXPECT_EQ(Extents(restricted), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1500}}));
    EXPECT_EQ(restricted.volume.size, 1500u);
    // Nothing free behind it and no permission to change the layout: refused, unchanged.
    Made(LdmVolType::kSimple, 1000, 0, {{0, 1000}});
    const auto before = Packed();
    const Error refused = GrowVolume(*group, restricted, 2000, On({{0, 500}}), false, 0);
    EXPECT_EQ(refused.GetCode(), kNoSpace);
    EXPECT_EQ(refused.GetMessage(),
              u"Volume type will changed if perform the operation, no space for do it w/o change "
              u"volume type");
    EXPECT_EQ(Packed(), before);
    EXPECT_EQ(GrowVolume(*group, restricted, 1000, On({{0, 500}}), true, 0).GetCode(),
              kBadAllocation);
    // With permission it takes the space elsewhere on the disk.
    ASSERT_TRUE(GrowVolume(*group, restricted, 2000, On({{0, 500}}), true, 0).IsEmpty());
    EXPECT_EQ(GetLayout(restricted), LdmVolType::kSimple);

    LdmRecord& span = Made(LdmVolType::kSpanned, 3000, 0, {{1, 1000}, {2, 2000}});
    ASSERT_TRUE(ShrinkVolume(*group, span, 600, 0).IsEmpty());
    EXPECT_EQ(Extents(span), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 600}}));
    EXPECT_EQ(disks[2]->GetTotalFreeSpace(), 100000u);
    EXPECT_EQ(ShrinkVolume(*group, span, 600, 0).GetCode(), kBadAllocation);

    LdmRecord& mirror = Made(LdmVolType::kMirrored, 800, 0, {{1, 0}, {2, 0}});
    LdmVolume* broken = nullptr;
    ASSERT_TRUE(BreakMirror(*group, mirror, *PlexesOf(mirror)[1], &broken, 0).IsEmpty());
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->record->name, "Volume5");
    EXPECT_EQ(GetLayout(mirror), LdmVolType::kSimpleRestricted);
    EXPECT_EQ(GetLayout(*broken->record), LdmVolType::kSimpleRestricted);
    EXPECT_EQ(broken->record->volume.size, 800u);

    const uint64_t free1 = disks[1]->GetTotalFreeSpace();
    DeleteVolume(*group, span, 0);
    EXPECT_EQ(disks[1]->GetTotalFreeSpace(), free1 + 600);
    EXPECT_EQ(group->FindByName("Volume3"), nullptr);
}

// Each column of a striped, RAID-5 or RAID 0+1 volume grows on its own disk: a column whose disk
// has not the room, or a stalled disk under a RAID-5 or RAID 0+1 column, refuses the growth with
// the layout's own words and leaves the records as they were. A plain stripe grows on a stalled
// disk.
TEST_F(LdmOps, ColumnsThatCannotGrowRefuseTheGrowthAndChangeNothing) {
    struct Case {
        const char* name;
        LdmVolType layout;
        std::vector<std::pair<size_t, uint64_t>> entries;
        size_t stalled;  // the disk made stalled, or none
        uint64_t newSize;
        uint32_t code;
        std::u16string text;
        uint64_t tag;
    };
    constexpr size_t kNone = 99;
    constexpr uint64_t kOpTag = 0x4C444D4F50530001ull;
    const std::vector<Case> cases = {
        {"stripe without room",
         LdmVolType::kStriped,
         {{0, 0}, {1, 0}},
         kNone,
         400000,
         kNoSpace,
         u"Not enough free space on disk",
         kOpTag + 53},
        {"RAID-5 without room",
         LdmVolType::kRaid5,
         {{0, 0}, {1, 0}, {2, 0}},
         kNone,
         400000,
         kNoSpace,
         u"Not enough free space on disk",
         kOpTag + 53},
        {"RAID-5 on a stalled disk",
         LdmVolType::kRaid5,
         {{0, 0}, {1, 0}, {2, 0}},
         2,
         4096,
         kStalledDisk,
         u"can't grow RAID-5 volume on stalled disk",
         kOpTag + 52},
        {"RAID 0+1 without room",
         LdmVolType::kRaid01,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         kNone,
         400000,
         kNoSpace,
         u"No enough free space",
         kOpTag + 61},
        {"RAID 0+1 on a stalled disk",
         LdmVolType::kRaid01,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         3,
         4096,
         kStalledDisk,
         u"Can't grow RAID0+1 volume on stalled disk",
         kOpTag + 60},
        {"stripe on a stalled disk", LdmVolType::kStriped, {{0, 0}, {1, 0}}, 1, 4096, 0, u"", 0},
    };
    Disks(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LdmRecord& volume = Made(c.layout, 1024, 128, c.entries);
        if (c.stalled != kNone)
            disks[c.stalled]->type = kLdmDiskStalled;
        const auto before = Packed();
        const Error error = GrowVolume(*group, volume, c.newSize, On(c.entries), false, 0);
        EXPECT_EQ(error.GetCode(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(volume.volume.size, c.newSize);
        } else {
            EXPECT_EQ(error.GetMessage(), c.text);
            EXPECT_EQ(error.GetTag(), c.tag);
            EXPECT_EQ(Packed(), before);
        }
        // The next case starts again from empty, healthy disks.
        DeleteVolume(*group, volume, 0);
        if (c.stalled != kNone)
            disks[c.stalled]->type = kLdmDiskDynamic;
        EXPECT_EQ(disks[0]->GetTotalFreeSpace(), 100000u);
    }
}

TEST_F(LdmOps, BreakingVolume1NamesTheNewVolumeVolume2) {
    Disks(2);
    LdmRecord& mirror = Made(LdmVolType::kMirrored, 800, 0, {{0, 0}, {1, 0}});
    ASSERT_EQ(mirror.name, "Volume1");
    LdmVolume* broken = nullptr;
    ASSERT_TRUE(BreakMirror(*group, mirror, *PlexesOf(mirror)[0], &broken, 0).IsEmpty());
    EXPECT_EQ(broken->record->name, "Volume2");
    EXPECT_EQ(BreakMirror(*group, mirror, *FirstPlex(mirror), &broken, 0).GetCode(),
              kWrongParameter);
}

// Nothing copies data between plexes or rebuilds columns, so what is out of date stays marked.
TEST_F(LdmOps, WhatNoCopyBroughtUpToDateStaysMarkedStale) {
    Disks(4);
    LdmRecord& simple = Made(LdmVolType::kSimple, 1000, 0, {{0, 1000}});
    ASSERT_TRUE(AddMirror(*group, simple, On({{1, 1000}}), 0).IsEmpty());
    ASSERT_EQ(GetLayout(simple), LdmVolType::kMirrored);
    EXPECT_EQ(PlexesOf(simple)[1]->plex.flags & kLdmPlexStale, kLdmPlexStale);
    EXPECT_FALSE(IsVolumeHealthy(simple));
    ASSERT_TRUE(ReactivateVolume(*group, simple).IsEmpty());
    EXPECT_EQ(PlexesOf(simple)[1]->plex.flags & kLdmPlexStale, kLdmPlexStale);
    EXPECT_FALSE(IsVolumeHealthy(simple));

    LdmRecord& mirror = Made(LdmVolType::kMirrored, 1000, 0, {{2, 0}, {3, 0}});
    disks[3]->type = kLdmDiskStalled;
    ASSERT_TRUE(ReactivateDisk(*group, *disks[3]).IsEmpty());
    EXPECT_EQ(disks[3]->type, kLdmDiskDynamic);
    EXPECT_EQ(PlexesOf(mirror)[1]->plex.flags & kLdmPlexStale, kLdmPlexStale);
    ASSERT_TRUE(ReactivateVolume(*group, mirror).IsEmpty());
    EXPECT_EQ(PlexesOf(mirror)[1]->plex.flags & kLdmPlexStale, kLdmPlexStale);

    LdmRecord& raid = Made(LdmVolType::kRaid5, 1024, 128, {{0, 0}, {1, 0}, {2, 0}});
    ASSERT_TRUE(ReplaceRAID5Column(*group, raid, 1, disks[3]->objectId, 0).IsEmpty());
    for (const LdmRecord* s : SubdisksOf(*FirstPlex(raid))) {
        EXPECT_EQ(s->subdisk.flags & kLdmSubdiskStale,
                  s->subdisk.column == 1 ? kLdmSubdiskStale : 0u);
        if (s->subdisk.column == 1) {
            EXPECT_EQ(s->subdisk.diskId, disks[3]->objectId);
        }
    }
}

// Record values that would divide by zero are refused with code 6.
TEST_F(LdmOps, ColumnCountsAndStripeSizesOfZeroAreRefused) {
    Disks(3);
    LdmRecord& raid = Made(LdmVolType::kRaid5, 1024, 128, {{0, 0}, {1, 0}, {2, 0}});
    LdmRecord& stripe = Made(LdmVolType::kStriped, 1024, 128, {{0, 0}, {1, 0}});
    const auto list = On({{0, 0}, {1, 0}, {2, 0}});
    FirstPlex(raid)->plex.columns = 2;
    EXPECT_EQ(GrowVolume(*group, raid, 4096, list, false, 0).GetCode(), kBadRecords);
    EXPECT_EQ(ShrinkVolume(*group, raid, 512, 0).GetCode(), kBadRecords);
    FirstPlex(stripe)->plex.columns = 0;
    EXPECT_EQ(GrowVolume(*group, stripe, 4096, On({{0, 0}, {1, 0}}), false, 0).GetCode(),
              kBadRecords);
    FirstPlex(stripe)->plex.columns = 2;
    FirstPlex(stripe)->plex.stripeSize = 0;
    EXPECT_EQ(ShrinkVolume(*group, stripe, 512, 0).GetCode(), kBadRecords);
    uint64_t length = 0;
    EXPECT_EQ(ColumnLength(100, 0, 128, length).GetCode(), kBadRecords);
}

TEST_F(LdmOps, DeleteVolumeByIndexDeletesTheHandlesVolume) {
    Disks(1);
    LdmRecord& volume = Made(LdmVolType::kSimple, 1000, 0, {{0, 1000}});
    const uint32_t index = context.FindVolume(*group, volume)->index;
    DeleteVolumeByIndex(context, index + 1);
    EXPECT_NE(group->FindByName("Volume1"), nullptr);
    DeleteVolumeByIndex(context, index);
    EXPECT_EQ(group->FindByName("Volume1"), nullptr);
    EXPECT_TRUE(context.volumes.empty());
    EXPECT_EQ(disks[0]->GetTotalFreeSpace(), 100000u);
    EXPECT_TRUE(FlushAllGroups(nullptr).IsEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm
