// The dynamic-disk driver through the manager's refresh with the real raw, MBR and GPT drivers,
// over a disk group laid out by the test builder: its volumes and free spaces, what it passes on
// from the layer below, missing and unreadable members, stable portion ids and the stored
// location.
#include "fdisk/ver2/ldm/ps_ldm_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/gpt/testing/gpt_model.h"
#include "fdisk/ver2/ldm/driver_keys.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_format.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_lower_layer_visitor.h"
#include "fdisk/ver2/ldm/testing/every_layout.h"
#include "fdisk/ver2/ldm/testing/ldm_builder.h"
#include "fdisk/ver2/ldm/testing/ldm_writer.h"
#include "fdisk/ver2/ldm/testing/ldmtool.h"
#include "fdisk/ver2/ldm_group_seeker.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/old_fdisk/easy_volume_records.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "tests/support/shell.h"

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

using Testing::JsonList;
using Testing::JsonValue;
using Testing::Ldmtool;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class LdmDriverTest : public Gpt::Testing::GptModelTest {
public:
    void SetUp() override {
        GptModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("ldmtool");
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("sgdisk");
        // The members' devices can be made to fail.
        for (const char* name : {"a.img", "b.img", "c.img", "d.img"}) {
            const std::string path = dir.MakeImage(name, Testing::kEveryLayoutSectors * 512);
            Error error;
            keep.push_back(Fdisk::Testing::OpenImage(path, error));
            ASSERT_TRUE(error.IsEmpty());
            auto device = std::make_unique<DM::Testing::FailingDisk>(keep.back().get());
            failing.push_back(device.get());
            ids.push_back(TheComputer().AddDisk(
                std::make_unique<Fdisk::Testing::TestDisk>(std::move(device), &lockLog)));
            images[ids.back()] = path;
            paths.push_back(path);
        }
        Testing::MakeEveryLayout(set, paths);
    }
    void TearDown() override {
        GptModelTest::TearDown();
        keep.clear();
    }
    void InstallDrivers() override {
        PSDriverMakers makers = SchemeDriverMakers();
        ASSERT_TRUE(makers.ldm);
        Fdisk::Testing::AddPassThroughDrivers(makers);
        SetDriverMakers(std::move(makers));
    }

    // The dynamic-disk driver that read the group (the one the factory kept).
    PSLdmDriver& LdmDriver() {
        PSDriverFactory& factory = TheComputer().GetFactory();
        for (uint32_t id : Manager().GetOrder()) {
            PSDriver* driver = nullptr;
            try {
                driver = &factory.GetDriver(id);
            } catch (const Fdisk::Error&) {
                continue;
            }
            if (auto* ldm = dynamic_cast<PSLdmDriver*>(driver))
                return *ldm;
        }
        throw Fdisk::Error(0x7E57000000004C01ull, Fdisk::Codes::kNoDriver);
    }

    // The head layer's dynamic volumes by volume GUID (in ldmtool's text), and its free spaces.
    std::map<std::string, std::pair<uint32_t, const PSPortion*>> Volumes() const {
        std::map<std::string, std::pair<uint32_t, const PSPortion*>> volumes;
        for (const auto& [id, portion] : head) {
            const auto* l = dynamic_cast<const LdmLocation*>(&portion.GetLocation());
            if (l != nullptr && !portion.IsEmpty())
                volumes[Lower(Common::guid_to_string(Old::GuidToBigEndian(l->GetVolumeGuid())))] = {
                    id, &portion};
        }
        return volumes;
    }
    std::vector<const LdmLocation*> FreeSpaces() const {
        std::vector<const LdmLocation*> free;
        for (const auto& [id, portion] : head) {
            const auto* l = dynamic_cast<const LdmLocation*>(&portion.GetLocation());
            if (l != nullptr && portion.IsEmpty())
                free.push_back(l);
        }
        return free;
    }
    // ldmtool's GUID of a volume of the group.
    std::string GuidOf(const std::string& name) const {
        return Lower(
            JsonValue(Ldmtool(paths, "show volume " + set.groupGuid + " " + name), "guid"));
    }
    const LdmLocation& VolumeNamed(const std::string& name) {
        const auto volumes = Volumes();
        const auto found = volumes.find(GuidOf(name));
        if (found == volumes.end())
            throw Fdisk::Error(0x7E57000000004C02ull, Fdisk::Codes::kNoVolume, name.c_str());
        return dynamic_cast<const LdmLocation&>(found->second.second->GetLocation());
    }
    const PSPortion& PortionNamed(const std::string& name) {
        return *Volumes().at(GuidOf(name)).second;
    }
    void RefreshHead() {
        Refresh();
        head = Manager().GetHeadLayer();
    }
    // Zeroes sectors of a member's image.
    void Wipe(size_t disk, uint64_t sector, uint64_t count = 1) {
        Fdisk::Testing::WriteAt(paths[disk], sector * kSectorSize,
                                std::vector<uint8_t>(count * kSectorSize, 0));
    }

    Testing::DynamicDiskSet set;
    std::vector<uint32_t> ids;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<SimpleDisk>> keep;
    std::vector<DM::Testing::FailingDisk*> failing;
    PortionMap head;
};

// Every volume ldmtool lists becomes one portion of its size, layout and state with a device of
// that size; each dynamic disk gets one free-space portion holding its free regions; the LDM
// partitions below (0x42 and the GPT LDM partitions) are not passed on.
TEST_F(LdmDriverTest, RefreshGivesLdmtoolsVolumesAndOneFreeSpacePerDisk) {
    RefreshHead();
    const std::map<std::string, LdmVolType> layouts = {{"simple", LdmVolType::kSimpleRestricted},
                                                       {"spanned", LdmVolType::kSpanned},
                                                       {"striped", LdmVolType::kStriped},
                                                       {"mirrored", LdmVolType::kMirrored},
                                                       {"RAID5", LdmVolType::kRaid5}};
    const std::vector<std::string> names =
        JsonList(Ldmtool(paths, "show diskgroup " + set.groupGuid), "volumes");
    ASSERT_EQ(names.size(), set.volumes.size());
    const auto volumes = Volumes();
    EXPECT_EQ(volumes.size(), names.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string out = Ldmtool(paths, "show volume " + set.groupGuid + " " + name);
        const auto found = volumes.find(Lower(JsonValue(out, "guid")));
        ASSERT_NE(found, volumes.end()) << out;
        const PSPortion& portion = *found->second.second;
        const auto& l = dynamic_cast<const LdmLocation&>(portion.GetLocation());
        EXPECT_EQ(std::to_string(l.GetSize()), JsonValue(out, "size"));
        EXPECT_EQ(l.GetLayout(), layouts.at(JsonValue(out, "type")));
        EXPECT_EQ(l.GetState(), kLdmVolumeHealthy);
        EXPECT_EQ(portion.GetViewMode(), kViewFull);
        EXPECT_EQ(portion.GetDriverId(), LdmDriver().GetId());
        EXPECT_EQ(portion.GetDisk().GetLastSector() + 1, l.GetSize());
    }

    const std::vector<const LdmLocation*> free = FreeSpaces();
    ASSERT_EQ(free.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const LdmLocation* f = nullptr;
        for (const LdmLocation* l : free) {
            for (const auto& [key, e] : l->GetExtents())
                if (e.GetDiskId() == ids[i])
                    f = l;
        }
        ASSERT_NE(f, nullptr);
        uint64_t used = 0;
        for (const LdmRecord& r : set.records) {
            if (r.type == kLdmPartitionRecord && r.subdisk.diskId == set.disks[i].recordId)
                used += r.subdisk.size;
        }
        EXPECT_EQ(f->GetSize(), set.disks[i].publicSize - used);
        for (const auto& [key, e] : f->GetExtents())
            EXPECT_EQ(e.GetDiskId(), ids[i]);
    }

    for (const auto& [id, portion] : head) {
        LdmLowerLayerVisitor v(portion);
        EXPECT_FALSE(v.mbr && v.mbrLocation->GetType() == 0x42) << id;
        EXPECT_FALSE(v.gptFlag && (v.gptLocation->GetTypeGuid() == Gpt::kLdmMetadataType ||
                                   v.gptLocation->GetTypeGuid() == Gpt::kLdmDataType))
            << id;
    }
    // The group's disks, as the disk-group seeker of the library finds them for a volume.
    PSPortion stripe = PortionNamed("Stripe1");
    Utility::LdmDiskGroupSeeker seeker(LdmDriver(), stripe);
    EXPECT_EQ(std::set<uint32_t>(seeker.GetGroupDisks().begin(), seeker.GetGroupDisks().end()),
              std::set<uint32_t>(ids.begin(), ids.end()));
    EXPECT_EQ(seeker.GetVolumeDisks(), (std::vector<uint32_t>{ids[1], ids[2]}));
    EXPECT_EQ(LdmDriver().GetDiskGroups().size(), 1u);
}

// Groups of one, two and four disks side by side: each volume ldmtool lists in each group is a
// portion of its size, each group has its own index and its own set of disks for the seeker.
TEST_F(LdmDriverTest, GroupsOfOneTwoAndFourDisksSideBySide) {
    struct Group {
        Testing::DynamicDiskSet set;
        std::vector<std::string> paths;
        std::vector<uint32_t> ids;
    };
    Group two{Testing::DynamicDiskSet("OTHERPC-Dg0", 100), {}, {}};
    Group one{Testing::DynamicDiskSet("THIRDPC-Dg0", 200), {}, {}};
    for (const char* name : {"e.img", "f.img"}) {
        two.ids.push_back(AddImageDisk(name, Testing::kEveryLayoutSectors));
        two.paths.push_back(images.at(two.ids.back()));
    }
    one.ids.push_back(AddImageDisk("g.img", Testing::kEveryLayoutSectors));
    one.paths.push_back(images.at(one.ids.back()));
    two.set.AddMbrDisk(two.paths[0], Testing::kEveryLayoutSectors);
    two.set.AddGptDisk(two.paths[1], Testing::kEveryLayoutSectors);
    two.set.AddVolume(
        {"Volume1", false, 6144, {{2, 0, 0, {{0, 0, 2048}, {1, 0, 4096, 2048}}}}, ""});
    two.set.AddVolume({"Volume2", false, 1024, {{2, 0, 0, {{1, 4096, 1024}}}}, ""});
    two.set.Write();
    one.set.AddMbrDisk(one.paths[0], Testing::kEveryLayoutSectors);
    one.set.AddVolume({"Volume1", false, 2048, {{2, 0, 0, {{0, 1024, 2048}}}}, ""});
    one.set.Write();
    RefreshHead();
    const auto volumes = Volumes();
    EXPECT_EQ(volumes.size(), set.volumes.size() + 3);
    for (const Group* g : {&two, &one}) {
        SCOPED_TRACE(g->set.groupName);
        for (const std::string& name :
             JsonList(Ldmtool(g->paths, "show diskgroup " + g->set.groupGuid), "volumes")) {
            SCOPED_TRACE(name);
            const std::string out =
                Ldmtool(g->paths, "show volume " + g->set.groupGuid + " " + name);
            const auto found = volumes.find(Lower(JsonValue(out, "guid")));
            ASSERT_NE(found, volumes.end()) << out;
            const auto& l = dynamic_cast<const LdmLocation&>(found->second.second->GetLocation());
            EXPECT_EQ(std::to_string(l.GetSize()), JsonValue(out, "size"));
            EXPECT_EQ(l.GetState(), kLdmVolumeHealthy);
            for (const auto& [key, e] : l.GetExtents())
                EXPECT_NE(std::find(g->ids.begin(), g->ids.end(), e.GetDiskId()), g->ids.end());
        }
    }
    EXPECT_EQ(FreeSpaces().size(), 7u);
    PSLdmDriver& driver = LdmDriver();
    std::set<uint32_t> indexes;
    for (const auto& group : driver.GetContext().groups)
        indexes.insert(group->index);
    EXPECT_EQ(indexes, (std::set<uint32_t>{1, 2, 3}));
    std::set<std::set<uint32_t>> groups;
    for (const auto& [key, members] : driver.GetDiskGroups())
        groups.insert(members);
    EXPECT_EQ(groups,
              (std::set<std::set<uint32_t>>{std::set<uint32_t>(ids.begin(), ids.end()),
                                            std::set<uint32_t>(two.ids.begin(), two.ids.end()),
                                            std::set<uint32_t>(one.ids.begin(), one.ids.end())}));
}

// A file system made by mkfs.ext2 goes through the device of the spanned, the striped and the
// mirrored volume's portion. Rebuilt from the member images at ldmtool's partitions (the disk's
// data start + the partition's start), without our code: the spanned volume's partitions one
// after the other and the striped volume's chunks column by column make a file system that
// e2fsck passes, and so does each partition of the mirror alone.
TEST_F(LdmDriverTest, Ext2ThroughVolumesRebuiltFromLdmtoolsPartitions) {
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    CORVALEN_REQUIRE_TOOL("e2fsck");
    RefreshHead();
    // A partition as ldmtool places it on its member image.
    const auto partition = [&](const std::string& name) {
        const std::string p = Ldmtool(paths, "show partition " + set.groupGuid + " " + name);
        const std::string d =
            Ldmtool(paths, "show disk " + set.groupGuid + " " + JsonValue(p, "disk"));
        const std::string device = JsonValue(d, "device");
        const auto image = std::find_if(paths.begin(), paths.end(), [&](const std::string& path) {
            return path.size() >= device.size() &&
                   path.compare(path.size() - device.size(), device.size(), device) == 0;
        });
        EXPECT_NE(image, paths.end()) << device;
        return std::make_tuple(
            *image, std::stoull(JsonValue(d, "data-start")) + std::stoull(JsonValue(p, "start")),
            std::stoull(JsonValue(p, "size")));
    };
    enum class Join { kInTurn, kByChunk, kEachAlone };
    const std::pair<const char*, Join> cases[] = {
        {"Volume2", Join::kInTurn}, {"Stripe1", Join::kByChunk}, {"Volume3", Join::kEachAlone}};
    for (const auto& [name, join] : cases) {
        SCOPED_TRACE(name);
        auto& location = const_cast<LdmLocation&>(VolumeNamed(name));
        const uint64_t sectors = location.GetSize();
        const std::string fs = dir.MakeImage(std::string(name) + ".fs", sectors * kSectorSize);
        (void)TestSupport::ShellChecked("mkfs.ext2 -q -F '" + fs + "' 2>&1");
        std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(fs);
        ASSERT_TRUE(
            location.GetDisk()->IoOp(SimpleDisk::kWrite, 0, bytes.data(), sectors).IsEmpty());

        const std::string volume = Ldmtool(paths, "show volume " + set.groupGuid + " " + name);
        std::vector<std::tuple<std::string, uint64_t, uint64_t>> parts;
        for (const std::string& p : JsonList(volume, "partitions"))
            parts.push_back(partition(p));
        ASSERT_GE(parts.size(), 2u);
        std::vector<std::string> rebuilt;
        const auto dd = [&](const std::string& out, const std::string& image, uint64_t skip,
                            uint64_t count, uint64_t seek) {
            (void)TestSupport::ShellChecked(
                "dd if='" + image + "' of='" + out + "' bs=512 skip=" + std::to_string(skip) +
                " count=" + std::to_string(count) + " seek=" + std::to_string(seek) +
                " conv=notrunc status=none");
        };
        if (join == Join::kEachAlone) {
            for (size_t i = 0; i < parts.size(); ++i) {
                const auto& [image, start, size] = parts[i];
                rebuilt.push_back(dir.File(std::string(name) + "-" + std::to_string(i)));
                dd(rebuilt.back(), image, start, size, 0);
            }
        } else if (join == Join::kInTurn) {
            rebuilt.push_back(dir.File(std::string(name) + "-joined"));
            uint64_t at = 0;
            for (const auto& [image, start, size] : parts) {
                dd(rebuilt.back(), image, start, size, at);
                at += size;
            }
        } else {
            const uint64_t chunk = std::stoull(JsonValue(volume, "chunk-size"));
            ASSERT_GT(chunk, 0u);
            rebuilt.push_back(dir.File(std::string(name) + "-joined"));
            for (uint64_t at = 0; at < sectors; at += chunk) {
                const uint64_t stripe = at / chunk;
                const auto& [image, start, size] = parts[stripe % parts.size()];
                dd(rebuilt.back(), image, start + stripe / parts.size() * chunk, chunk, at);
            }
        }
        for (const std::string& path : rebuilt) {
            SCOPED_TRACE(path);
            std::string out;
            EXPECT_EQ(TestSupport::Shell("e2fsck -fn '" + path + "' 2>&1", &out), 0) << out;
            EXPECT_TRUE(Fdisk::Testing::ReadFile(path) == bytes);
        }
    }
}

