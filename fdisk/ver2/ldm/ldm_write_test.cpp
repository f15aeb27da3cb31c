// Basic disks made by sfdisk and sgdisk are made dynamic by our database layer, volumes of every
// layout are created on them and the group is stored; ldmtool (which refuses members whose
// committed sequences differ) must list what our records hold, sgdisk and sfdisk must show the
// partitions the conversion made, and our reader must load the same records back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
#include "fdisk/ver2/ldm/testing/ldm_writer.h"
#include "fdisk/ver2/ldm/testing/ldmtool.h"
#include "fdisk/ver2/ldm/testing/slot_reader.h"
#include "fdisk/ver2/mbr/testing/partition_tools.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/shell.h"

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

using Testing::ExpectLdmtoolShows;
using Testing::JsonList;
using Testing::JsonValue;
using Testing::kC;
using Testing::Ldmtool;
using Testing::LdmWriter;
using Testing::SgdiskPartitions;
using Testing::Text;

// Builds the group in memory first and stores it once at the end. Checks before Store look at what
// the conversion set in the records; checks after it compare the images with the records through
// ldmtool, sfdisk and our own reader.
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
    // On an MBR disk the public region runs from sector 63 up to the private region, so its size
    // is kC - 63 and the two regions touch without overlapping.
    EXPECT_EQ(std::make_pair(a.privateStart, a.publicStart), std::make_pair(kC, uint64_t{63}));
    EXPECT_EQ(a.publicSize, kC - 63);
    // The partition that held data is a simple volume over its extent, named first.
    const LdmRecord* kept = group->FindByName("Volume1");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(GetLayout(*kept), LdmVolType::kSimpleRestricted);
    // Subdisk starts count from the public region, not from the disk: a partition at sector 2048
    // becomes a subdisk at 2048 - 63 = 1985.
    EXPECT_EQ(SubdisksOf(*FirstPlex(*kept))[0]->subdisk.start, 2048u - 63);
    EXPECT_EQ(kept->volume.partitionType, 7u);

    Create(LdmVolType::kSimple, 2048, 0, {{&b, 2048}});
    Create(LdmVolType::kSpanned, 3000, 0, {{&b, 1000}, {&c, 2000}});
    // An entry of 0 sectors names the disk only; the share is worked out from the volume's size.
    // The spanned volume above spells its shares out instead, and they add up to it: 1000 + 2000 =
    // 3000.
    Create(LdmVolType::kStriped, 4096, 128, {{&c, 0}, {&d, 0}});
    Create(LdmVolType::kMirrored, 2048, 0, {{&b, 0}, {&d, 0}});
    LdmRecord& raid = Create(LdmVolType::kRaid5, 4096, 128, {{&b, 0}, {&c, 0}, {&d, 0}});
    LdmDiskGroup::SetDriveHint(raid, "R:");
    Create(LdmVolType::kSimpleRestricted, 1024, 0, {{&a, 1024}});
    Store();

    ExpectLdmtoolShows(paths, *group);
    const std::string dump = TestSupport::ShellChecked("sfdisk --dump '" + paths[0] + "'");
    // The old partition keeps its own table entry at the same start and size, and only its type
    // changes to 42. The padding inside the searched text is sfdisk's column layout and must match
    // exactly.
    EXPECT_NE(dump.find("start=        2048, size=        8192, type=42"), std::string::npos)
        << dump;
    // The marker written before the conversion shows that neither the conversion nor the store
    // moved or overwrote the partition's data.
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[0], 2048 * 512, 512), std::vector<uint8_t>(512, 0xA5));
    for (size_t i = 1; i < 4; ++i) {
        const std::string blank = TestSupport::ShellChecked("sfdisk --dump '" + paths[i] + "'");
        EXPECT_NE(blank.find("type=42"), std::string::npos) << blank;
    }
    ExpectReadBack(*group);
    // When CORVALEN_LDM_WRITTEN_DIR names a directory (for tests/fixtures/ldm/check-written.sh):
    // the disks as ldmwN.img and as ldmwN.txt the partitions the guest kernel's LDM reader must
    // list on each, every subdisk at its public region's start plus its start.
    if (const char* out = std::getenv("CORVALEN_LDM_WRITTEN_DIR")) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string name = std::string(out) + "/ldmw" + std::to_string(i + 1);
            (void)TestSupport::ShellChecked("cp --sparse=always '" + paths[i] + "' '" + name +
                                            ".img'");
            const LdmDisk* disk = context.FindDiskById(ids[i]);
            std::string lines = "# " + disk->displayName + " of the written group\n";
            for (const auto& r : group->records) {
                // A subdisk names its disk by the object id of the group's disk record, not by the
                // disk number, hence the comparison with objectId. Volume1 on the first disk gives
                // 63 + 1985 = 2048 and 8192, the partition's original place.
                if (r->type == kLdmPartitionRecord && r->subdisk.diskId == disk->objectId)
                    lines += std::to_string(disk->publicStart + r->subdisk.start) + " " +
                             std::to_string(r->subdisk.size) + "\n";
            }
            TestSupport::WriteFile(name + ".txt", lines);
        }
    }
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
    // Four disks make two plexes of two columns. Each plex holds all 4096 sectors, so each of its
    // two subdisks gets 4096 / 2 = 2048.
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
    // Reading back catches a lost or changed link between volume, plex and subdisk, which the
    // checks made before the store cannot see.
    ExpectReadBack(*group);
}

