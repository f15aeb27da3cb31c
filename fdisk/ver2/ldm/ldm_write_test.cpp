// Basic disks made by sfdisk and sgdisk are made dynamic by our database layer, volumes of every
// layout are created on them and the group is stored; ldmtool (which refuses members whose
// committed sequences differ) must list what our records hold, sgdisk and sfdisk must show the
// partitions the conversion made, and our reader must load the same records back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/gpt/testing/gpt_model.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_create.h"
#include "fdisk/ver2/ldm/ldm_import.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_read.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/ldm/testing/ldm_builder.h"
#include "fdisk/ver2/ldm/testing/ldmtool.h"
#include "fdisk/ver2/ldm/testing/slot_reader.h"
#include "fdisk/ver2/mbr/testing/partition_tools.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/shell.h"

namespace Fdisk::Ldm {
namespace {

using Testing::JsonList;
using Testing::JsonValue;
using Testing::Ldmtool;

// 32 MiB disks: 1040 whole tracks of 63 sectors, the last track ends at 65519.
constexpr uint64_t kDiskSectors = 65536;
constexpr uint64_t kC = 65519 - 2048;

// The error's code and first message, for failure output.
std::string Text(const Error& error) {
    std::string text = std::to_string(error.GetCode()) + " ";
    for (char16_t c : error.GetMessage())
        text.push_back(static_cast<char>(c));
    return text;
}

class LdmWriter : public Gpt::Testing::GptModelTest {
public:
    void SetUp() override {
        GptModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("ldmtool");
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("sgdisk");
    }

    uint32_t AddDos(const std::string& name, const std::string& script) {
        const std::string path = dir.MakeImage(name, kDiskSectors * 512);
        Mbr::Testing::Label(path, "label: dos\\n" + script);
        return AddFailing(path);
    }
    uint32_t AddGpt(const std::string& name, const std::string& arguments) {
        const std::string path = dir.MakeImage(name, kDiskSectors * 512);
        (void)TestSupport::ShellChecked("sgdisk -o " + arguments + " '" + path + "' >/dev/null");
        return AddFailing(path);
    }
    uint32_t AddFailing(const std::string& path) {
        Error error;
        keep.push_back(Fdisk::Testing::OpenImage(path, error));
        EXPECT_TRUE(error.IsEmpty());
        auto device = std::make_unique<DM::Testing::FailingDisk>(keep.back().get());
        failing.push_back(device.get());
        const uint32_t id =
            TheComputer().AddDisk(std::make_unique<Fdisk::Testing::TestDisk>(std::move(device)));
        images[id] = path;
        ids.push_back(id);
        paths.push_back(path);
        return id;
    }
    // The model read again, and the context's view of the layers below the dynamic disks.
    void Begin() {
        Refresh();
        context.headLayer = Manager().GetHeadLayer();
        if (group == nullptr)
            group = &context.AddGroup(std::make_unique<LdmDiskGroup>(context, "TESTPC-Dg0"));
    }
    LdmDisk& Basic(size_t index) {
        LdmDisk& disk = context.AddDisk(std::make_unique<LdmDisk>(context, &Disk(ids[index])));
        EXPECT_TRUE(disk.Classify().IsEmpty());
        EXPECT_EQ(disk.type, kLdmDiskBasic);
        return disk;
    }
    LdmDisk& Dynamic(size_t index) {
        LdmDisk& disk = Basic(index);
        const Error made = CreateDatabase(*group, disk, TheComputer().GetFactory(), true);
        EXPECT_TRUE(made.IsEmpty()) << Text(made);
        return disk;
    }
    LdmRecord& Create(LdmVolType layout, uint64_t size, uint32_t stripe,
                      const std::vector<std::pair<LdmDisk*, uint64_t>>& on) {
        std::vector<LdmAllocation> list;
        for (const auto& [disk, n] : on)
            list.push_back({disk->objectId, n, 0});
        LdmVolume* handle = nullptr;
        const Error made = CreateVolume(*group, layout, size, 0, stripe, list, 7, &handle, 0);
        EXPECT_TRUE(made.IsEmpty()) << Text(made);
        return *handle->record;
    }
    void Store() {
        const Error stored = StoreGroup(*group);
        ASSERT_TRUE(stored.IsEmpty()) << Text(stored);
    }
    // Our reader over the images again: each dynamic disk's slots hold exactly the group's
    // records as packed, and its headers the group's name and one sequence number.
    void ExpectReadBack(const LdmDiskGroup& written) {
        Refresh();
        LdmContext again;
        again.headLayer = Manager().GetHeadLayer();
        std::map<uint64_t, std::vector<uint8_t>> expected;
        for (const auto& r : written.records)
            expected[r->id] = r->buffer;
        std::set<uint64_t> sequences;
        for (const LdmDisk* member : written.members) {
            if (member->type != kLdmDiskDynamic)
                continue;
            LdmDisk& d = again.AddDisk(std::make_unique<LdmDisk>(again, member->disk));
            ASSERT_TRUE(d.Classify().IsEmpty());
            ASSERT_EQ(d.type, kLdmDiskDynamic);
            ASSERT_TRUE(d.ValidateDatabase().IsEmpty());
            EXPECT_EQ(d.dbState, kLdmDbValid);
            EXPECT_EQ(d.groupGuid, written.groupGuid);
            EXPECT_EQ(d.groupName, written.name);
            sequences.insert(d.privHead.GetSequence());
            Testing::SlotRecords slots = Testing::ReadSlots(d);
            std::map<uint64_t, std::vector<uint8_t>> read;
            for (size_t i = 0; i < slots.records.size(); ++i) {
                ASSERT_TRUE(slots.unpacked[i]);
                read[slots.records[i]->id] = slots.records[i]->buffer;
            }
            EXPECT_EQ(read, expected) << d.diskGuid;
        }
        EXPECT_EQ(sequences.size(), 1u);
    }
    std::vector<std::string> Paths() const { return paths; }

    LdmContext context;
    LdmDiskGroup* group = nullptr;
    std::vector<uint32_t> ids;
    std::vector<std::string> paths;
    std::vector<DM::Testing::FailingDisk*> failing;
    std::vector<std::unique_ptr<SimpleDisk>> keep;
};

const char* LdmtoolType(LdmVolType layout) {
    switch (layout) {
        case LdmVolType::kSimpleRestricted:
        case LdmVolType::kSimple:
            return "simple";
        case LdmVolType::kSpanned:
            return "spanned";
        case LdmVolType::kStriped:
            return "striped";
        case LdmVolType::kMirrored:
        case LdmVolType::kRaid01:
            return "mirrored";
        default:
            return "RAID5";
    }
}

// What ldmtool lists of a stored group is what its records hold.
void ExpectLdmtoolShows(const std::vector<std::string>& paths, const LdmDiskGroup& group) {
    const std::string guid = group.groupGuid;
    const std::string shown = Ldmtool(paths, "show diskgroup " + guid);
    EXPECT_EQ(JsonValue(shown, "name"), group.name) << shown;
    std::vector<std::string> volumes, disks;
    for (auto it = group.records.rbegin(); it != group.records.rend(); ++it) {
        if ((*it)->type == kLdmVolumeRecord)
            volumes.push_back((*it)->name);
        if ((*it)->type == kLdmDiskRecord)
            disks.push_back((*it)->name);
    }
    std::vector<std::string> listedVolumes = JsonList(shown, "volumes");
    std::vector<std::string> listedDisks = JsonList(shown, "disks");
    std::sort(volumes.begin(), volumes.end());
    std::sort(disks.begin(), disks.end());
    std::sort(listedVolumes.begin(), listedVolumes.end());
    std::sort(listedDisks.begin(), listedDisks.end());
    EXPECT_EQ(listedVolumes, volumes);
    EXPECT_EQ(listedDisks, disks);
    for (const auto& r : group.records) {
        if (r->type == kLdmVolumeRecord) {
            SCOPED_TRACE(r->name);
            const std::string out = Ldmtool(paths, "show volume " + guid + " " + r->name);
            EXPECT_EQ(JsonValue(out, "type"), LdmtoolType(GetLayout(*r))) << out;
            EXPECT_EQ(JsonValue(out, "size"), std::to_string(r->volume.size));
            EXPECT_EQ(JsonValue(out, "chunk-size"), std::to_string(FirstPlex(*r)->plex.stripeSize));
            if (r->volume.driveHint.size() > 1) {
                EXPECT_EQ(JsonValue(out, "hint"), r->volume.driveHint);
            }
            size_t subdisks = 0;
            for (const LdmRecord* p : PlexesOf(*r))
                subdisks += SubdisksOf(*p).size();
            EXPECT_EQ(JsonList(out, "partitions").size(), subdisks);
        } else if (r->type == kLdmPartitionRecord) {
            SCOPED_TRACE(r->name);
            const std::string out = Ldmtool(paths, "show partition " + guid + " " + r->name);
            EXPECT_EQ(JsonValue(out, "start"), std::to_string(r->subdisk.start)) << out;
            EXPECT_EQ(JsonValue(out, "size"), std::to_string(r->subdisk.size));
            EXPECT_EQ(JsonValue(out, "disk"), r->parent2->name);
        }
    }
    for (const LdmDisk* d : group.members) {
        SCOPED_TRACE(d->displayName);
        const LdmRecord* record = group.FindById(d->objectId);
        ASSERT_NE(record, nullptr);
        const std::string out = Ldmtool(paths, "show disk " + guid + " " + record->name);
        EXPECT_EQ(JsonValue(out, "guid"), d->diskGuid) << out;
        EXPECT_EQ(JsonValue(out, "data-start"), std::to_string(d->publicStart));
        EXPECT_EQ(JsonValue(out, "data-size"), std::to_string(d->publicSize));
        EXPECT_EQ(JsonValue(out, "metadata-start"), std::to_string(d->privateStart));
        EXPECT_EQ(JsonValue(out, "metadata-size"), std::to_string(d->privateSize));
    }
}

TEST_F(LdmWriter, MbrDisksBecomeDynamicAndHoldVolumesOfEveryLayout) {
    AddDos("a.img", "start=2048, size=8192, type=7\\n");
    AddDos("b.img", "");
    AddDos("c.img", "");
    AddDos("d.img", "");
    // The partition's data stays where it was.
    Fdisk::Testing::WriteAt(paths[0], 2048 * 512, std::vector<uint8_t>(512, 0xA5));
    Begin();
    LdmDisk& a = Dynamic(0);
    LdmDisk& b = Dynamic(1);
    LdmDisk& c = Dynamic(2);
    LdmDisk& d = Dynamic(3);
    EXPECT_EQ(group->primary, &a);
    EXPECT_EQ(std::make_pair(a.privateStart, a.publicStart), std::make_pair(kC, uint64_t{63}));
    EXPECT_EQ(a.publicSize, kC - 63);
    // The partition that held data is a simple volume over its extent, named first.
    const LdmRecord* kept = group->FindByName("Volume1");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(GetLayout(*kept), LdmVolType::kSimpleRestricted);
    EXPECT_EQ(SubdisksOf(*FirstPlex(*kept))[0]->subdisk.start, 2048u - 63);
    EXPECT_EQ(kept->volume.partitionType, 7u);

    Create(LdmVolType::kSimple, 2048, 0, {{&b, 2048}});
    Create(LdmVolType::kSpanned, 3000, 0, {{&b, 1000}, {&c, 2000}});
    Create(LdmVolType::kStriped, 4096, 128, {{&c, 0}, {&d, 0}});
    Create(LdmVolType::kMirrored, 2048, 0, {{&b, 0}, {&d, 0}});
    LdmRecord& raid = Create(LdmVolType::kRaid5, 4096, 128, {{&b, 0}, {&c, 0}, {&d, 0}});
    LdmDiskGroup::SetDriveHint(raid, "R:");
    Create(LdmVolType::kSimpleRestricted, 1024, 0, {{&a, 1024}});
    Store();

    ExpectLdmtoolShows(Paths(), *group);
    const std::string dump = TestSupport::ShellChecked("sfdisk --dump '" + paths[0] + "'");
    EXPECT_NE(dump.find("start=        2048, size=        8192, type=42"), std::string::npos)
        << dump;
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[0], 2048 * 512, 512), std::vector<uint8_t>(512, 0xA5));
    for (size_t i = 1; i < 4; ++i) {
        const std::string blank = TestSupport::ShellChecked("sfdisk --dump '" + paths[i] + "'");
        EXPECT_NE(blank.find("type=42"), std::string::npos) << blank;
    }
    ExpectReadBack(*group);
}

// ldmtool knows no mirror of striped plexes (it drops the whole group), so RAID 0+1 is read back
// by our reader alone.
TEST_F(LdmWriter, Raid01OverFourDisksReadsBack) {
    for (const char* name : {"a.img", "b.img", "c.img", "d.img"})
        AddDos(name, "");
    Begin();
    std::vector<LdmDisk*> disks;
    for (size_t i = 0; i < 4; ++i)
        disks.push_back(&Dynamic(i));
    LdmRecord& volume = Create(LdmVolType::kRaid01, 4096, 64,
                               {{disks[0], 0}, {disks[1], 0}, {disks[2], 0}, {disks[3], 0}});
    EXPECT_EQ(GetLayout(volume), LdmVolType::kRaid01);
    EXPECT_EQ(volume.volume.opt80, 4096u);
    for (const LdmRecord* plex : PlexesOf(volume)) {
        EXPECT_EQ(plex->plex.columns, 2u);
        for (const LdmRecord* s : SubdisksOf(*plex))
            EXPECT_EQ(s->subdisk.size, 2048u);
    }
    Store();
    ExpectReadBack(*group);
}

// sgdisk's partitions of an image as (first, last, type code).
std::vector<std::tuple<uint64_t, uint64_t, std::string>> SgdiskPartitions(const std::string& path) {
    std::vector<std::tuple<uint64_t, uint64_t, std::string>> out;
    std::istringstream lines(TestSupport::ShellChecked("sgdisk -p '" + path + "'"));
    std::string line;
    bool table = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Number", 0) == 0) {
            table = true;
            continue;
        }
        std::istringstream words(line);
        uint64_t number = 0, first = 0, last = 0;
        std::string size, unit, code;
        if (table && words >> number >> first >> last >> size >> unit >> code)
            out.emplace_back(first, last, code);
    }
    return out;
}

TEST_F(LdmWriter, GptDiskBecomesDynamicAndBasicAgain) {
    AddGpt("g.img", "-n 1:2048:+16M -t 1:0c01 -n 2:0:+8M -t 2:0700");
    Fdisk::Testing::WriteAt(paths[0], 34816 * 512, std::vector<uint8_t>(512, 0x5A));
    Begin();
    LdmDisk& g = Dynamic(0);
    EXPECT_TRUE(g.gpt);
    EXPECT_EQ(std::make_pair(g.privateStart, g.privateSize),
              std::make_pair(uint64_t{2048}, uint64_t{2048}));
    EXPECT_EQ(std::make_pair(g.publicStart, g.publicSize),
              std::make_pair(uint64_t{4096}, uint64_t{65503 - 4096}));
    // The basic-data partition's data is a simple volume now.
    const LdmRecord* kept = group->FindByName("Volume1");
    ASSERT_NE(kept, nullptr);
    const LdmRecord& subdisk = *SubdisksOf(*FirstPlex(*kept))[0];
    EXPECT_EQ(std::make_pair(subdisk.subdisk.start, subdisk.subdisk.size),
              std::make_pair(uint64_t{34816 - 4096}, uint64_t{16384}));
    Create(LdmVolType::kSimple, 4096, 0, {{&g, 4096}});
    Store();

    using Row = std::tuple<uint64_t, uint64_t, std::string>;
    EXPECT_EQ(
        SgdiskPartitions(paths[0]),
        (std::vector<Row>{{2048, 4095, "4201"}, {4096, 34815, "0C01"}, {34816, 65502, "4200"}}));
    EXPECT_NE(TestSupport::ShellChecked("sgdisk -v '" + paths[0] + "'").find("No problems found"),
              std::string::npos);
    ExpectLdmtoolShows(Paths(), *group);
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[0], 34816 * 512, 512),
              std::vector<uint8_t>(512, 0x5A));
    ExpectReadBack(*group);

    // Made basic again once its volumes are gone.
    Begin();
    EXPECT_EQ(ConvertDiskToBasic(*group, g, TheComputer().GetFactory()).GetCode(),
              Codes::kDiskNotEmpty);
    while (LdmRecord* volume = group->FindByName("Volume1") ? group->FindByName("Volume1")
                                                            : group->FindByName("Volume2"))
        DeleteVolume(*group, *volume, 0);
    Store();
    const Error basic = ConvertDiskToBasic(*group, g, TheComputer().GetFactory());
    ASSERT_TRUE(basic.IsEmpty()) << Text(basic);
    EXPECT_EQ(g.type, kLdmDiskBasic);
    EXPECT_TRUE(group->members.empty());
    EXPECT_EQ(group->primary, nullptr);
    EXPECT_EQ(SgdiskPartitions(paths[0]), (std::vector<Row>{{4096, 34815, "0C01"}}));
}

TEST_F(LdmWriter, MbrDiskBecomesBasicAgain) {
    AddDos("a.img", "");
    AddDos("b.img", "");
    Begin();
    LdmDisk& a = Dynamic(0);
    LdmDisk& b = Dynamic(1);
    Create(LdmVolType::kSpanned, 4096, 0, {{&a, 2048}, {&b, 2048}});
    Store();
    Begin();
    // A disk that still holds a subdisk stays as it is.
    const std::vector<uint8_t> before = Fdisk::Testing::ReadFile(paths[1]);
    const size_t records = group->records.size();
    const Error refused = ConvertDiskToBasic(*group, b, TheComputer().GetFactory());
    EXPECT_EQ(refused.GetCode(), Codes::kDiskNotEmpty);
    EXPECT_EQ(refused.GetMessage(), u"Disk not empty (contatin volumes)");
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[1]), before);
    EXPECT_EQ(group->records.size(), records);
    // Taken out of the volumes first, it goes.
    RemoveDiskFromVolumes(*group, b.objectId);
    EXPECT_EQ(group->FindByName("Volume1"), nullptr);
    const Error basic = ConvertDiskToBasic(*group, b, TheComputer().GetFactory());
    ASSERT_TRUE(basic.IsEmpty()) << Text(basic);
    Store();
    const std::string dump = TestSupport::ShellChecked("sfdisk --dump '" + paths[1] + "'");
    EXPECT_EQ(dump.find("type="), std::string::npos) << dump;
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[1], 6 * 512, 512), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[1], (kC + 2047) * 512, 512),
              std::vector<uint8_t>(512, 0));
    EXPECT_EQ(group->members, (std::list<LdmDisk*>{&a}));
    ExpectReadBack(*group);
    ExpectLdmtoolShows({paths[0]}, *group);
}

// Disks that cannot be made dynamic are refused before anything is written.
TEST_F(LdmWriter, DisksWithoutRoomAreRefusedUntouched) {
    struct Case {
        const char* name;
        bool gpt;
        const char* layout;
        const char16_t* text;
    };
    const Case cases[] = {
        {"a partition reaching into the private region", false, "start=2048, size=63000, type=7\\n",
         u"No space on disk for create LDM database"},
        {"no Microsoft Reserved partition", true, "-n 1:2048:0 -t 1:0700",
         u"Microsoft Reserved partition not found"},
        {"a Microsoft Reserved partition of 2048 sectors", true, "-n 1:2048:4095 -t 1:0c01",
         u"No space on disk for create LDM database"},
        {"data before the Microsoft Reserved partition", true,
         "-n 1:2048:+8M -t 1:0700 -n 2:0:+16M -t 2:0c01",
         u"Basic data partition lies before the Microsoft Reserved partition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = "x" + std::to_string(&c - cases) + ".img";
        if (c.gpt)
            AddGpt(image, c.layout);
        else
            AddDos(image, c.layout);
        Begin();
        const std::vector<uint8_t> before = Fdisk::Testing::ReadFile(paths.back());
        LdmDisk& disk = Basic(paths.size() - 1);
        const size_t records = group->records.size();
        const Error refused = CreateDatabase(*group, disk, TheComputer().GetFactory(), true);
        EXPECT_EQ(refused.GetCode(), Codes::kNoRoomForDatabase);
        EXPECT_EQ(refused.GetMessage(), c.text);
        EXPECT_EQ(disk.type, kLdmDiskBasic);
        EXPECT_EQ(group->records.size(), records);
        EXPECT_TRUE(group->members.empty());
        // Nothing pending in the drivers either.
        Refresh();
        EXPECT_EQ(Fdisk::Testing::ReadFile(paths.back()), before);
    }
}

}  // namespace
}  // namespace Fdisk::Ldm
