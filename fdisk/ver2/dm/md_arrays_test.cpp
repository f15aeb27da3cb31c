// Arrays built by Linux md (mdadm, in the Linux guest) read through the plex layer: linear as a
// spanned plex, RAID 0 as a striped plex, RAID 1 as a mirror of two simple plexes. The fixtures
// hold each array filled with its test pattern; what the layer writes here is checked back in
// the guest by tests/fixtures/md-arrays/check-written.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::ImageFileDisk;
using Fdisk::Testing::OpenImage;

using Testing::Gunzip;
using Testing::MdPattern;
using Array = Testing::MdArray;
using Member = Testing::MdMember;

std::string FixtureDir() {
    return Testing::MdFixtureDir("md-arrays");
}

class MdArrays : public ::testing::Test {
protected:
    void SetUp() override { arrays = Testing::LoadMdLayout(FixtureDir()); }

    // Opens the array's members (fresh copies of the fixture images) and builds its plextor.
    void Build(const std::string& name) {
        ASSERT_EQ(arrays.count(name), 1u) << "no " << name << " in " << FixtureDir();
        const Array& array = arrays.at(name);
        ASSERT_FALSE(array.members.empty());
        for (const Member& member : array.members) {
            const std::string path = dir.path() + "/" + member.image;
            Gunzip(FixtureDir() + "/" + member.image + ".gz", path);
            Error error;
            images.push_back(OpenImage(path, error));
            ASSERT_NE(images.back(), nullptr) << path;
            failing.push_back(std::make_unique<Testing::FailingDisk>(images.back().get()));
            disks[member.slot + 1] = failing.back().get();
        }
        plextor = std::make_unique<Plextor>(NamedVars::VarContainer{});
        std::vector<Testing::ExtentSpec> extents;
        if (array.level == "linear") {  // one sub-disk spanning the members in slot order
            for (const Member& m : array.members)
                extents.push_back({0, m.offset, m.sectors, m.slot + 1});
            plexes.push_back(Testing::AddPlex(*plextor, Testing::PlexVars(PlexType::kSimple),
                                              &disks, extents, &subject));
        } else if (array.level == "raid0") {  // one sub-disk per member
            for (const Member& m : array.members)
                extents.push_back({m.slot, m.offset, m.sectors, m.slot + 1});
            plexes.push_back(Testing::AddPlex(*plextor,
                                              Testing::PlexVars(PlexType::kStriped, array.chunk),
                                              &disks, extents, &subject));
        } else {  // raid1: one plex per member
            for (const Member& m : array.members) {
                plexes.push_back(Testing::AddPlex(*plextor, Testing::PlexVars(PlexType::kSimple),
                                                  &disks, {{0, m.offset, m.sectors, m.slot + 1}},
                                                  &subject));
            }
        }
    }

    // Reads the whole array in requests of varying sizes and compares with the pattern.
    void ExpectPattern(const std::string& name, uint32_t tag) {
        Testing::ExpectMdPattern(plextor->GetIO(), arrays.at(name).sectors, tag, name);
    }

    // Writes the pattern of tag + 100 over the whole array, then keeps the images when
    // CORVALEN_MD_WRITTEN_DIR names a directory for check-written.sh.
    void WriteAndKeep(const std::string& name) {
        const Array& array = arrays.at(name);
        const uint64_t step = 1500;
        for (uint64_t first = 0; first < array.sectors; first += step) {
            const uint64_t n = std::min(step, array.sectors - first);
            auto data = MdPattern(array.tag + 100, first, n);
            ASSERT_FALSE(plextor->GetIO().Io(SimpleDisk::kWrite, first, data.data(), n));
        }
        ExpectPattern(name, array.tag + 100);
        EXPECT_EQ(plextor->GetIO().GetStatus(), VolumeStatus::kHealthy);
        // The superblocks in front of the data are untouched.
        for (const Member& member : array.members) {
            const auto head =
                Fdisk::Testing::ReadFile(dir.path() + "/" + member.image, 0, member.offset * 512);
            EXPECT_EQ(head, Testing::GunzipHead(FixtureDir() + "/" + member.image + ".gz",
                                                member.offset * 512))
                << member.image;
        }
        if (const char* keep = std::getenv("CORVALEN_MD_WRITTEN_DIR")) {
            for (const Member& member : array.members) {
                ASSERT_EQ(0, TestSupport::Shell("cp '" + dir.path() + "/" + member.image + "' '" +
                                                keep + "/'"));
            }
        }
    }

    std::map<std::string, Array> arrays;
    TestSupport::Sandbox dir;
    std::vector<std::unique_ptr<ImageFileDisk>> images;
    std::vector<std::unique_ptr<Testing::FailingDisk>> failing;
    DiskMap disks;
    MessageSubject subject;
    std::unique_ptr<Plextor> plextor;
    std::vector<uint32_t> plexes;
};

TEST_F(MdArrays, LinearReadsAndWritesAsASpannedPlex) {
    Build("linear");
    ExpectPattern("linear", arrays.at("linear").tag);
    WriteAndKeep("linear");
}

TEST_F(MdArrays, Raid0ReadsAndWritesAsAStripedPlex) {
    Build("raid0");
    ASSERT_EQ(arrays.at("raid0").chunk, 32u);
    ExpectPattern("raid0", arrays.at("raid0").tag);
    WriteAndKeep("raid0");
}

TEST_F(MdArrays, Raid1ReadsAndWritesAsAMirror) {
    Build("raid1");
    ASSERT_EQ(plexes.size(), 2u);
    ExpectPattern("raid1", arrays.at("raid1").tag);
    WriteAndKeep("raid1");
}

// A member that stops answering: the mirror goes on from the other member, its extent is
// reported failed, the volume is degraded, and what was written reads back from the survivor.
TEST_F(MdArrays, Raid1GoesOnWhenAMemberFails) {
    struct Seen : MessageObserver {
        uint32_t disk = 0;
        void Notify(Message* message) override {
            struct Read : MessageVisitor {
                uint32_t* disk;
                explicit Read(uint32_t* disk) : disk(disk) {}
                void Visit(SubDiskErrorMessage* m) override { *disk = m->GetDiskId(); }
            } read(&disk);
            message->Accept(read);
        }
    };
    Build("raid1");
    auto seen = std::make_shared<Seen>();
    subject.Register(seen);
    const uint32_t tag = arrays.at("raid1").tag;
    failing[0]->Fail(SimpleDisk::kRead);
    failing[0]->Fail(SimpleDisk::kWrite);
    ExpectPattern("raid1", tag);
    EXPECT_EQ(seen->disk, 1u);
    EXPECT_EQ(plextor->GetIO().GetStatus(), VolumeStatus::kHealthy);
    auto data = MdPattern(tag + 100, 100, 50);
    ASSERT_FALSE(plextor->GetIO().Io(SimpleDisk::kWrite, 100, data.data(), 50));
    EXPECT_EQ(plextor->GetIO().GetStatus(), VolumeStatus::kDegraded);
    EXPECT_EQ(Testing::IoOf(*plextor, plexes[0]).GetStatus(), PlexStatus::kFailed);
    failing[0]->Heal();  // the failed extent stays failed: the member is not asked again
    std::vector<uint8_t> back(50 * 512);
    ASSERT_FALSE(plextor->GetIO().Io(SimpleDisk::kRead, 100, back.data(), 50));
    EXPECT_EQ(back, data);
    EXPECT_EQ(failing[0]->GetCalls(), failing[0]->GetFailures());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
