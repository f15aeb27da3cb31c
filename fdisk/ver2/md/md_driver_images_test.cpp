// The MD driver under the manager's refresh, with the real raw and MBR drivers, over the arrays
// Linux md built in the guest: the members of every superblock version (md-superblocks), and the
// whole-disk members of md-arrays and md-parity copied into 0xFD partitions of sfdisk images.
// Each array gives one MD portion in place of its member partitions, its disk reads the pattern
// md wrote, and what is written through it lands in the members' data areas alone.
//
// With CORVALEN_MD_WRITTEN_DIR set, the written member images are kept there for
// tests/fixtures/md-driver/check-written.sh, which checks them with the guest's md driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace Fdisk::MD {
namespace {
namespace CORVALEN_UNIT {

using DM::Testing::MdArray;
using DM::Testing::MdMember;
using DM::Testing::MdPattern;

constexpr uint64_t kPartitionStart = 2048;

// The levels the array disk maps; linear arrays have no size here.
bool IsMapped(const MdArray& array) {
    return array.level != "linear";
}

class MdDriverImages : public Mbr::Testing::MbrModelTest {
public:
    void SetUp() override {
        MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
    }

    struct Added {
        std::string path;
        MdMember member;
        std::vector<uint8_t> original;
    };

    // Adds a disk for every member of the array (but the one in slot skip). md-superblocks'
    // images are MBR disks already; the whole-disk members of the other fixtures are copied
    // into an 0xFD partition at sector 2048 of a new sfdisk image.
    void AddArray(const std::string& fixture, const std::string& name,
                  uint32_t skip = MdMember::kSpare - 1) {
        const MdArray& array = arrays.at(fixture).at(name);
        const std::string dirName = DM::Testing::MdFixtureDir(fixture);
        for (const MdMember& m : array.members) {
            if (m.slot == skip)
                continue;
            const std::string unpacked = dir.File("unpacked-" + m.image);
            DM::Testing::Gunzip(dirName + "/" + m.image + ".gz", unpacked);
            std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(unpacked);
            uint32_t id = 0;
            if (fixture == "md-superblocks") {
                id = AddImageDisk(m.image, bytes.size() / 512);
            } else {
                id =
                    AddDosDisk(m.image, "start=" + std::to_string(kPartitionStart) + ", type=fd\\n",
                               bytes.size() / 512 + kPartitionStart);
                bytes.insert(bytes.begin(), kPartitionStart * 512, 0);
                const std::vector<uint8_t> label =
                    Fdisk::Testing::ReadFile(images.at(id), 0, kPartitionStart * 512);
                std::copy(label.begin(), label.end(), bytes.begin());
            }
            Fdisk::Testing::WriteAt(images.at(id), 0, bytes);
            added[name].push_back({images.at(id), m, bytes});
            diskArray[id] = name;
        }
    }

    // The MD portions of the head layer by the array their members belong to.
    std::map<std::string, MDLocation*> ArrayPortions() {
        std::map<std::string, MDLocation*> out;
        for (const auto& [id, portion] : Manager().GetHeadLayer()) {
            auto* location = dynamic_cast<MDLocation*>(&portion.GetLocation());
            if (location == nullptr)
                continue;
            EXPECT_FALSE(location->GetMembers().empty());
            const std::string name = diskArray.at(location->GetMembers().front().diskId);
            for (const MDLocationMember& m : location->GetMembers())
                EXPECT_EQ(diskArray.at(m.diskId), name);
            EXPECT_EQ(out.count(name), 0u) << name;
            out[name] = location;
        }
        return out;
    }

    // No 0xFD partition is left in the head layer.
    void ExpectNoMemberPartitions() {
        for (const auto& [id, portion] : Manager().GetHeadLayer()) {
            if (auto* mbr = dynamic_cast<MbrLocation*>(&portion.GetLocation())) {
                EXPECT_NE(mbr->GetType(), 0xFDu) << "disk " << mbr->GetDiskId();
            }
        }
    }

    // Writes the pattern of tag + 100 over the whole array, reads it back, and checks that no
    // byte of a member outside its data area changed; keeps the images when asked.
    void WriteAndCheck(const std::string& fixture, const std::string& name, SimpleDisk& disk) {
        const MdArray& array = arrays.at(fixture).at(name);
        const uint64_t sizes[] = {1500, 1, 77, 4096, 31};
        uint64_t first = 0;
        for (size_t i = 0; first < array.sectors; ++i) {
            const uint64_t n = std::min(sizes[i % 5], array.sectors - first);
            auto data = MdPattern(array.tag + 100, first, n);
            ASSERT_FALSE(disk.IoOp(SimpleDisk::kWrite, first, data.data(), n))
                << name << " at " << first;
            first += n;
        }
        DM::Testing::ExpectMdPattern(disk, array.sectors, array.tag + 100, name);
        for (const Added& a : added.at(name)) {
            const std::vector<uint8_t> now = Fdisk::Testing::ReadFile(a.path);
            ASSERT_EQ(now.size(), a.original.size());
            const uint64_t from = (kPartitionStart + a.member.offset) * 512;
            const uint64_t to = from + a.member.sectors * 512;
            EXPECT_TRUE(std::equal(now.begin(), now.begin() + from, a.original.begin()))
                << a.member.image << ": bytes in front of the data changed";
            EXPECT_TRUE(std::equal(now.begin() + to, now.end(), a.original.begin() + to))
                << a.member.image << ": bytes behind the data changed";
            if (const char* keep = std::getenv("CORVALEN_MD_WRITTEN_DIR")) {
                ASSERT_EQ(0, TestSupport::Shell("cp '" + a.path + "' '" + keep + "/" +
                                                a.member.image + "'"));
            }
        }
    }

    std::map<std::string, std::map<std::string, MdArray>> arrays{
        {"md-superblocks", DM::Testing::LoadMdLayout(DM::Testing::MdFixtureDir("md-superblocks"))},
        {"md-arrays", DM::Testing::LoadMdLayout(DM::Testing::MdFixtureDir("md-arrays"))},
        {"md-parity", DM::Testing::LoadMdLayout(DM::Testing::MdFixtureDir("md-parity"))},
    };
    std::map<std::string, std::vector<Added>> added;
    std::map<uint32_t, std::string> diskArray;  // disk id to array name
};

// Every superblock version and level: one MD portion per array, sized as md sized it, reading
// md's pattern; the member partitions are gone from the head layer.
TEST_F(MdDriverImages, SuperblockFixturesGiveOneArrayEach) {
    const auto& layout = arrays.at("md-superblocks");
    ASSERT_EQ(layout.size(), 10u);
    for (const auto& [name, array] : layout)
        AddArray("md-superblocks", name);
    Testing::TraceLog log(1);
    Refresh();
    ExpectNoMemberPartitions();
    const auto portions = ArrayPortions();
    ASSERT_EQ(portions.size(), layout.size());
    size_t built = 0;
    for (const auto& text : log.Texts(33))
        built += text.rfind(u"Device was built level = ", 0) == 0;
    EXPECT_EQ(built, layout.size());
    for (const auto& [name, array] : layout) {
        SCOPED_TRACE(name);
        MDLocation& location = *portions.at(name);
        EXPECT_EQ(location.GetMembers().size(), array.members.size());
        if (!IsMapped(array)) {
            EXPECT_EQ(location.GetSize(), 0u);
            continue;
        }
        EXPECT_EQ(location.GetSize(), array.sectors);
        DM::Testing::ExpectMdPattern(*location.GetDisk(), array.sectors, array.tag, name);
    }
}

// What is written through the array disks stays in the members' data: 1.1 and 1.2 superblocks
// in front of the data and 0.90 and 1.0 ones behind them keep every byte.
TEST_F(MdDriverImages, WritesStayInTheMembersData) {
    const auto& layout = arrays.at("md-superblocks");
    for (const auto& [name, array] : layout) {
        if (IsMapped(array))
            AddArray("md-superblocks", name);
    }
    Refresh();
    const auto portions = ArrayPortions();
    for (const auto& [name, array] : layout) {
        if (!IsMapped(array))
            continue;
        SCOPED_TRACE(name);
        WriteAndCheck("md-superblocks", name, *portions.at(name)->GetDisk());
    }
}

// The whole-disk members of the plex layer's fixtures, each copied into an 0xFD partition.
TEST_F(MdDriverImages, WholeDiskMembersInPartitions) {
    std::vector<std::pair<std::string, std::string>> all;
    for (const char* fixture : {"md-arrays", "md-parity"}) {
        for (const auto& [name, array] : arrays.at(fixture)) {
            AddArray(fixture, name);
            all.emplace_back(fixture, name);
        }
    }
    Refresh();
    ExpectNoMemberPartitions();
    const auto portions = ArrayPortions();
    ASSERT_EQ(portions.size(), all.size());
    for (const auto& [fixture, name] : all) {
        SCOPED_TRACE(name);
        const MdArray& array = arrays.at(fixture).at(name);
        MDLocation& location = *portions.at(name);
        if (!IsMapped(array)) {
            std::vector<uint8_t> sector(512);
            EXPECT_EQ(location.GetDisk()->IoOp(SimpleDisk::kRead, 0, sector.data(), 1).GetCode(),
                      Codes::kIoRefused);
            continue;
        }
        EXPECT_EQ(location.GetSize(), array.sectors);
        DM::Testing::ExpectMdPattern(*location.GetDisk(), array.sectors, array.tag, name);
        WriteAndCheck(fixture, name, *location.GetDisk());
    }
}

// Clearing a disk that holds an array member: the MBR driver removes the table first, so the MD
// driver finds no partition left to give back its type; the clear succeeds, the table is gone and
// the other member's disk is untouched.
TEST_F(MdDriverImages, ClearingAMemberDiskRemovesItsTable) {
    AddArray("md-arrays", "raid1");
    Refresh();
    ASSERT_EQ(ArrayPortions().size(), 1u);
    std::vector<uint32_t> disks;
    for (const auto& [id, name] : diskArray)
        disks.push_back(id);
    ASSERT_EQ(disks.size(), 2u);
    const std::vector<uint8_t> other = Fdisk::Testing::ReadFile(images.at(disks[1]));
    NamedVars::VarContainer clear = Params();
    ASSERT_TRUE(clear.Set(Keys::DiskID, static_cast<unsigned long>(disks[0])).IsEmpty());
    EXPECT_TRUE(GetStage(stageId).ClearDisk(clear).IsEmpty());
    EXPECT_NE(TestSupport::Shell("sfdisk -d '" + images.at(disks[0]) + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(Fdisk::Testing::ReadFile(images.at(disks[1])), other);
}

// A parity array with a member missing, in every position: the missing column is rebuilt from
// the parity, and a RAID 1 reads from its other member whichever one is gone.
TEST_F(MdDriverImages, DegradedArraysRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"md-parity", "raid5-la"},
        {"md-parity", "raid5-rs"},
        {"md-parity", "raid4-32"},
        {"md-arrays", "raid1"},
    };
    for (const auto& [fixture, name] : cases) {
        const MdArray& array = arrays.at(fixture).at(name);
        for (const MdMember& gone : array.members) {
            SCOPED_TRACE(std::string(name) + " without slot " + std::to_string(gone.slot));
            TheComputer().ClearDisks();
            added.clear();
            diskArray.clear();
            AddArray(fixture, name, gone.slot);
            Refresh();
            const auto portions = ArrayPortions();
            ASSERT_EQ(portions.size(), 1u);
            MDLocation& location = *portions.at(name);
            EXPECT_EQ(location.GetMembers().size(), array.members.size() - 1);
            EXPECT_EQ(location.GetSize(), array.sectors);
            DM::Testing::ExpectMdPattern(*location.GetDisk(), array.sectors, array.tag, name);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::MD