// GPT partitions on a dynamic disk pass through unless they are the LDM metadata or data
// partitions; a GPT partition on a disk the driver does not know does not.
TEST_F(LdmDriverTest, GptPartitionsOfADynamicDiskPassUnlessTheyAreLdmOnes) {
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    const std::vector<uint32_t>& order = Manager().GetOrder();
    const auto at = std::find(order.begin(), order.end(), driver.GetId());
    ASSERT_NE(at, order.end());
    ASSERT_NE(at, order.begin());
    PortionMap below = Manager().GetLayer(*(at - 1));
    struct Case {
        const char* what;
        uint32_t diskId;
        Common::Guid type;
        bool passes;
    };
    const Case cases[] = {
        {"EFI system", ids[3], Gpt::kEfiSystemType, true},
        {"basic data", ids[3], Gpt::kBasicDataType, true},
        {"LDM metadata", ids[3], Gpt::kLdmMetadataType, false},
        {"LDM data", ids[3], Gpt::kLdmDataType, false},
        {"EFI system on an unknown disk", 0xFFFFFFF0u, Gpt::kEfiSystemType, false},
    };
    std::vector<uint32_t> added;
    for (const Case& c : cases) {
        PSPortion portion(
            0,
            std::make_unique<GptLocation>(c.diskId, 40, 8, Common::Guid{{0x11}}, c.type, nullptr),
            false, kViewFull);
        added.push_back(portion.GetId());
        below.emplace(portion.GetId(), portion);
    }
    ASSERT_TRUE(driver.SetDisks(below).IsEmpty());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(driver.GetPortions().count(added[i]), cases[i].passes ? 1u : 0u);
    }
    // The volumes are still there.
    size_t volumes = 0;
    for (const auto& [id, portion] : driver.GetPortions())
        volumes += !portion.IsEmpty() && LdmLowerLayerVisitor(portion).ldm ? 1 : 0;
    EXPECT_EQ(volumes, set.volumes.size());
}

// Disks without a database pass through: a basic MBR disk's partitions and free space, and a
// disk without any table (which no scheme claims).
TEST_F(LdmDriverTest, BasicAndBlankDisksPassThrough) {
    const uint32_t basic = AddDosDisk("e.img", "start=2048, size=4096, type=83\\n");
    const uint32_t blank = AddImageDisk("f.img", 8192);
    RefreshHead();
    const std::vector<Mbr::Testing::Partition> partitions = MbrModelTest::HeadPartitions(basic);
    ASSERT_EQ(partitions.size(), 1u);
    EXPECT_EQ(partitions[0].start, 2048u);
    EXPECT_EQ(partitions[0].type, 0x83u);
    bool blankSeen = false;
    for (auto& [id, portion] : head) {
        for (uint32_t diskId : LocationDiskIds(portion.GetLocation()))
            blankSeen = blankSeen || diskId == blank;
    }
    EXPECT_TRUE(blankSeen);
    EXPECT_EQ(Volumes().size(), set.volumes.size());
}

// A member that is not there (its MBR wiped) leaves a placeholder disk; each volume's state and
// access follow what it lost: the mirror and the RAID-5 volume keep their data with limited
// access, the volumes that lay on the disk alone fail and allow no I/O. The wiped disk itself has
// no table left and passes through as a blank disk.
TEST_F(LdmDriverTest, AMissingMemberLeavesAPlaceholderAndDegradedVolumes) {
    Wipe(2, 0);
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    ASSERT_EQ(driver.GetDisks().size(), 1u);
    const uint32_t placeholder = driver.GetDisks().begin()->first;
    EXPECT_EQ(driver.GetDisks().begin()->second->GetId(), placeholder);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), placeholder), 0);
    struct Case {
        const char* name;
        uint32_t state;
        int32_t mode;
    };
    const Case cases[] = {
        {"Volume1", kLdmVolumeHealthy, kViewFull},
        {"Volume3", kLdmVolumeFailedRedundancy, kViewPassThrough},
        {"Raid1", kLdmVolumeFailedRedundancy, kViewPassThrough},
        {"Stripe1", kLdmVolumeFailed, kViewNoIo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VolumeNamed(c.name).GetState(), c.state);
        EXPECT_EQ(PortionNamed(c.name).GetViewMode(), c.mode);
    }
    bool onPlaceholder = false;
    for (const auto& [key, e] : VolumeNamed("Volume3").GetExtents()) {
        if (e.GetDiskId() == placeholder) {
            onPlaceholder = true;
            EXPECT_EQ(e.GetMemberState(), LdmLocation::Extent::kMemberMissing);
        }
    }
    EXPECT_TRUE(onPlaceholder);
    // The mirror reads through its other plex.
    std::vector<uint8_t> sector(kSectorSize);
    EXPECT_TRUE(VolumeNamed("Volume3").GetExtents().size() == 2);
    EXPECT_TRUE(const_cast<LdmLocation&>(VolumeNamed("Volume3"))
                    .GetDisk()
                    ->IoOp(SimpleDisk::kRead, 0, sector.data(), 1)
                    .IsEmpty());
    EXPECT_EQ(FreeSpaces().size(), 3u);
    EXPECT_TRUE(Manager().GetDiskErrors().empty());
}

// A disk whose database cannot be read (its PRIVHEAD gone) is marked with an error, and the
// other members are read all the same.
TEST_F(LdmDriverTest, AnUnreadableDatabaseMarksTheDiskAndTheOthersGoOn) {
    Wipe(1, 6);
    RefreshHead();
    ASSERT_EQ(LdmDriver().GetDiskErrors().count(ids[1]), 1u);
    EXPECT_EQ(LdmDriver().GetDiskErrors().at(ids[1]).GetCode(),
              Fdisk::Ldm::Codes::kDatabaseCorrupt);
    EXPECT_EQ(Manager().GetDiskErrors().count(ids[1]), 1u);
    EXPECT_EQ(VolumeNamed("Volume1").GetState(), kLdmVolumeHealthy);
    EXPECT_EQ(VolumeNamed("Volume3").GetState(), kLdmVolumeHealthy);
    // The disk is no basic disk: its MBR portions (the 0x42 partition) are not passed on.
    for (const auto& [id, portion] : head) {
        LdmLowerLayerVisitor v(portion);
        EXPECT_FALSE(v.mbr && v.mbrLocation->GetDiskId() == ids[1]) << id;
    }
}

// A GPT member whose PRIVHEAD is gone but whose TOCBLOCKs are there still holds a database: its
// LDM partitions are not shown as partitions of their own.
TEST_F(LdmDriverTest, AGptMemberWithoutItsPrivheadKeepsItsLdmPartitionsHidden) {
    const Testing::BuiltDisk& gpt = set.disks[3];
    ASSERT_TRUE(gpt.gpt);
    Wipe(3, gpt.privateStart + gpt.privateSize - 1);
    RefreshHead();
    for (const auto& [id, portion] : head) {
        LdmLowerLayerVisitor v(portion);
        EXPECT_FALSE(v.gptFlag && v.gptLocation->GetDiskId() == ids[3] &&
                     (v.gptLocation->GetTypeGuid() == Gpt::kLdmMetadataType ||
                      v.gptLocation->GetTypeGuid() == Gpt::kLdmDataType))
            << id;
    }
}

// A member whose database is older than the others' is stalled: the volumes come from the newest
// members' database, the mirror's plex on the stale member no longer counts (limited access),
// a simple volume there still reads, and the stale member has no free space to offer.
TEST_F(LdmDriverTest, AStaleMemberIsReadFromTheNewestDatabase) {
    constexpr uint64_t kNewer = 0x01D9000000000000ull + 10;
    for (size_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> stamp(8);
        big_endian::PutBe64(stamp.data(), kNewer);
        Testing::PatchFile(paths[i],
                           (set.disks[i].privateStart + kConfigStart) * kSectorSize + 0xBD, stamp);
    }
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    const LdmDisk* stale = driver.GetContext().FindDiskById(ids[3]);
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(stale->type, kLdmDiskStalled);
    EXPECT_EQ(Volumes().size(),
              JsonList(Ldmtool(paths, "show diskgroup " + set.groupGuid), "volumes").size());
    EXPECT_EQ(VolumeNamed("Volume3").GetState(), kLdmVolumeFailedRedundancy);
    EXPECT_EQ(PortionNamed("Volume3").GetViewMode(), kViewPassThrough);
    EXPECT_EQ(VolumeNamed("Volume4").GetState(), kLdmVolumeHealthy);
    std::vector<uint8_t> sector(kSectorSize);
    EXPECT_TRUE(const_cast<LdmLocation&>(VolumeNamed("Volume4"))
                    .GetDisk()
                    ->IoOp(SimpleDisk::kRead, 0, sector.data(), 1)
                    .IsEmpty());
    EXPECT_EQ(FreeSpaces().size(), 3u);
    for (const LdmLocation* f : FreeSpaces()) {
        for (const auto& [key, e] : f->GetExtents())
            EXPECT_NE(e.GetDiskId(), ids[3]);
    }
    // Its LDM sectors are still the driver's.
    EXPECT_EQ(driver.GetLocation()->GetPortions().size(), 4u);
    EXPECT_TRUE(driver.GetDisks().empty());
}

// Disks on which a volume of the layer below already lies are not read again: given its own
// output as the layer below, the driver reads no disk and passes the volumes and free spaces on
// unchanged (the other portions there belong to disks it no longer knows).
TEST_F(LdmDriverTest, DisksUnderAVolumeOfTheLayerBelowAreNotReadAgain) {
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    const PortionMap below = driver.GetPortions();
    ASSERT_TRUE(driver.ProcessDisks(Manager().GetRawLayer(), below).IsEmpty());
    EXPECT_TRUE(driver.GetContext().disks.empty());
    size_t ldm = 0;
    for (const auto& [id, portion] : below) {
        if (!LdmLowerLayerVisitor(portion).ldm)
            continue;
        ++ldm;
        EXPECT_EQ(driver.GetPortions().count(id), 1u) << id;
    }
    EXPECT_EQ(ldm, set.volumes.size() + 4);
    EXPECT_EQ(driver.GetPortions().size(), ldm);
}

// Every volume keeps its portion id when the output is rebuilt and when the disks are read
// again; free spaces get new ids at each rebuild.
TEST_F(LdmDriverTest, VolumesKeepTheirPortionIds) {
    RefreshHead();
    std::map<std::string, uint32_t> first;
    for (const auto& [guid, entry] : Volumes())
        first[guid] = entry.first;
    EXPECT_EQ(first.size(), set.volumes.size());
    std::set<uint32_t> distinct;
    for (const auto& [guid, id] : first)
        distinct.insert(id);
    EXPECT_EQ(distinct.size(), first.size());

    PSLdmDriver& driver = LdmDriver();
    std::set<uint32_t> freeBefore;
    for (const auto& [id, portion] : driver.GetPortions())
        if (portion.IsEmpty() && dynamic_cast<const LdmLocation*>(&portion.GetLocation()))
            freeBefore.insert(id);
    driver.BuildPortions();
    for (const auto& [id, portion] : driver.GetPortions()) {
        if (portion.IsEmpty()) {
            EXPECT_EQ(freeBefore.count(id), 0u) << id;
        }
    }
    for (const auto& [guid, id] : first)
        EXPECT_EQ(driver.GetPortions().count(id), 1u) << guid;

    // Read again by the same driver over the same layers: the same ids.
    const std::vector<uint32_t>& order = Manager().GetOrder();
    const auto at = std::find(order.begin(), order.end(), driver.GetId());
    ASSERT_NE(at, order.end());
    ASSERT_NE(at, order.begin());
    const PortionMap below = Manager().GetLayer(*(at - 1));
    ASSERT_TRUE(driver.ProcessDisks(Manager().GetRawLayer(), below).IsEmpty());
    for (const auto& [guid, id] : first)
        EXPECT_EQ(driver.GetPortions().count(id), 1u) << guid;
    // The reading starts from a reset context: the group is the first again.
    ASSERT_EQ(driver.GetContext().groups.size(), 1u);
    EXPECT_EQ(driver.GetContext().groups.front()->index, 1u);
}

// The stored location holds the whole-disk portions of the dynamic disks and, per disk, the
// sectors of its LDM data: sector 6 first on MBR disks only, then the private region.
TEST_F(LdmDriverTest, TheStoredLocationListsEachDynamicDisksLdmSectors) {
    RefreshHead();
    const PSDriver::Location* location = LdmDriver().GetLocation();
    ASSERT_NE(location, nullptr);
    const PortionMap portions = location->GetPortions();
    const auto sectors = location->GetContext();
    ASSERT_EQ(portions.size(), 4u);
    for (const auto& [id, portion] : portions) {
        LdmLowerLayerVisitor v(portion);
        ASSERT_TRUE(v.raw);
        const size_t i =
            std::find(ids.begin(), ids.end(), v.rawLocation->GetDiskId()) - ids.begin();
        ASSERT_LT(i, 4u);
        const std::vector<uint64_t>& list = sectors.at(id);
        const Testing::BuiltDisk& built = set.disks[i];
        const size_t skip = built.gpt ? 0 : 1;
        ASSERT_EQ(list.size(), built.privateSize + skip) << i;
        if (!built.gpt) {
            EXPECT_EQ(list.front(), 6u);
        }
        EXPECT_EQ(list[skip], built.privateStart);
        EXPECT_EQ(list.back(), built.privateStart + built.privateSize - 1);
    }
}

// A clone reads through the same volumes without the properties of the factory.
TEST_F(LdmDriverTest, ACloneRebuildsItsPortionsWithoutProperties) {
    Wipe(2, 0);
    RefreshHead();
    std::unique_ptr<PSDriver> copy = LdmDriver().Clone();
    auto& clone = dynamic_cast<PSLdmDriver&>(*copy);
    EXPECT_NE(clone.GetId(), LdmDriver().GetId());
    EXPECT_TRUE(clone.GetVars().GetAll().empty());
    clone.BuildPortions();
    size_t volumes = 0;
    for (const auto& [id, portion] : clone.GetPortions()) {
        if (portion.IsEmpty() ||
            dynamic_cast<const LdmLocation*>(&portion.GetLocation()) == nullptr)
            continue;
        ++volumes;
        EXPECT_EQ(LdmDriver().GetPortions().count(id), 1u);
    }
    EXPECT_EQ(volumes, set.volumes.size());
    ASSERT_EQ(clone.GetDisks().size(), 1u);
    EXPECT_NE(clone.GetDisks().begin()->second, LdmDriver().GetDisks().begin()->second);
    std::vector<uint8_t> sector(kSectorSize);
    auto& mirror = const_cast<LdmLocation&>(VolumeNamed("Volume3"));
    copy.reset();
    EXPECT_TRUE(mirror.GetDisk()->IoOp(SimpleDisk::kRead, 0, sector.data(), 1).IsEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

using Testing::JsonList;
using Testing::Ldmtool;

class LdmRequestTest : public LdmDriverTest {
public:
    NamedVars::VarContainer NewVolume(uint64_t size, std::vector<LdmOpRequest> on,
                                      LdmVolType type = LdmVolType::kSimple) {
        NamedVars::VarContainer vars;
        (void)vars.Set(Keys::VolumeType, type);
        (void)vars.Set(Keys::VolumeSize, static_cast<unsigned long long>(size));
        (void)vars.Set(Keys::OpRequest, std::move(on));
        return vars;
    }
    NamedVars::VarContainer On(const std::string& name) {
        NamedVars::VarContainer vars;
        (void)vars.Set(Keys::Portion, static_cast<unsigned long>(Volumes().at(GuidOf(name)).first));
        return vars;
    }
    std::vector<std::string> LdmtoolVolumes() {
        return JsonList(Ldmtool(paths, "show diskgroup " + set.groupGuid), "volumes");
    }
    LdmRecord* Record(const std::string& name) {
        return LdmDriver().GetContext().groups.front()->FindByName(name);
    }
    std::vector<uint8_t> Image(size_t i) { return Fdisk::Testing::ReadFile(paths[i]); }
};

// The write rule, cell by cell and request by request: the clean flag and whether the group's
// database reaches the disks (ldmtool sees the change) follow "WindowsLdm" and "RealOperation".
TEST_F(LdmRequestTest, TheWriteRuleByCell) {
    struct Cell {
        bool windows, real;
        bool modifiedByCreate, written;
    };
    const Cell cells[] = {
        {false, false, true, false},
        {false, true, true, true},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Cell& cell : cells) {
        for (const char* request : {"create", "delete", "change"}) {
            SCOPED_TRACE(std::string(request) + (cell.windows ? " W" : " -") +
                         (cell.real ? " R" : " -"));
            set = Testing::DynamicDiskSet();
            Testing::MakeEveryLayout(set, paths);
            RefreshHead();
            PSLdmDriver& driver = LdmDriver();
            ASSERT_FALSE(driver.IsModified());
            const std::vector<uint8_t> before = Image(0);
            NamedVars::VarContainer vars;
            Error result;
            if (std::string(request) == "create") {
                vars = NewVolume(1024, {{ids[0], 1024, 0}});
            } else if (std::string(request) == "delete") {
                (void)vars.Set(Fdisk::Keys::PortionID,
                               static_cast<unsigned long>(Volumes().at(GuidOf("Volume1")).first));
            } else {
                vars = On("Volume1");
                (void)vars.Set(Keys::VolumeSize, 2048ull);
            }
            (void)vars.Set(Keys::WindowsLdm, cell.windows);
            (void)vars.Set(Keys::RealOperation, cell.real);
            if (std::string(request) == "create")
                result = driver.CreatePortion(vars).error;
            else if (std::string(request) == "delete")
                result = driver.DeletePortion(vars);
            else
                result = driver.ChangePortion(vars);
            ASSERT_TRUE(result.IsEmpty()) << Testing::Text(result);
            const bool modified = std::string(request) != "create" || cell.modifiedByCreate;
            EXPECT_EQ(driver.IsModified(), modified);
            EXPECT_EQ(Image(0) != before, cell.written);
            const std::vector<std::string> listed = LdmtoolVolumes();
            const bool hasVolume1 =
                std::find(listed.begin(), listed.end(), "Volume1") != listed.end();
            if (std::string(request) == "create")
                EXPECT_EQ(listed.size(), set.volumes.size() + (cell.written ? 1 : 0));
            else if (std::string(request) == "delete")
                EXPECT_EQ(hasVolume1, !cell.written);
            else
                EXPECT_EQ(
                    JsonValue(Ldmtool(paths, "show volume " + set.groupGuid + " Volume1"), "size"),
                    cell.written ? "2048" : "4096");
        }
    }
}

// The requests' edge cases: what each is refused with, and what it leaves behind.
TEST_F(LdmRequestTest, EdgeCases) {
    const uint32_t basic = AddDosDisk("e.img", "start=2048, size=4096, type=83\\n");
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    uint32_t freeId = 0, basicId = 0;
    for (const auto& [id, portion] : driver.GetPortions()) {
        LdmLowerLayerVisitor v(portion);
        if (v.ldm && portion.IsEmpty())
            freeId = id;
        if (v.mbr && !portion.IsEmpty() && v.mbrLocation->GetDiskId() == basic)
            basicId = id;
    }
    ASSERT_NE(freeId, 0u);
    ASSERT_NE(basicId, 0u);
    const auto with = [](NamedVars::VarContainer vars, auto&& set) {
        set(vars);
        return vars;
    };
    struct Case {
        const char* what;
        std::function<Error()> run;
        uint32_t code;
    };
    const Case cases[] = {
        {"free space",
         [&] {
             return driver.DeletePortion(with({}, [&](auto& v) {
                 (void)v.Set(Fdisk::Keys::PortionID, static_cast<unsigned long>(freeId));
             }));
         },
         Fdisk::Codes::kNoPortion},
        {"basic partition",
         [&] {
             return driver.DeletePortion(with({}, [&](auto& v) {
                 (void)v.Set(Fdisk::Keys::PortionID, static_cast<unsigned long>(basicId));
             }));
         },
         Fdisk::Codes::kNoDriver},
        {"no id", [&] { return driver.DeletePortion({}); }, Fdisk::Codes::kVarRequired},
        {"no such portion",
         [&] {
             return driver.ChangePortion(
                 with({}, [&](auto& v) { (void)v.Set(Keys::Portion, 0xFFFFFFF0ul); }));
         },
         Fdisk::Codes::kNoVolume},
        {"hint only",
         [&] {
             return driver.ChangePortion(with(
                 On("Volume2"), [&](auto& v) { (void)v.Set(Keys::DriveHint, std::string("Q:")); }));
         },
         0x100FA4},
        {"add and remove mirror",
         [&] {
             return driver.ChangePortion(with(On("Volume3"), [&](auto& v) {
                 (void)v.Set(Keys::AddMirror, true);
                 (void)v.Set(Keys::RemoveMirror, true);
                 (void)v.Set(Keys::PlexIndex, 0ul);
             }));
         },
         0x100FA4},
        {"no plex",
         [&] {
             return driver.ChangePortion(with(On("Volume3"), [&](auto& v) {
                 (void)v.Set(Keys::RemoveMirror, true);
                 (void)v.Set(Keys::PlexIndex, 9ul);
             }));
         },
         0x101B62},
        {"unknown disk",
         [&] {
             return driver.CreatePortion(NewVolume(64, {{0xFFFFFFF0u, 64, 0}})).error;
         },
         Fdisk::Codes::kNoDisk},
        {"basic disk",
         [&] {
             return driver.CreatePortion(NewVolume(64, {{basic, 64, 0}})).error;
         },
         0x100FA1},
        {"no disks", [&] { return driver.CreatePortion(NewVolume(64, {})).error; }, 0x100FA4},
        {"stripe size past 32 bits",
         [&] {
             return driver
                 .CreatePortion(with(
                     NewVolume(256, {{ids[0], 128, 0}, {ids[1], 128, 0}}, LdmVolType::kStriped),
                     [](auto& v) { (void)v.Set(Keys::StripeSize, 0x100000000ul); }))
                 .error;
         },
         0x100FA2},
    };
    const size_t records = driver.GetContext().groups.front()->records.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Error result = c.run();
        EXPECT_EQ(result.GetCode(), c.code) << Testing::Text(result);
    }
    EXPECT_EQ(driver.GetContext().groups.front()->records.size(), records);
    EXPECT_EQ(Record("Volume2")->volume.driveHint, "Q:");

    // The size it has already: success, and the output layer untouched.
    const PortionMap before = driver.GetPortions();
    const auto same = with(On("Volume2"), [](auto& v) { (void)v.Set(Keys::VolumeSize, 4096ull); });
    EXPECT_TRUE(driver.ChangePortion(same).IsEmpty());
    EXPECT_TRUE(Matches(before, driver.GetPortions()) && Matches(driver.GetPortions(), before));

    // Without a drive hint a new volume gets one space; its portion carries the returned id.
    const CreateResult made = driver.CreatePortion(NewVolume(512, {{ids[0], 512, 0}}));
    ASSERT_TRUE(made.error.IsEmpty()) << Testing::Text(made.error);
    ASSERT_EQ(driver.GetPortions().count(made.portionId), 1u);
    LdmRecord* created = driver.GetContext().groups.front()->FindVolumeByHandle(made.portionId);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->volume.driveHint, " ");
    EXPECT_EQ(GetVolumeSize(*created), 512u);

    // A volume that takes all that is left of a disk: the disk keeps its free-space portion, with
    // no extents and size 0.
    const uint64_t left = driver.GetContext().FindDiskById(ids[3])->GetTotalFreeSpace();
    ASSERT_GT(left, 0u);
    const CreateResult full = driver.CreatePortion(NewVolume(left, {{ids[3], left, 0}}));
    ASSERT_TRUE(full.error.IsEmpty()) << Testing::Text(full.error);
    size_t emptyFree = 0;
    for (const auto& [id, portion] : driver.GetPortions()) {
        const auto* l = dynamic_cast<const LdmLocation*>(&portion.GetLocation());
        if (l != nullptr && portion.IsEmpty() && l->GetExtents().empty()) {
            ++emptyFree;
            EXPECT_EQ(l->GetSize(), 0u);
        }
    }
    EXPECT_EQ(emptyFree, 1u);

    // Reactivation wins over adding a mirror.
    const size_t plexes = PlexesOf(*Record("Volume3")).size();
    auto both = with(On("Volume3"), [&](auto& v) {
        (void)v.Set(Keys::AddMirror, true);
        (void)v.Set(Keys::ReactivateVolume, true);
        (void)v.Set(Keys::OpRequest, std::vector<LdmOpRequest>{{ids[0], 2048, 0}});
    });
    EXPECT_TRUE(driver.ChangePortion(both).IsEmpty());
    EXPECT_EQ(PlexesOf(*Record("Volume3")).size(), plexes);

    // The first checks of a mirror break are thrown as plain errors.
    NamedVars::VarContainer breakNothing;
    (void)breakNothing.Set(Keys::BreakMirror, true);
    try {
        (void)driver.CreatePortion(breakNothing);
        ADD_FAILURE() << "not thrown";
    } catch (const Fdisk::Error&) {
        ADD_FAILURE() << "thrown as a disk-model error";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), Fdisk::Codes::kVarRequired);
    }
}

// A real operation whose store fails answers with the store's failure, deleting included.
TEST_F(LdmRequestTest, AFailedStoreIsTheRequestsResult) {
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    for (DM::Testing::FailingDisk* disk : failing)
        disk->Fail(SimpleDisk::kWrite);
    auto created = NewVolume(512, {{ids[0], 512, 0}});
    (void)created.Set(Keys::RealOperation, true);
    const CreateResult made = driver.CreatePortion(created);
    EXPECT_EQ(made.error.GetCode(), Fdisk::Ldm::Codes::kSectorIo) << Testing::Text(made.error);
    NamedVars::VarContainer deleted;
    (void)deleted.Set(Fdisk::Keys::PortionID,
                      static_cast<unsigned long>(Volumes().at(GuidOf("Volume4")).first));
    (void)deleted.Set(Keys::RealOperation, true);
    const Error result = driver.DeletePortion(deleted);
    EXPECT_EQ(result.GetCode(), Fdisk::Ldm::Codes::kSectorIo) << Testing::Text(result);
}

// A mirror broken for real: two simple volumes on the disks, as ldmtool reads them.
TEST_F(LdmRequestTest, BreakingAMirrorForRealIsReadByLdmtool) {
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    auto vars = On("Volume3");
    (void)vars.Set(Keys::BreakMirror, true);
    (void)vars.Set(Keys::PlexIndex, 1ul);
    (void)vars.Set(Keys::RealOperation, true);
    const uint32_t broken = Volumes().at(GuidOf("Volume3")).first;
    const CreateResult result = driver.CreatePortion(vars);
    ASSERT_TRUE(result.error.IsEmpty()) << Testing::Text(result.error);
    EXPECT_NE(result.portionId, broken);
    EXPECT_EQ(driver.GetPortions().count(result.portionId), 1u);
    EXPECT_EQ(driver.GetPortions().count(broken), 1u);
    const std::vector<std::string> listed = LdmtoolVolumes();
    EXPECT_EQ(listed.size(), set.volumes.size() + 1);
    EXPECT_EQ(JsonValue(Ldmtool(paths, "show volume " + set.groupGuid + " Volume3"), "type"),
              "simple");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

// Clearing a dynamic disk through the stage with the real drivers: its table is gone, the volumes
// that lay on it are deleted from the group's database on the other members (as ldmtool reads
// them) and the disk leaves the group; the volumes of the other disks stay.
TEST_F(LdmDriverTest, ClearingADynamicDiskTakesItOutOfItsGroup) {
    RefreshHead();
    NamedVars::VarContainer clear = Params();
    ASSERT_TRUE(clear.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(ids[0])).IsEmpty());
    const Error cleared = GetStage(stageId).ClearDisk(clear);
    ASSERT_TRUE(cleared.IsEmpty()) << Testing::Text(cleared);
    EXPECT_NE(TestSupport::Shell("sfdisk -d '" + paths[0] + "' >/dev/null 2>&1"), 0);
    const std::vector<std::string> others(paths.begin() + 1, paths.end());
    const std::string show = Ldmtool(others, "show diskgroup " + set.groupGuid);
    std::vector<std::string> volumes = JsonList(show, "volumes");
    std::sort(volumes.begin(), volumes.end());
    EXPECT_EQ(volumes, (std::vector<std::string>{"Stripe1", "Volume3", "Volume4"}));
    EXPECT_EQ(JsonList(show, "disks").size(), 3u);
    // Read again, the model has the three volumes and no missing member.
    RefreshHead();
    EXPECT_EQ(Volumes().size(), 3u);
    EXPECT_TRUE(LdmDriver().GetDisks().empty());
}

// A removal that cleans a disk out of its group changes memory only; its Commit writes it.
TEST_F(LdmDriverTest, ARemovalIsWrittenByCommitOnly) {
    RefreshHead();
    PSLdmDriver& driver = LdmDriver();
    PortionMap onDisk;
    for (const auto& [id, portion] : driver.GetPortions()) {
        for (uint32_t diskId : LocationDiskIds(portion.GetLocation())) {
            if (diskId == ids[3])
                onDisk.insert_or_assign(id, portion);
        }
    }
    std::vector<std::vector<uint8_t>> before;
    for (const std::string& path : paths)
        before.push_back(Fdisk::Testing::ReadFile(path));
    NamedVars::VarContainer vars;
    (void)vars.Set(Keys::RealOperation, true);
    (void)vars.Set(Keys::RemoveCleanup, true);
    ASSERT_TRUE(
        driver.Remove(TheComputer().GetFactory(), Manager().GetRawLayer(), onDisk, vars).IsEmpty());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_TRUE(Fdisk::Testing::ReadFile(paths[i]) == before[i]) << i;
    ASSERT_TRUE(driver.Commit().IsEmpty());
    std::vector<std::string> volumes = JsonList(
        Ldmtool({paths[0], paths[1], paths[2]}, "show diskgroup " + set.groupGuid), "volumes");
    std::sort(volumes.begin(), volumes.end());
    EXPECT_EQ(volumes, (std::vector<std::string>{"Raid1", "Stripe1", "Volume1", "Volume2"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

// When CORVALEN_LDM_VOLUMES_DIR names a directory (for tests/fixtures/ldm/check-volumes.sh): a
// file system made by mkfs.ext2 is written through the device of the simple, spanned, striped,
// mirrored and RAID-5 volume, and the directory gets the member images (disk1.img ...) and, per
// volume, its name, its size in sectors and the MD5 of what our device reads back (volumes.txt).
TEST_F(LdmDriverTest, KeepsVolumesForTheGuestWhenAsked) {
    const char* out = std::getenv("CORVALEN_LDM_VOLUMES_DIR");
    if (out == nullptr)
        GTEST_SKIP() << "CORVALEN_LDM_VOLUMES_DIR is not set";
    CORVALEN_REQUIRE_TOOL("mkfs.ext2");
    RefreshHead();
    std::string lines;
    for (const char* name : {"Volume1", "Volume2", "Stripe1", "Volume3", "Raid1"}) {
        SCOPED_TRACE(name);
        auto& location = const_cast<LdmLocation&>(VolumeNamed(name));
        SimpleDisk& device = *location.GetDisk();
        const uint64_t sectors = location.GetSize();
        const std::string fs = dir.MakeImage(std::string(name) + ".fs", sectors * kSectorSize);
        (void)TestSupport::ShellChecked("mkfs.ext2 -q -F -L " + std::string(name) + " '" + fs +
                                        "' 2>&1");
        std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(fs);
        ASSERT_TRUE(device.IoOp(SimpleDisk::kWrite, 0, bytes.data(), sectors).IsEmpty());
        std::vector<uint8_t> back(bytes.size());
        ASSERT_TRUE(device.IoOp(SimpleDisk::kRead, 0, back.data(), sectors).IsEmpty());
        ASSERT_TRUE(back == bytes);
        const std::string ours = dir.File(std::string(name) + ".ours");
        TestSupport::WriteFile(ours, std::string(back.begin(), back.end()));
        const std::string md5 =
            TestSupport::ShellChecked("md5sum < '" + ours + "' | cut -d' ' -f1");
        lines += std::string(name) + " " + std::to_string(sectors) + " " +
                 md5.substr(0, md5.find('\n')) + "\n";
    }
    for (size_t i = 0; i < paths.size(); ++i)
        (void)TestSupport::ShellChecked("cp --sparse=always '" + paths[i] + "' '" + out + "/disk" +
                                        std::to_string(i + 1) + ".img'");
    TestSupport::WriteFile(std::string(out) + "/volumes.txt", lines);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

// Deploy makes a basic disk a member of the group named by its GUID: ldmtool then reads the group
// over five disks, and the disk's partition stays as a simple volume.
TEST_F(LdmDriverTest, DeployMakesABasicDiskAMemberOfTheGroup) {
    const uint32_t basic = AddDosDisk("e.img", "start=2048, size=4096, type=83\\n", 65536);
    RefreshHead();
    PortionMap portions;
    for (const auto& [id, portion] : head) {
        LdmLowerLayerVisitor v(portion);
        if (v.mbr && v.mbrLocation->GetDiskId() == basic)
            portions.emplace(id, portion);
    }
    ASSERT_FALSE(portions.empty());
    Common::Guid guid;
    ASSERT_NE(Common::guid_from_string(set.groupGuid.c_str(), guid), 0);
    NamedVars::VarContainer vars;
    (void)vars.Set(Keys::GroupGuid, guid);
    const Error deployed =
        LdmDriver().Deploy(TheComputer().GetFactory(), Manager().GetRawLayer(), portions, vars);
    ASSERT_TRUE(deployed.IsEmpty()) << Testing::Text(deployed);
    std::vector<std::string> all = paths;
    all.push_back(images.at(basic));
    const std::string show = Ldmtool(all, "show diskgroup " + set.groupGuid);
    EXPECT_EQ(JsonList(show, "disks").size(), 5u);
    EXPECT_EQ(JsonList(show, "volumes").size(), set.volumes.size() + 1);
    RefreshHead();
    EXPECT_EQ(Volumes().size(), set.volumes.size() + 1);
    EXPECT_EQ(FreeSpaces().size(), 5u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

// Deploy where the computer has no disk group yet: the disk becomes the first member of a new
// group named "Dg0", which ldmtool reads with the disk's partition as its simple volume. A disk
// the driver did not read is refused with 0x101B5C, and nothing is written to it.
TEST_F(LdmDriverTest, DeployWithoutAGroupMakesOneAndRefusesADiskNotRead) {
    for (size_t i = 0; i < paths.size(); ++i)
        Wipe(i, 0);
    const uint32_t basic = AddDosDisk("e.img", "start=2048, size=4096, type=83\\n", 65536);
    const uint32_t unread = AddDosDisk("f.img", "start=2048, size=4096, type=83\\n", 65536);
    RefreshHead();
    // No disk is dynamic, so the manager keeps no dynamic-disk driver: one of the test's own.
    PSLdmDriver driver;
    (void)driver.GetVars().Set(Fdisk::Keys::StageID, static_cast<unsigned long>(stageId));
    (void)driver.GetVars().Set(Fdisk::Keys::ComputerID,
                               static_cast<unsigned long>(TheComputer().GetId()));
    const auto partitionsOf = [&](uint32_t diskId) {
        PortionMap portions;
        for (const auto& [id, portion] : head) {
            LdmLowerLayerVisitor v(portion);
            if (v.mbr && v.mbrLocation->GetDiskId() == diskId)
                portions.emplace(id, portion);
        }
        return portions;
    };
    NamedVars::VarContainer vars;
    (void)vars.Set(Keys::GroupGuid, Common::Guid{{0x42}});

    // The driver reads every disk but the second; Deploy is then asked for that one.
    DiskMap read;
    for (const auto& [id, disk] : TheComputer().GetDisks()) {
        if (id != unread)
            read.emplace(id, disk);
    }
    ASSERT_TRUE(driver.ProcessDisks(Manager().GetRawLayer(), head).IsEmpty());
    ASSERT_TRUE(driver.GetContext().groups.empty());
    ASSERT_TRUE(driver.ProcessDisks(read, head).IsEmpty());
    const std::vector<uint8_t> before = Fdisk::Testing::ReadFile(images.at(unread));
    EXPECT_EQ(Fdisk::Testing::ThrownCode([&] {
                  (void)driver.Deploy(TheComputer().GetFactory(), DiskMap{{unread, &Disk(unread)}},
                                      partitionsOf(unread), vars);
              }),
              Fdisk::Codes::kNoDisk);
    EXPECT_TRUE(Fdisk::Testing::ReadFile(images.at(unread)) == before);

    const Error deployed = driver.Deploy(TheComputer().GetFactory(), Manager().GetRawLayer(),
                                         partitionsOf(basic), vars);
    ASSERT_TRUE(deployed.IsEmpty()) << Testing::Text(deployed);
    ASSERT_EQ(driver.GetContext().groups.size(), 1u);
    EXPECT_EQ(driver.GetContext().groups.front()->name, "Dg0");
    EXPECT_EQ(driver.GetContext().groups.front()->index, 1u);
    const std::string scan = Ldmtool({images.at(basic)}, "scan");
    std::vector<std::string> groups;
    const std::regex guid("\"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\"");
    for (auto it = std::sregex_iterator(scan.begin(), scan.end(), guid);
         it != std::sregex_iterator(); ++it)
        groups.push_back((*it)[1]);
    ASSERT_EQ(groups.size(), 1u) << scan;
    const std::string show = Ldmtool({images.at(basic)}, "show diskgroup " + groups[0]);
    EXPECT_EQ(JsonValue(show, "name"), "Dg0");
    EXPECT_EQ(JsonList(show, "disks").size(), 1u);
    EXPECT_EQ(JsonList(show, "volumes").size(), 1u);
}

// GPT disks that sgdisk gave partitions of the LDM types but no database: the real drivers, with
// the dynamic-disk driver on top, show such a disk as the GPT driver reads it.
class LdmTypedGptDisks : public Gpt::Testing::GptModelTest {
public:
    void SetUp() override {
        GptModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sgdisk");
        CORVALEN_REQUIRE_TOOL("sha256sum");
    }
    void InstallDrivers() override { SetDriverMakers(SchemeDriverMakers()); }
    std::string Sha256(uint32_t disk) {
        return TestSupport::ShellChecked("sha256sum < '" + images.at(disk) + "'");
    }
    // Fills sectors of a disk's image with one byte value.
    void Fill(uint32_t disk, uint64_t sector, uint64_t count, uint8_t value) {
        Fdisk::Testing::WriteAt(images.at(disk), sector * kSectorSize,
                                std::vector<uint8_t>(count * kSectorSize, value));
    }
};

// Ten partitions, the eighth and ninth of the LDM metadata and LDM data types (in either order),
// over zeroed sectors or sectors of other data: the head layer holds the ten partitions that the
// GPT driver and sgdisk list, no free space over any of them, no error for the disk, and nothing
// is written.
TEST_F(LdmTypedGptDisks, ShowTheirGptPartitionsWithoutADatabase) {
    struct Case {
        const char* what;
        const char* eighth;
        const char* ninth;
        int fill;  // the byte the LDM partitions hold, -1 for the zeroes of a new image
    };
    const Case cases[] = {
        {"metadata, then data, zeroed", "4201", "4200", -1},
        {"data, then metadata, zeroed", "4200", "4201", -1},
        {"metadata, then data, of other data", "4201", "4200", 0xA5},
    };
    std::vector<uint32_t> disks;
    std::vector<std::string> sums;
    for (const Case& c : cases) {
        std::string layout;
        const char* types[10] = {"ef00", "0c01", "0700",   "8300",  "8200",
                                 "8300", "0700", c.eighth, c.ninth, "8300"};
        for (int i = 1; i <= 10; ++i) {
            const std::string n = std::to_string(i);
            layout += "-n " + n + ":0:+" + (i == 8 || i == 9 ? "2M" : "4M") + " -t " + n + ":" +
                      types[i - 1] + " ";
        }
        disks.push_back(AddSgdiskDisk("typed" + std::to_string(disks.size()) + ".img", layout));
        if (c.fill >= 0) {
            for (const Gpt::Testing::Partition& p :
                 Gpt::Testing::SgdiskPartitions(images.at(disks.back()))) {
                if (p.type == Common::guid_to_string(Gpt::kLdmMetadataType) ||
                    p.type == Common::guid_to_string(Gpt::kLdmDataType))
                    Fill(disks.back(), p.first, p.last - p.first + 1, static_cast<uint8_t>(c.fill));
            }
        }
        sums.push_back(Sha256(disks.back()));
    }
    Refresh();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const uint32_t disk = disks[i];
        std::vector<Gpt::Testing::Partition> sgdisk =
            Gpt::Testing::SgdiskPartitions(images.at(disk));
        for (Gpt::Testing::Partition& p : sgdisk) {
            p.name.clear();
            p.attributes = 0;
        }
        ASSERT_EQ(sgdisk.size(), 10u);
        EXPECT_EQ(HeadPartitions(disk), sgdisk);
        EXPECT_EQ(DriverPartitions(disk), sgdisk);
        for (auto& [id, portion] : Manager().GetHeadLayer()) {
            if (!portion.IsEmpty())
                continue;
            for (const Gpt::Testing::Partition& p : sgdisk) {
                for (uint32_t on : LocationDiskIds(portion.GetLocation())) {
                    const auto* g = dynamic_cast<const GptLocation*>(&portion.GetLocation());
                    EXPECT_FALSE(on == disk &&
                                 (g == nullptr || (g->GetStart() <= p.last &&
                                                   p.first < g->GetStart() + g->GetSize())))
                        << "free space " << id << " over " << p;
                }
            }
        }
        EXPECT_EQ(Manager().GetDiskErrors().count(disk), 0u);
        EXPECT_EQ(Sha256(disk), sums[i]);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm
