// Compound disks over device mappers built with the plex-building operations, the way the MD
// driver and the dynamic-disk driver build them: over the member images of the arrays that Linux
// md made in the guest (tests/fixtures/md-arrays), linear as one spanned plex, RAID 0 as one
// striped plex, RAID 1 as two plexes of one sub-disk each.
#include "fdisk/ver2/compound_disk.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plex_building.h"
#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/open_image.h"
#include "tests/support/sandbox.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using DM::Testing::FailingDisk;
using DM::Testing::MdArray;
using DM::Testing::MdPattern;

NamedVars::VarContainer PlexVars(DM::PlexType type, unsigned int chunk = 0) {
    NamedVars::VarContainer vars;
    EXPECT_FALSE(vars.Set(DM::Keys::PlexTypeName, type));
    if (chunk != 0) {
        EXPECT_FALSE(vars.Set(DM::Keys::ChunkSize, chunk));
    }
    return vars;
}

std::string FixtureDir() {
    return DM::Testing::MdFixtureDir("md-arrays");
}

// The geometry the MD location gives its arrays.
Geometry ArrayGeometry(uint64_t sectors) {
    return {4, 2, sectors / 8 - 1};
}

class CompoundDiskOverMd : public ::testing::Test {
protected:
    void SetUp() override { arrays = DM::Testing::LoadMdLayout(FixtureDir()); }

    // Fresh copies of the array's member images, behind disks that can be told to fail, keyed
    // by slot + 1 in the member map.
    void OpenMembers(const std::string& name) {
        ASSERT_EQ(arrays.count(name), 1u) << "no " << name << " in " << FixtureDir();
        for (const DM::Testing::MdMember& member : arrays.at(name).members) {
            const std::string path = dir.path() + "/" + member.image;
            DM::Testing::Gunzip(FixtureDir() + "/" + member.image + ".gz", path);
            Error error;
            images.push_back(Testing::OpenImage(path, error));
            ASSERT_NE(images.back(), nullptr) << path;
            failing.push_back(std::make_unique<FailingDisk>(images.back().get()));
            members[member.slot + 1] = failing.back().get();
        }
    }

    // Builds the array's mapper as its driver would, leaving out the members named absent
    // (their sub-disks are not usable), and the compound disk over it.
    std::shared_ptr<CompoundDisk> Build(const std::string& name,
                                        const std::vector<uint32_t>& absent = {}) {
        const MdArray& array = arrays.at(name);
        DM::DiskMap present = members;
        for (uint32_t slot : absent)
            present.erase(slot + 1);
        const bool striped = array.level == "raid0";
        const NamedVars::VarContainer vars =
            PlexVars(striped ? DM::PlexType::kStriped : DM::PlexType::kSimple, array.chunk);
        DM::DeviceMapperPtr mapper = DM::CreateDeviceMapper(vars, present);
        uint32_t plex = 0;
        for (const DM::Testing::MdMember& m : array.members) {
            const bool usable = present.count(m.slot + 1) == 1;
            if (array.level == "raid1") {  // a plex of its own for every member
                plex = DM::AddPlex(mapper, vars);
                DM::AddSubDisk(mapper, plex, {0, m.offset, m.sectors, m.slot + 1, usable});
                continue;
            }
            if (plex == 0)
                plex = DM::AddPlex(mapper, vars);
            // Linear: one sub-disk spanning the members in slot order; RAID 0: one per member.
            const uint32_t column = striped ? m.slot : 0;
            DM::AddSubDisk(mapper, plex, {column, m.offset, m.sectors, m.slot + 1, usable});
        }
        observers = &mapper->GetObservers();
        return std::make_shared<CompoundDisk>(DM::TransferDeviceMapper(mapper), array.sectors - 1,
                                              512, ArrayGeometry(array.sectors));
    }

    // Reads the whole array through the disk in requests of varying sizes and compares with the
    // pattern; ranges of the absent members are expected to fail.
    void ExpectPattern(SimpleDisk& disk, const std::string& name) {
        const MdArray& array = arrays.at(name);
        DM::Testing::ExpectMdPattern(disk, array.sectors, array.tag, name);
    }

    std::map<std::string, MdArray> arrays;
    TestSupport::Sandbox dir;
    std::vector<std::unique_ptr<ImageFileDisk>> images;
    std::vector<std::unique_ptr<FailingDisk>> failing;
    DM::DiskMap members;
    DM::MessageSubject* observers = nullptr;
};

TEST_F(CompoundDiskOverMd, EachLevelReadsItsPatternBack) {
    for (const char* name : {"linear", "raid0", "raid1"}) {
        SCOPED_TRACE(name);
        images.clear(), failing.clear(), members.clear();
        OpenMembers(name);
        const std::shared_ptr<CompoundDisk> disk = Build(name);
        EXPECT_EQ(disk->GetLastSector(), arrays.at(name).sectors - 1);
        EXPECT_EQ(disk->GetSectorSize(), 512u);
        EXPECT_EQ(disk->GetGeometry(), ArrayGeometry(arrays.at(name).sectors));
        ExpectPattern(*disk, name);
    }
}

// Writes through the disk land on the members where md put the data: what is written reads back
// through a mapper built anew over the same images.
TEST_F(CompoundDiskOverMd, WritesReachTheMembers) {
    OpenMembers("raid0");
    const MdArray& array = arrays.at("raid0");
    {
        const std::shared_ptr<CompoundDisk> disk = Build("raid0");
        auto data = MdPattern(array.tag + 100, 0, array.sectors);
        ASSERT_FALSE(disk->IoOp(SimpleDisk::kWrite, 0, data.data(), array.sectors));
    }
    arrays.at("raid0").tag += 100;
    const std::shared_ptr<CompoundDisk> again = Build("raid0");
    ExpectPattern(*again, "raid0");
}

// A member that is absent gives a sub-disk that is not usable: a mirror reads everything from
// the other member and never asks the absent one; a spanned array fails exactly the range that
// lies on it.
TEST_F(CompoundDiskOverMd, AbsentMemberGivesAnUnusableSubDisk) {
    OpenMembers("raid1");
    const std::shared_ptr<CompoundDisk> mirror = Build("raid1", {0});
    const auto& plexes = mirror->GetMapper()->GetPlextor().GetPlexes();
    ASSERT_EQ(plexes.size(), 2u);
    const auto& first = dynamic_cast<const DM::SimplePlex&>(*plexes.begin()->second);
    const auto& second = dynamic_cast<const DM::SimplePlex&>(*plexes.rbegin()->second);
    ASSERT_EQ(first.GetExtents().size(), 1u);
    EXPECT_TRUE(first.GetExtents()[0].IsFailed());
    EXPECT_FALSE(second.GetExtents()[0].IsFailed());
    ExpectPattern(*mirror, "raid1");
    EXPECT_EQ(failing[0]->GetCalls(), 0u);
    EXPECT_EQ(failing[1]->GetFailures(), 0u);

    images.clear(), failing.clear(), members.clear();
    OpenMembers("linear");
    const std::shared_ptr<CompoundDisk> spanned = Build("linear", {1});
    const MdArray& linear = arrays.at("linear");
    const uint64_t onSecond = linear.members[0].sectors;  // the second member's first sector
    std::vector<uint8_t> data(512);
    ASSERT_FALSE(spanned->IoOp(SimpleDisk::kRead, onSecond - 1, data.data(), 1));
    EXPECT_EQ(data, MdPattern(linear.tag, onSecond - 1, 1));
    EXPECT_EQ(spanned->IoOp(SimpleDisk::kRead, onSecond, data.data(), 1).GetCode(),
              DM::Codes::kReadFailed);
    const uint64_t onThird = onSecond + linear.members[1].sectors;
    ASSERT_FALSE(spanned->IoOp(SimpleDisk::kRead, onThird, data.data(), 1));
    EXPECT_EQ(data, MdPattern(linear.tag, onThird, 1));
}

// Observers of the mapper hear of a failing member in the order they registered; one whose last
// owner let it go is skipped.
TEST_F(CompoundDiskOverMd, ObserversAreToldInOrderAndAReleasedOneIsSkipped) {
    struct Recorder : DM::MessageObserver {
        Recorder(std::vector<std::string>& log, std::string name) : log(log), name(name) {}
        void Notify(DM::Message* message) override {
            struct Read : DM::MessageVisitor {
                uint32_t disk = 0;
                void Visit(DM::SubDiskErrorMessage* m) override { disk = m->GetDiskId(); }
            } read;
            message->Accept(read);
            log.push_back(name + " " + std::to_string(read.disk));
        }
        std::vector<std::string>& log;
        std::string name;
    };
    OpenMembers("raid1");
    const std::shared_ptr<CompoundDisk> disk = Build("raid1");
    std::vector<std::string> log;
    auto first = std::make_shared<Recorder>(log, "first");
    auto released = std::make_shared<Recorder>(log, "released");
    auto third = std::make_shared<Recorder>(log, "third");
    ASSERT_NE(observers, nullptr);
    EXPECT_EQ(observers->GetSize(), 0u);
    observers->Register(nullptr);
    EXPECT_EQ(observers->GetSize(), 0u);
    observers->Register(first);
    observers->Register(released);
    observers->Register(third);
    released.reset();
    EXPECT_EQ(observers->GetSize(), 3u);  // the entry stays

    failing[0]->Fail(SimpleDisk::kRead);
    ExpectPattern(*disk, "raid1");  // the mirror reads on from the other member
    EXPECT_EQ(log, (std::vector<std::string>{"first 1", "third 1"}));
}

// The mapper lives as long as the disk does, and goes with it.
TEST(CompoundDisk, OwnsItsMapper) {
    Testing::MemoryDisk member(64);
    DM::DeviceMapperPtr mapper =
        DM::CreateDeviceMapper(NamedVars::VarContainer{}, DM::DiskMap{{1, &member}});
    const uint32_t plex = DM::AddPlex(mapper, PlexVars(DM::PlexType::kSimple));
    DM::AddSubDisk(mapper, plex, {0, 8, 32, 1, true});
    std::weak_ptr<DM::DeviceMapper> watch;
    {
        auto disk = std::make_shared<CompoundDisk>(std::move(mapper), 31, 512, Geometry{4, 2, 3});
        EXPECT_EQ(mapper, nullptr);
        watch = disk->GetMapper();
        std::vector<uint8_t> data(512, 0x3C);
        ASSERT_FALSE(disk->IoOp(SimpleDisk::kWrite, 2, data.data(), 1));
        EXPECT_EQ(member.Bytes()[10 * 512], 0x3C);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

// The disk checks no bounds of its own: a request beyond its last sector goes to the mapper,
// whose refusal comes back as the request's result. A sector size the mapper does not count in
// lets nothing through.
TEST(CompoundDisk, PassesRequestsToTheMapperUnchanged) {
    Testing::MemoryDisk member(64);
    auto build = [&] {
        DM::DeviceMapperPtr mapper =
            DM::CreateDeviceMapper(NamedVars::VarContainer{}, DM::DiskMap{{1, &member}});
        DM::AddSubDisk(mapper, DM::AddPlex(mapper, PlexVars(DM::PlexType::kSimple)),
                       {0, 0, 64, 1, true});
        return mapper;
    };
    // The disk claims fewer sectors than the mapper holds: the mapper decides.
    CompoundDisk disk(build(), 15, 512, Geometry{4, 2, 1});
    std::vector<uint8_t> data(2 * 512, 0x11);
    EXPECT_FALSE(disk.IoOp(SimpleDisk::kWrite, 40, data.data(), 2));
    EXPECT_EQ(member.Bytes()[41 * 512], 0x11);
    EXPECT_EQ(disk.IoOp(SimpleDisk::kRead, 63, data.data(), 2).GetCode(),
              DM::Codes::kBeyondSubDisk);
    EXPECT_FALSE(disk.IoOp(SimpleDisk::kRereadPartitionTable, 0, nullptr, 0));

    CompoundDisk large(build(), 7, 4096, Geometry{4, 2, 1});
    EXPECT_EQ(large.IoOp(SimpleDisk::kWrite, 0, data.data(), 1).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(member.Bytes()[0], 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