TEST_F(LdmWriter, GptDiskBecomesDynamicAndBasicAgain) {
    // The reserved partition takes 16 MiB, sectors 2048 to 34815, and the data partition 8 MiB,
    // the 16384 sectors from 34816 on. The sector numbers below follow from these two.
    AddGpt("g.img", "-n 1:2048:+16M -t 1:0c01 -n 2:0:+8M -t 2:0700");
    Fdisk::Testing::WriteAt(paths[0], 34816 * 512, std::vector<uint8_t>(512, 0x5A));
    Begin();
    LdmDisk& g = Dynamic(0);
    EXPECT_TRUE(g.gpt);
    // The private region is cut from the front of the reserved partition: sectors 2048 to 4095
    // hold the database, and what is left of that partition begins at 4096.
    EXPECT_EQ(std::make_pair(g.privateStart, g.privateSize),
              std::make_pair(uint64_t{2048}, uint64_t{2048}));
    // The public region begins right after the private one and so spans the rest of the reserved
    // partition too. It ends before sector 65503.
    EXPECT_EQ(std::make_pair(g.publicStart, g.publicSize),
              std::make_pair(uint64_t{4096}, uint64_t{65503 - 4096}));
    // The basic-data partition's data is a simple volume now.
    const LdmRecord* kept = group->FindByName("Volume1");
    ASSERT_NE(kept, nullptr);
    const LdmRecord& subdisk = *SubdisksOf(*FirstPlex(*kept))[0];
    // Counted from the public region's start at 4096, the data at sector 34816 lies at 30720. Its
    // length stays at 8 MiB, 16384 sectors.
    EXPECT_EQ(std::make_pair(subdisk.subdisk.start, subdisk.subdisk.size),
              std::make_pair(uint64_t{34816 - 4096}, uint64_t{16384}));
    Create(LdmVolType::kSimple, 4096, 0, {{&g, 4096}});
    Store();

    using Row = std::tuple<uint64_t, uint64_t, std::string>;
    // The table now has the database's partition, the shortened reserved partition and one data
    // partition. The last reaches from the old data's start to sector 65502, well past the old end
    // at 51199, so that new volumes fit behind the kept one.
    EXPECT_EQ(
        SgdiskPartitions(paths[0]),
        (std::vector<Row>{{2048, 4095, "4201"}, {4096, 34815, "0C01"}, {34816, 65502, "4200"}}));
    EXPECT_NE(TestSupport::ShellChecked("sgdisk -v '" + paths[0] + "'").find("No problems found"),
              std::string::npos);
    ExpectLdmtoolShows(paths, *group);
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[0], 34816 * 512, 512),
              std::vector<uint8_t>(512, 0x5A));
    ExpectReadBack(*group);

    // Made basic again once its volumes are gone.
    Begin();
    // Conversion back is refused while volumes lie on the disk, so the volumes must be deleted
    // first.
    EXPECT_EQ(ConvertDiskToBasic(*group, g, TheComputer().GetFactory()).GetCode(),
              Codes::kDiskNotEmpty);
    // Takes Volume1 while it exists and then Volume2; the loop ends when both lookups give null.
    // Each name is looked up anew because the deletion before may have removed its record.
    while (LdmRecord* volume = group->FindByName("Volume1") ? group->FindByName("Volume1")
                                                            : group->FindByName("Volume2"))
        DeleteVolume(*group, *volume, 0);
    // Writes the database without the volumes while the disk is still a member and the primary;
    // after the conversion the group has no primary to store to.
    Store();
    const Error basic = ConvertDiskToBasic(*group, g, TheComputer().GetFactory());
    ASSERT_TRUE(basic.IsEmpty()) << Text(basic);
    EXPECT_EQ(g.type, kLdmDiskBasic);
    EXPECT_TRUE(group->members.empty());
    EXPECT_EQ(group->primary, nullptr);
    // Only the shortened reserved partition remains. It is not grown back over sectors 2048 to
    // 4095, which belong to no partition once the database's entry is gone.
    EXPECT_EQ(SgdiskPartitions(paths[0]), (std::vector<Row>{{4096, 34815, "0C01"}}));
}

TEST_F(LdmWriter, MbrDiskBecomesBasicAgain) {
    AddDos("a.img", "");
    AddDos("b.img", "");
    Begin();
    LdmDisk& a = Dynamic(0);
    LdmDisk& b = Dynamic(1);
    // Half of the volume lies on each disk, so neither disk is empty and removing b affects a
    // volume that also has sectors on a.
    Create(LdmVolType::kSpanned, 4096, 0, {{&a, 2048}, {&b, 2048}});
    Store();
    Begin();
    // A disk that still holds a subdisk stays as it is.
    const std::vector<uint8_t> before = Fdisk::Testing::ReadFile(paths[1]);
    const size_t records = group->records.size();
    const Error refused = ConvertDiskToBasic(*group, b, TheComputer().GetFactory());
    EXPECT_EQ(refused.GetCode(), Codes::kDiskNotEmpty);
    EXPECT_EQ(refused.GetMessage(), u"Disk not empty (contatin volumes)");
    // The refusal must come before the first write and before any change to the records; the image
    // and the record count are both compared to prove it.
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[1]), before);
    EXPECT_EQ(group->records.size(), records);
    // Taken out of the volumes first, it goes.
    RemoveDiskFromVolumes(*group, b.objectId);
    // A spanned volume cannot live without one of its pieces, so taking b out removes the whole
    // volume, including the half on a.
    EXPECT_EQ(group->FindByName("Volume1"), nullptr);
    const Error basic = ConvertDiskToBasic(*group, b, TheComputer().GetFactory());
    ASSERT_TRUE(basic.IsEmpty()) << Text(basic);
    // Brings the remaining member's database up to date: without this store, a would still
    // describe b and the volume.
    Store();
    const std::string dump = TestSupport::ShellChecked("sfdisk --dump '" + paths[1] + "'");
    EXPECT_EQ(dump.find("type="), std::string::npos) << dump;
    // Sector 6 and the last sector of the private region held PRIVHEAD copies. Both must be zero,
    // or a later read could still take the disk for a dynamic one.
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[1], 6 * 512, 512), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(Fdisk::Testing::ReadFile(paths[1], (kC + 2047) * 512, 512),
              std::vector<uint8_t>(512, 0));
    EXPECT_EQ(group->members, (std::list<LdmDisk*>{&a}));
    ExpectReadBack(*group);
    // Only the first image is handed to ldmtool, because b no longer carries any database.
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
    // Each case breaks one demand of the conversion. The MBR partition ends before sector 65048
    // and leaves no room for the private region behind it. A reserved partition of 2048 sectors
    // would be used up by the database alone. In the last case the data begins at 2048, ahead of a
    // public region that would start behind the database at 18432 + 2048 = 20480, so its subdisk
    // would need a negative start.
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
        // The index comes from the element's address, which works only because c is a reference
        // into the array. It gives x0.img to x3.img, so no case reuses an earlier image.
        const std::string image = "x" + std::to_string(&c - cases) + ".img";
        if (c.gpt)
            AddGpt(image, c.layout);
        else
            AddDos(image, c.layout);
        Begin();
        // Images pile up from case to case, so the one under test is the last in paths. It is read
        // after Begin, just before the attempt.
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
        // Compared only after the refresh, so that a change left waiting in a driver and written
        // late would show up here as well.
        EXPECT_EQ(Fdisk::Testing::ReadFile(paths.back()), before);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

// od's view of the group name a PRIVHEAD copy carries.
std::string NameByOd(const std::string& path, uint64_t sector) {
    // Reads the name with od, independently of our own PRIVHEAD code. For sector 6 the offset is 6
    // * 512 + 240 = 3312. Only ten bytes are taken, so a longer name comes out cut; tr removes the
    // spaces and line ends od puts between characters.
    return TestSupport::ShellChecked("od -An -c -j " + std::to_string(sector * 512 + 0xF0) +
                                     " -N 10 '" + path + "' | tr -d ' \\n'");
}

// Each operation's result, stored, is what ldmtool and our reader see.
TEST_F(LdmWriter, EveryOperationStoresWhatLdmtoolReads) {
    for (const char* name : {"a.img", "b.img", "c.img", "d.img"})
        AddDos(name, "");
    Begin();
    std::vector<LdmDisk*> d;
    for (size_t i = 0; i < 4; ++i)
        d.push_back(&Dynamic(i));
    // Turns pairs of an index into d and a sector count into allocations, which name a disk by its
    // object id. It refers to d, so d must outlive the steps.
    const auto on = [&](std::vector<std::pair<size_t, uint64_t>> entries) {
        std::vector<LdmAllocation> list;
        for (const auto& [i, n] : entries)
            list.push_back({d[i]->objectId, n, 0});
        return list;
    };
    // The steps hold these references across changes and stores, so a step must not use a record
    // an earlier one deleted. Only span is deleted, and no later step touches it.
    LdmRecord& simple = Create(LdmVolType::kSimpleRestricted, 1000, 0, {{d[0], 1000}});
    LdmRecord& span = Create(LdmVolType::kSpanned, 3000, 0, {{d[1], 1000}, {d[2], 2000}});
    LdmRecord& raid = Create(LdmVolType::kRaid5, 2048, 128, {{d[1], 0}, {d[2], 0}, {d[3], 0}});
    LdmRecord& stripe = Create(LdmVolType::kStriped, 2048, 128, {{d[2], 0}, {d[3], 0}});
    // The order matters, as each step works on what the one before left. The plex lookups stand
    // inside the lambdas and so run when their step does: plex 1 of simple exists only after a
    // mirror has been added.
    const std::vector<std::pair<const char*, std::function<Error()>>> steps = {
        {"grow in place",
         [&] {
             // The size is the new total and the allocation only the addition: 1000 + 500 = 1500.
             // The mirrors below therefore ask for 1500 sectors.
             return GrowVolume(*group, simple, 1500, on({{0, 500}}), false, 0);
         }},
        {"shrink", [&] { return ShrinkVolume(*group, span, 800, 0); }},
        {"add a mirror",
         [&] {
             return AddMirror(*group, simple, on({{3, 1500}}), 0);
         }},
        {"break the mirror",
         [&] { return BreakMirror(*group, simple, *PlexesOf(simple)[0], nullptr, 0); }},
        {"add it again",
         [&] {
             // The second mirror goes to disk 2, which holds neither of the two plexes the volume
             // had before the break.
             return AddMirror(*group, simple, on({{2, 1500}}), 0);
         }},
        {"remove it", [&] { return RemoveMirror(*group, simple, *PlexesOf(simple)[1], 0); }},
        {"replace a column",
         [&] { return ReplaceRAID5Column(*group, raid, 2, d[0]->objectId, 0); }},
        {"delete",
         [&] {
             DeleteVolume(*group, span, 0);
             return Error();
         }},
        {"grow a stripe",
         [&] {
             return GrowVolume(*group, stripe, 4096, on({{2, 0}, {3, 0}}), false, 0);
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        const Error done = step();
        // A failed step ends the test, since the following steps would run on a state they were
        // not written for.
        ASSERT_TRUE(done.IsEmpty()) << Text(done);
        // Storing after every step ties a mismatch to the step named in the trace and also makes
        // each store replace the database of the one before.
        Store();
        // ldmtool knows no column of several partitions, as a grown stripe has them.
        if (std::string(name) != "grow a stripe")
            ExpectLdmtoolShows(paths, *group);
        ExpectReadBack(*group);
    }
    // Growing adds one more subdisk to each of the two columns, 2 * 2 = 4, instead of lengthening
    // those already there.
    EXPECT_EQ(SubdisksOf(*FirstPlex(stripe)).size(), 4u);
}

// Fuzz seeds for the target "ldm" from small disks our writer made dynamic, when
// CORVALEN_LDM_SEED_DIR names a directory.
TEST_F(LdmWriter, WritesFuzzSeedsWhenAsked) {
    const char* out = std::getenv("CORVALEN_LDM_SEED_DIR");
    // Without the variable the test reports itself as skipped, so an ordinary run writes nothing
    // outside its own images.
    if (out == nullptr)
        GTEST_SKIP() << "CORVALEN_LDM_SEED_DIR is not set";
    constexpr uint64_t kSmall = 16384;
    AddDos("m.img", "", kSmall);
    // The reserved partition has 4096 sectors here, of which the database takes 2048 and the other
    // 2048 stay reserved. One of exactly 2048 would be refused.
    AddGpt("g.img", "-n 1:2048:+2M -t 1:0c01 -n 2:0:+512K -t 2:0700", kSmall);
    Begin();
    LdmDisk& m = Dynamic(0);
    LdmDisk& g = Dynamic(1);
    Create(LdmVolType::kSpanned, 1500, 0, {{&m, 1000}, {&g, 500}});
    Create(LdmVolType::kStriped, 512, 64, {{&m, 0}, {&g, 0}});
    // A hint of 200 characters is longer than a 128-byte VBLK slot, so a record carrying it whole
    // needs more than one fragment and the seed covers joined records.
    LdmDiskGroup::SetDriveHint(Create(LdmVolType::kSimple, 256, 0, {{&m, 256}}),
                               std::string(200, 'h').c_str());
    Store();
    TestSupport::WriteFile(std::string(out) + "/written-mbr-disk",
                           Testing::FuzzSeed(paths[0], kSmall, m.privateStart));
    TestSupport::WriteFile(std::string(out) + "/written-gpt-disk",
                           Testing::FuzzSeed(paths[1], kSmall, g.privateStart));
}

// The foreign disks are laid out by the test builder, not by our writer, and the group is loaded
// step by step from the slots. The import is thus tested on a database our store did not produce.
class LdmImport : public LdmWriter {
public:
    // Two MBR disks of a foreign group (other host, other group) with a spanned volume over both,
    // read into the context beside our own, empty root group.
    void SetUp() override {
        LdmWriter::SetUp();
        // A skip in the base SetUp returns only from that function, so the derived one has to ask
        // and stop by itself.
        if (IsSkipped())
            return;
        for (const char* name : {"f1.img", "f2.img"}) {
            const std::string path = dir.MakeImage(name, Testing::kDiskSectors * 512);
            set.AddMbrDisk(path, Testing::kDiskSectors);
        }
        // The volume's 6000 sectors are 4000 on the first disk from start 100 and 2000 on the
        // second from start 200, the latter at volume offset 4000.
        set.AddVolume({"Volume1",
                       false,
                       6000,
                       {{2, 0, 0, {{0, 100, 4000, 0, 0}, {1, 200, 2000, 4000, 0}}}},
                       ""});
        set.Write();
        // The images must be complete before they are opened. Going through AddFailing lets a test
        // make single transfers of these disks fail.
        for (const Testing::BuiltDisk& d : set.disks)
            AddFailing(d.path);
        Begin();
        foreign = nullptr;
        for (size_t i = 0; i < 2; ++i) {
            // The context owns the disk; d and the pointers kept in disks only refer to it.
            LdmDisk& d = context.AddDisk(std::make_unique<LdmDisk>(context, &Disk(ids[i])));
            ASSERT_TRUE(d.Classify().IsEmpty());
            ASSERT_TRUE(d.ValidateDatabase().IsEmpty());
            // Both disks carry a copy of the same database, so the records are read from the first
            // one alone. Reading the second as well would add every record twice.
            if (foreign == nullptr) {
                foreign = &DetectDiskGroup(context, d);
                Testing::SlotRecords slots = Testing::ReadSlots(d);
                Testing::AddToGroup(slots, *foreign);
                Vmdb vmdb;
                const std::vector<uint8_t> bytes =
                    Fdisk::Testing::ReadFile(paths[i], d.configStart * 512, 512);
                std::copy(bytes.begin(), bytes.end(), vmdb.Bytes().begin());
                SetGroupVmdb(*foreign, vmdb);
                // The last slot in use is the last record's first slot plus its fragments minus 1:
                // a record of 2 fragments from slot 20 ends at 21. A store empties the old slots
                // up to here that the records no longer fill.
                foreign->highestSlot = set.firstSlots.back() + set.records.back().fragments - 1;
                foreign->primary = &d;
            }
            foreign->AddMember(d);
            // Subdisks name their disk by this id, so it must come from the group's own disk
            // record. The records have to be loaded by then, because the lookup's result is used
            // without a check.
            d.objectId = foreign->FindDiskRecordByGuid(d.diskGuid)->id;
            d.ComputePartitionalArea();
            d.GetLdmFreeSpaces();
            disks.push_back(&d);
        }
        foreign->members.reverse();
    }
    void StoreBoth() {
        Store();
        // Also works once the foreign group has given up its last disk: a group without a primary
        // stores nothing and succeeds.
        const Error stored = StoreGroup(*foreign);
        ASSERT_TRUE(stored.IsEmpty()) << Text(stored);
    }

    Testing::DynamicDiskSet set{"OTHERPC-Dg0"};
    LdmDiskGroup* foreign = nullptr;
    std::vector<LdmDisk*> disks;
};

TEST_F(LdmImport, AForeignGroupComesOverOneDiskAtATime) {
    ASSERT_NE(foreign->groupGuid, group->groupGuid);
    // A disk of another group is refused, and nothing changes.
    LdmDisk stranger(context, nullptr);
    // The stranger was never added to the foreign group. The member count after the call shows
    // that the refusal took nothing out of it.
    EXPECT_EQ(ImportForeignDisks(*group, *foreign, {&stranger}).GetCode(), Codes::kNoSuchDisk);
    EXPECT_EQ(foreign->members.size(), 2u);

    ASSERT_TRUE(ImportForeignDisks(*group, *foreign, {disks[0]}).IsEmpty());
    EXPECT_EQ(disks[0]->group, group);
    EXPECT_EQ(foreign->members, (std::list<LdmDisk*>{disks[1]}));
    // The imported disk was the foreign primary, so the role has to pass to the disk left behind;
    // otherwise that group could no longer be stored.
    EXPECT_EQ(foreign->primary, disks[1]);
    const LdmRecord* volume = group->FindByName("Volume1");
    ASSERT_NE(volume, nullptr);
    // The volume comes over whole although only one of its disks has: the missing part hangs on a
    // placeholder record with the second disk's GUID.
    EXPECT_EQ(GetLayout(*volume), LdmVolType::kSpanned);
    const LdmRecord* placeholder = group->FindDiskRecordByGuid(disks[1]->diskGuid);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->disk.flags, kLdmDiskPlaceholder);
    EXPECT_EQ(placeholder->importState, 2u);
    StoreBoth();
    const std::string shown = Ldmtool(paths, "show diskgroup " + group->groupGuid);
    EXPECT_EQ(JsonList(shown, "volumes"), (std::vector<std::string>{"Volume1"})) << shown;
    // The two disks are the imported one and the placeholder, which ldmtool lists although that
    // disk still belongs to the other group.
    EXPECT_EQ(JsonList(shown, "disks").size(), 2u);
    const std::string span = Ldmtool(paths, "show volume " + group->groupGuid + " Volume1");
    EXPECT_EQ(JsonValue(span, "type"), "spanned") << span;
    EXPECT_EQ(JsonValue(span, "size"), "6000");
    EXPECT_EQ(JsonValue(Ldmtool(paths, "show disk " + group->groupGuid + " " + placeholder->name),
                        "guid"),
              disks[1]->diskGuid);
    // The second disk still holds the foreign group.
    EXPECT_NE(Ldmtool(paths, "scan").find(foreign->groupGuid), std::string::npos);

    ASSERT_TRUE(ImportForeignDisks(*group, *foreign, {disks[1]}).IsEmpty());
    EXPECT_TRUE(foreign->members.empty());
    // The second import fills the placeholder instead of adding a disk record. The subdisks that
    // already name its id therefore stay valid, and only its flags and import state change.
    EXPECT_EQ(disks[1]->objectId, placeholder->id);
    EXPECT_EQ(placeholder->disk.flags, 0u);
    EXPECT_EQ(placeholder->importState, 1u);
    size_t volumes = 0;
    for (const auto& r : group->records)
        volumes += r->type == kLdmVolumeRecord ? 1 : 0;
    // Volume1 was in the second disk's database too. A count of one shows that the import
    // recognised it and did not add it again.
    EXPECT_EQ(volumes, 1u);
    StoreBoth();
    Testing::ExpectLdmtoolShows(paths, *group);
    EXPECT_EQ(Ldmtool(paths, "scan").find(foreign->groupGuid), std::string::npos);
    for (size_t i = 0; i < 2; ++i) {
        const uint64_t c = set.disks[i].privateStart;
        // These are the three places of a PRIVHEAD copy: sector 6, and 1856 and 2047 sectors into
        // the private region. All must name the new group, or a reader that falls back to another
        // copy would find the old one.
        for (uint64_t at : {uint64_t{6}, c + 1856, c + 2047})
            EXPECT_EQ(NameByOd(paths[i], at), "TESTPC-Dg0") << paths[i] << " " << at;
        EXPECT_EQ(disks[i]->privHead.GetGroupGuid(), group->groupGuid);
    }
    ExpectReadBack(*group);
}

// A PRIVHEAD copy that cannot be rewritten is reported; the import itself is complete.
TEST_F(LdmImport, APrivHeadThatCannotBeRewrittenIsReported) {
    failing[0]->Fail(SimpleDisk::kWrite, 6, 1);
    const Error imported = ImportForeignDisks(*group, *foreign, {disks[0]});
    // Healed before the checks, so that the fault set for sector 6 cannot affect anything that
    // follows.
    failing[0]->Heal();
    EXPECT_EQ(imported.GetCode(), Codes::kSectorIo);
    EXPECT_NE(Text(imported).find("FinalImportForeignDisk: error write PRIVHEAD: disk " +
                                  std::to_string(disks[0]->GetDiskId()) + " sector 6"),
              std::string::npos)
        << Text(imported);
    EXPECT_EQ(disks[0]->group, group);
    // The last copy carries the new name although the write to sector 6 failed, so one failure
    // does not keep the other copies from being rewritten.
    EXPECT_EQ(NameByOd(paths[0], set.disks[0].privateStart + 2047), "TESTPC-Dg0");
    // The old name has eleven characters and NameByOd reads ten, hence the missing 0 at the end.
    EXPECT_EQ(NameByOd(paths[0], 6), "OTHERPC-Dg");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm
