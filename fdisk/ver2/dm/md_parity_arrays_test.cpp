// RAID 4 and RAID 5 arrays built by Linux md (mdadm, in the Linux guest) read and written as
// parity plexes: every RAID 5 layout and several chunk sizes and member counts. The fixtures hold
// each array filled with its test pattern through md, which computed the parity. What the layer
// writes here is checked back in the guest by tests/fixtures/md-parity/check-written.sh, which
// also runs md's own parity check over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "fdisk/ver2/dm/plextor.h"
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
using Testing::MdArray;
using Testing::MdMember;
using Testing::MdPattern;

// md numbers the RAID 5 layouts left asymmetric 0, right asymmetric 1, left symmetric 2, right
// symmetric 3.
LayoutType FromMd(uint32_t mdLayout) {
    const LayoutType ours[] = {LayoutType::kLeftAsymmetric, LayoutType::kRightAsymmetric,
                               LayoutType::kLeftSymmetric, LayoutType::kRightSymmetric};
    return mdLayout < 4 ? ours[mdLayout] : static_cast<LayoutType>(mdLayout);
}

std::string FixtureDir() {
    return Testing::MdFixtureDir("md-parity");
}

class MdParity : public ::testing::Test {
protected:
    void SetUp() override {
        arrays = Testing::LoadMdLayout(FixtureDir());
        ASSERT_EQ(arrays.size(), 6u) << "layout.txt of " << FixtureDir();
    }

    // Fresh copies of the array's member images, and its plextor; the member in slot missing
    // (if any) is added as not present, as the builder adds a member that is gone.
    void Build(const std::string& name, int missing = -1) {
        const MdArray& array = arrays.at(name);
        plextor.reset();
        images.clear();
        disks.clear();
        for (const MdMember& member : array.members) {
            const std::string path = dir.path() + "/" + member.image;
            Testing::Gunzip(FixtureDir() + "/" + member.image + ".gz", path);
            Error error;
            images.push_back(OpenImage(path, error));
            ASSERT_NE(images.back(), nullptr) << path;
            disks[member.slot + 1] = images.back().get();
        }
        auto vars = Testing::PlexVars(array.level == "raid4" ? PlexType::kRaid4 : PlexType::kRaid5,
                                      array.chunk);
        ASSERT_FALSE(vars.Set(Keys::LayoutName, FromMd(array.mdLayout)));
        std::vector<Testing::ExtentSpec> extents;
        for (const MdMember& m : array.members)
            extents.push_back({m.slot, m.offset, m.sectors, m.slot + 1, int(m.slot) != missing});
        plextor = std::make_unique<Plextor>(NamedVars::VarContainer{});
        plexId = Testing::AddPlex(*plextor, vars, &disks, extents);
    }

    FastPlextorIO& Volume() { return plextor->GetIO(); }
    PlexIO& Plex() { return Testing::IoOf(*plextor, plexId); }

    // Reads the whole array in requests of varying sizes and compares with the pattern.
    void ExpectPattern(const std::string& name, uint32_t tag) {
        Testing::ExpectMdPattern(Volume(), arrays.at(name).sectors, tag, name);
    }

    // Writes the pattern of tag over the whole array in requests of whole stripes, single
    // sectors and odd sizes, so that stripes are written whole, in part and in several requests.
    void WritePattern(const std::string& name, uint32_t tag) {
        const MdArray& array = arrays.at(name);
        const uint64_t stripe = uint64_t{array.chunk} * (array.members.size() - 1);
        const uint64_t sizes[] = {stripe, 1, 77, 3 * stripe, 300, 31, stripe + 5};
        uint64_t first = 0;
        for (size_t i = 0; first < array.sectors; ++i) {
            const uint64_t n = std::min(sizes[i % 7], array.sectors - first);
            auto data = MdPattern(tag, first, n);
            ASSERT_FALSE(Volume().Io(SimpleDisk::kWrite, first, data.data(), n))
                << name << " at sector " << first;
            first += n;
        }
    }

    // The superblocks in front of the data are as md wrote them.
    void ExpectSuperblocksUntouched(const std::string& name) {
        for (const MdMember& member : arrays.at(name).members) {
            EXPECT_EQ(
                Fdisk::Testing::ReadFile(dir.path() + "/" + member.image, 0, member.offset * 512),
                Testing::GunzipHead(FixtureDir() + "/" + member.image + ".gz", member.offset * 512))
                << member.image;
        }
    }

    // Copies the member images to CORVALEN_MD_WRITTEN_DIR, when it names a directory, as
    // PREFIX + image name, for check-written.sh.
    void Keep(const std::string& name, const std::string& prefix) {
        const char* keep = std::getenv("CORVALEN_MD_WRITTEN_DIR");
        if (keep == nullptr)
            return;
        for (const MdMember& member : arrays.at(name).members) {
            ASSERT_EQ(0, TestSupport::Shell("cp '" + dir.path() + "/" + member.image + "' '" +
                                            keep + "/" + prefix + member.image + "'"));
        }
    }

    std::map<std::string, MdArray> arrays;
    TestSupport::Sandbox dir;
    std::vector<std::unique_ptr<ImageFileDisk>> images;
    DiskMap disks;
    std::unique_ptr<Plextor> plextor;
    uint32_t plexId = 0;
};

TEST_F(MdParity, EveryLayoutReadsAsMdWroteIt) {
    for (const auto& [name, array] : arrays) {
        SCOPED_TRACE(name);
        Build(name);
        ExpectPattern(name, array.tag);
        EXPECT_EQ(Plex().GetStatus(), PlexStatus::kHealthy);
    }
}

// The data of a missing member come back as the XOR of the others, parity included: the parity
// lies where md put it.
TEST_F(MdParity, AnyOneMissingMemberIsRebuiltFromParity) {
    for (const auto& [name, array] : arrays) {
        for (const MdMember& member : array.members) {
            SCOPED_TRACE(name + " without slot " + std::to_string(member.slot));
            Build(name, static_cast<int>(member.slot));
            ExpectPattern(name, array.tag);
            // Reads never need RAID 4's parity member while the data members answer.
            const bool parityOnly =
                array.level == "raid4" && member.slot == array.members.size() - 1;
            EXPECT_EQ(Plex().GetStatus(),
                      parityOnly ? PlexStatus::kHealthy : PlexStatus::kDegraded);
        }
    }
}

// Written whole, in part and across stripes, every array reads back, also with any one member
// missing (so the parity written covers the new data); md checks the parity once more.
TEST_F(MdParity, WritesKeepTheParityMdExpects) {
    for (const auto& [name, array] : arrays) {
        SCOPED_TRACE(name);
        Build(name);
        WritePattern(name, array.tag + 100);
        ExpectPattern(name, array.tag + 100);
        EXPECT_EQ(Plex().GetStatus(), PlexStatus::kHealthy);
        EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kHealthy);
        ExpectSuperblocksUntouched(name);
        Keep(name, "");
        // The same images read with one member left out.
        const std::vector<MdMember> members = array.members;
        std::vector<std::unique_ptr<ImageFileDisk>> written = std::move(images);
        for (const MdMember& member : members) {
            SCOPED_TRACE("without slot " + std::to_string(member.slot));
            auto vars = Testing::PlexVars(
                array.level == "raid4" ? PlexType::kRaid4 : PlexType::kRaid5, array.chunk);
            ASSERT_FALSE(vars.Set(Keys::LayoutName, FromMd(array.mdLayout)));
            std::vector<Testing::ExtentSpec> extents;
            for (const MdMember& m : members)
                extents.push_back({m.slot, m.offset, m.sectors, m.slot + 1, m.slot != member.slot});
            plextor = std::make_unique<Plextor>(NamedVars::VarContainer{});
            plexId = Testing::AddPlex(*plextor, vars, &disks, extents);
            ExpectPattern(name, array.tag + 100);
        }
    }
}

// Writes while a member is missing: the missing member's new data can only live in the parity.
// They read back through it here, and in the guest from the array assembled without that
// member, and again after md has rebuilt the member onto a fresh disk.
TEST_F(MdParity, WritesWithAMemberMissingLiveInTheParity) {
    struct Case {
        const char* name;
        int missing;
    };
    // A data member of a left and a right layout, and RAID 4's parity member.
    const Case cases[] = {{"raid5-la", 1}, {"raid5-rs", 0}, {"raid4-32", 3}};
    std::string list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t tag = arrays.at(c.name).tag + 200;
        Build(c.name, c.missing);
        WritePattern(c.name, tag);
        EXPECT_EQ(Plex().GetStatus(), PlexStatus::kDegraded);
        EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kHealthy);
        ExpectPattern(c.name, tag);
        ExpectSuperblocksUntouched(c.name);
        Keep(c.name, "degraded-");
        list += std::string(c.name) + " " + std::to_string(c.missing) + "\n";
    }
    if (const char* keep = std::getenv("CORVALEN_MD_WRITTEN_DIR"))
        std::ofstream(std::string(keep) + "/degraded.txt") << list;
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
