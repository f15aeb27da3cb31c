#include "fdisk/ver2/locations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"

namespace Fdisk {
namespace {

// Records which visit each location calls.
class KindRecorder : public LocationVisitor {
public:
    void Visit(MbrLocation&) override { kinds.push_back("mbr"); }
    void Visit(GptLocation&) override { kinds.push_back("gpt"); }
    void Visit(LdmLocation&) override { kinds.push_back("ldm"); }
    void Visit(SFLocation&) override { kinds.push_back("sf"); }
    void Visit(RawLocation&) override { kinds.push_back("raw"); }
    void Visit(ApplePTLocation&) override { kinds.push_back("apple"); }
    void Visit(MDLocation&) override { kinds.push_back("md"); }
    void Visit(MDLiveLocation&) override { kinds.push_back("md live"); }
    void Visit(UnsupportedLocation&) override { kinds.push_back("unsupported"); }
    std::vector<std::string> kinds;
};

TEST(Locations, EachKindVisitsItsOwnKindAndClonesKeepIt) {
    Testing::MemoryDisk disk(100);
    auto window = std::make_shared<Testing::WindowDisk>(&disk, 10, 20);
    struct Case {
        std::string kind;
        std::unique_ptr<PSPortion::Location> location;
        SimpleDisk* device;
        std::vector<uint32_t> disks;
    };
    std::vector<Case> cases;
    cases.push_back({"mbr", std::make_unique<MbrLocation>(1, 10, 20, window), window.get(), {1}});
    cases.push_back({"gpt", std::make_unique<GptLocation>(2, 10, 20, window), window.get(), {2}});
    cases.push_back(
        {"ldm",
         std::make_unique<LdmLocation>(
             std::map<uint32_t, LdmLocation::Extent>{{0, {4, 0, 8}}, {1, {3, 8, 8}}}, window),
         window.get(),
         {4, 3}});
    cases.push_back({"sf", std::make_unique<SFLocation>(5, &disk), &disk, {5}});
    cases.push_back({"raw", std::make_unique<RawLocation>(6, &disk), &disk, {6}});
    cases.push_back(
        {"apple", std::make_unique<ApplePTLocation>(7, 10, 20, window), window.get(), {7}});
    cases.push_back({"md",
                     std::make_unique<MDLocation>(
                         std::vector<MDLocation::Member>{{8, 0}, {9, MDLocation::kMissingMember}}),
                     nullptr,
                     {8}});
    cases.push_back({"md live", std::make_unique<MDLiveLocation>(), nullptr, {}});
    cases.push_back({"unsupported",
                     std::make_unique<UnsupportedLocation>(
                         10, std::vector<UnsupportedLocation::Record>{{11, 0, 1}, {12, 5, 1}}),
                     nullptr,
                     {11, 12}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<PSPortion::Location> clone = c.location->Clone();
        c.location.reset();  // the clone stands on its own
        KindRecorder recorder;
        clone->Accept(recorder);
        EXPECT_EQ(recorder.kinds, std::vector<std::string>{c.kind});
        EXPECT_EQ(clone->GetDisk(), c.device);
        EXPECT_EQ(LocationDiskIds(*clone), c.disks);
    }
}

// A partition's window is shared by the location and its clones and lives as long as the last of
// them.
TEST(Locations, SharedViewOutlivesTheLocationThatMadeIt) {
    Testing::MemoryDisk disk(100);
    disk.Bytes()[30 * 512] = 0x5A;
    auto source = std::make_unique<MbrLocation>(
        1, 30, 10, std::make_shared<Testing::WindowDisk>(&disk, 30, 10));
    std::unique_ptr<PSPortion::Location> clone = source->Clone();
    EXPECT_EQ(clone->GetDisk(), source->GetDisk());
    source.reset();
    std::vector<uint8_t> sector(512);
    ASSERT_TRUE(clone->GetDisk()->IoOp(SimpleDisk::kRead, 0, sector.data(), 1).IsEmpty());
    EXPECT_EQ(sector[0], 0x5A);
    const auto& mbr = static_cast<MbrLocation&>(*clone);
    EXPECT_EQ(mbr.GetDiskId(), 1u);
    EXPECT_EQ(mbr.GetStart(), 30u);
    EXPECT_EQ(mbr.GetSize(), 10u);
}

TEST(Locations, WholeDiskKindsCoverTheDisk) {
    Testing::MemoryDisk disk(2048);
    const RawLocation raw(3, &disk);
    EXPECT_EQ(raw.GetStart(), 0u);
    EXPECT_EQ(raw.GetSectorCount(), 2048u);
    const SFLocation sf(3, &disk);
    EXPECT_EQ(sf.GetSize(), 2048u);
    // A location without a device covers nothing and hands out none.
    RawLocation none(4, nullptr);
    EXPECT_EQ(none.GetSectorCount(), 0u);
    EXPECT_EQ(none.GetDisk(), nullptr);
    LdmLocation freeSpace({{0, {4, 100, 50}}});
    EXPECT_EQ(freeSpace.GetDisk(), nullptr);
}

}  // namespace
}  // namespace Fdisk
