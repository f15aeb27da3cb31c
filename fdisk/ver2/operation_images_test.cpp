// The planned operations through the real stage with the program's drivers, on images that
// sfdisk (MBR with logical partitions), sgdisk (GPT) and parted (Apple map) made: each create,
// change, delete and clear shows in `sfdisk -d`/`sfdisk -V`, `sgdisk -v`/`sgdisk -p`, `parted
// print` and `partx --show`, steps that follow a create find its portion without reading the
// disks again, and a refused step leaves every image byte-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fdisk/ver2/applept/driver_keys.h"
#include "fdisk/ver2/applept/testing/apple_tools.h"
#include "fdisk/ver2/gpt/driver_keys.h"
#include "fdisk/ver2/gpt/testing/gpt_model.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/operation.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "tests/support/shell.h"

namespace Fdisk::Operation {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::ReadFile;
using Fdisk::Testing::ThrownCode;
using MbrPartition = Mbr::Testing::Partition;

// A primary partition, an extended one with two logical partitions and room for a third.
constexpr const char* kDosScript =
    "start=2048, size=8192, type=83\\n"
    "start=12288, size=100000, type=5\\n"
    "start=14336, size=8192, type=7\\n"
    "start=24576, size=8192, type=c\\n";
constexpr const char* kGptLayout =
    "-n 1:2048:+4M -t 1:ef00 -c 1:'EFI system' -n 2:0:+8M -t 2:0700 -c 2:data";
constexpr const char* kMacLayout = "mkpart boot hfs 1MiB 5MiB mkpart root ext2 5MiB 13MiB";

class OperationImages : public Gpt::Testing::GptModelTest {
protected:
    void SetUp() override {
        GptModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("sgdisk");
        CORVALEN_REQUIRE_TOOL("parted");
        CORVALEN_REQUIRE_TOOL("partx");
    }
    Stage& TheStage() { return GetStage(stageId); }
    uint32_t AddMacDisk(const std::string& name, const std::string& layout) {
        const uint32_t id = AddImageDisk(name, kSectors);
        (void)ApplePT::Testing::Run("parted -s '" + images.at(id) + "' mklabel mac " + layout);
        return id;
    }
    // Every image's bytes, to show that a refused step wrote nothing.
    std::map<uint32_t, std::vector<uint8_t>> Images() {
        std::map<uint32_t, std::vector<uint8_t>> bytes;
        for (const auto& [id, path] : images)
            bytes[id] = ReadFile(path);
        return bytes;
    }
    // A move onto another partition: refused, and nothing is written.
    template <typename StartKey>
    void ExpectRefusedMove(uint32_t portionId, const StartKey& start, unsigned long long to) {
        const auto unchanged = Images();
        NamedVars::VarContainer overlap = Volume(portionId);
        EXPECT_TRUE(overlap.Set(start, to).IsEmpty());
        EXPECT_EQ(ThrownCode([&] { (void)TheStage().ChangePortion(overlap); }),
                  Codes::kCannotChangePortion);
        EXPECT_EQ(Images(), unchanged);
    }
    // A volume over the portion, as the layer above the stage names partitions.
    NamedVars::VarContainer Volume(uint32_t portionId) { return OnVolume(portionId); }
    // The head layer's portion of a kind on a disk that starts at a sector.
    template <typename Location>
    uint32_t HeadAt(uint32_t diskId, uint64_t start, bool empty = false) {
        for (auto& [id, portion] : Manager().GetHeadLayer()) {
            const auto* l = dynamic_cast<const Location*>(&portion.GetLocation());
            if (l != nullptr && l->GetDiskId() == diskId && l->GetStart() <= start &&
                start < l->GetStart() + l->GetSize() && portion.IsEmpty() == empty &&
                (empty || l->GetStart() == start))
                return id;
        }
        ADD_FAILURE() << "no portion at " << start;
        return 0;
    }
    // parted's view of the map: (first, count, name) of each partition, the map's own entry left
    // out.
    std::vector<ApplePT::Testing::PartedLine> Parted(uint32_t diskId) {
        std::vector<ApplePT::Testing::PartedLine> lines;
        for (const auto& line : ApplePT::Testing::PartedLines(images.at(diskId))) {
            if (line.number != 0 && line.name != "Apple")
                lines.push_back({0, line.first, line.count, line.name});
        }
        return lines;
    }
    NamedVars::VarContainer NewMacEntry(uint32_t diskId, uint64_t start, uint64_t size,
                                        const std::string& name) {
        NamedVars::VarContainer vars = On(HeadAt<ApplePTLocation>(diskId, start, true));
        EXPECT_TRUE(vars.Set(Keys::DiskID, static_cast<unsigned long>(diskId)).IsEmpty());
        EXPECT_TRUE(
            vars.Set(ApplePT::Keys::Start, static_cast<unsigned long long>(start)).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::Size, static_cast<unsigned long long>(size)).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::PartitionType, ApplePT::kHFS).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::FriendlyName, name).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::Attributes, 0x7Ful).IsEmpty());
        return vars;
    }
    NamedVars::VarContainer ClearOf(uint32_t diskId) {
        NamedVars::VarContainer vars = Params();
        EXPECT_TRUE(vars.Set(Keys::DiskID, static_cast<unsigned long>(diskId)).IsEmpty());
        return vars;
    }
    // Whether a tool finds any partition table on the image.
    bool ToolsFindATable(uint32_t diskId) {
        const std::string& path = images.at(diskId);
        std::string parted;
        const bool partedKnows =
            TestSupport::Shell("parted -m -s '" + path + "' print 2>&1", &parted) == 0 &&
            parted.find(":unknown:") == std::string::npos;
        return partedKnows || TestSupport::Shell("sfdisk -d '" + path + "' >/dev/null 2>&1") == 0 ||
               TestSupport::Shell("partx --show '" + path + "' >/dev/null 2>&1") == 0;
    }
};

// Create a logical partition, change it and delete it, each step straight after the one before:
// the layers show each change without a refresh that reads the disks.
TEST_F(OperationImages, MbrWithLogicalPartitions) {
    const uint32_t disk = AddDosDisk("dos.img", kDosScript);
    Refresh();
    const std::vector<MbrPartition> before = Mbr::Testing::SfdiskPartitions(images.at(disk));
    ASSERT_EQ(before.size(), 3u);

    // A logical partition over two cylinders: the driver puts its EBR on the cylinder's start.
    const CreateResult created =
        TheStage().CreatePortion(NewPartition(disk, 3 * kCyl, 2 * kCyl, false, 0x83));
    ASSERT_TRUE(created.error.IsEmpty()) << std::hex << created.error.GetCode();
    // The head layer holds the new partition under the id the create reported, where the
    // disk has it.
    const auto& made = dynamic_cast<const MbrLocation&>(
        GetPortion(stageId, computerId, created.portionId).GetLocation());
    EXPECT_GT(made.GetStart(), 3 * kCyl);
    EXPECT_LE(made.GetStart() + made.GetSize(), 5 * kCyl);
    std::vector<MbrPartition> expected = before;
    expected.push_back({made.GetStart(), made.GetSize(), 0x83});
    EXPECT_EQ(Mbr::Testing::SfdiskPartitions(images.at(disk)), expected);
    EXPECT_TRUE(Mbr::Testing::SfdiskFindsNoProblem(images.at(disk)))
        << Mbr::Testing::SfdiskVerify(images.at(disk));
    EXPECT_EQ(Mbr::Testing::PartxPartitions(images.at(disk)), expected);
    EXPECT_EQ(HeadAt<MbrLocation>(disk, made.GetStart()), created.portionId);
    {
        // A logical partition past the disk's end is refused and writes nothing.
        const auto unchanged = Images();
        const NamedVars::VarContainer tooLarge =
            NewPartition(disk, 5 * kCyl, kSectors, false, 0x83);
        EXPECT_EQ(ThrownCode([&] { (void)TheStage().CreatePortion(tooLarge); }),
                  Codes::kCannotCreatePortion);
        EXPECT_EQ(Images(), unchanged);
        EXPECT_EQ(Disk(disk).locked, 0);
    }

    NamedVars::VarContainer change = Volume(created.portionId);
    EXPECT_TRUE(change.Set(Mbr::Keys::Type, 0x07ul).IsEmpty());
    ASSERT_TRUE(TheStage().ChangePortion(change).IsEmpty());
    expected.back().type = 0x07;
    EXPECT_EQ(Mbr::Testing::SfdiskPartitions(images.at(disk)), expected);

    // Over the next logical partition.
    ExpectRefusedMove(created.portionId, Mbr::Keys::Start, 30000);

    ASSERT_TRUE(TheStage().DeletePortion(Volume(created.portionId)).IsEmpty());
    EXPECT_EQ(Mbr::Testing::SfdiskPartitions(images.at(disk)), before);
    EXPECT_TRUE(Mbr::Testing::SfdiskFindsNoProblem(images.at(disk)));
    EXPECT_EQ(ThrownCode([&] { (void)GetPortion(stageId, computerId, created.portionId); }),
              Codes::kNoPortion);
    // What the layers show is what the disk holds.
    EXPECT_EQ(Mbr::Testing::Ranges(MbrModelTest::HeadPartitions(disk)),
              Mbr::Testing::Ranges(before));

    ASSERT_TRUE(TheStage().ClearDisk(ClearOf(disk)).IsEmpty());
    EXPECT_FALSE(ToolsFindATable(disk));
    EXPECT_TRUE(MbrModelTest::HeadPartitions(disk).empty());
}

// The two-phase family runs a create, a change of what it created and a delete of it.
TEST_F(OperationImages, TwoPhaseRunOfSeveral) {
    const uint32_t disk = AddDosDisk("dos.img", kDosScript);
    Refresh();
    const std::vector<MbrPartition> before = Mbr::Testing::SfdiskPartitions(images.at(disk));

    uint32_t made = 0;
    {
        Operations::Create create(NewPartition(disk, 3 * kCyl, 2 * kCyl, false, 0x83));
        EXPECT_EQ(ThrownCode([&] { (void)create.GetPortionId(); }), Codes::kNoVolume);
        ASSERT_TRUE(create.Execute().IsEmpty());
        made = create.GetPortionId();
    }
    NamedVars::VarContainer retype = On(made);
    EXPECT_TRUE(retype.Set(Mbr::Keys::Type, 0x82ul).IsEmpty());
    {
        Operations::Change change(retype);
        ASSERT_TRUE(change.Execute().IsEmpty());
    }
    const auto& location =
        dynamic_cast<const MbrLocation&>(GetPortion(stageId, computerId, made).GetLocation());
    std::vector<MbrPartition> expected = before;
    expected.push_back({location.GetStart(), location.GetSize(), 0x82});
    EXPECT_EQ(Mbr::Testing::SfdiskPartitions(images.at(disk)), expected);
    {
        Operations::Delete remove(On(made));
        ASSERT_TRUE(remove.Execute().IsEmpty());
    }
    EXPECT_EQ(Mbr::Testing::SfdiskPartitions(images.at(disk)), before);
    EXPECT_TRUE(Mbr::Testing::SfdiskFindsNoProblem(images.at(disk)));
    EXPECT_EQ(Disk(disk).locked, 0);
}

TEST_F(OperationImages, Gpt) {
    const uint32_t disk = AddSgdiskDisk("gpt.img", kGptLayout);
    Refresh();
    const std::string& path = images.at(disk);
    const std::vector<Gpt::Testing::Partition> before = Gpt::Testing::SgdiskPartitions(path);
    ASSERT_EQ(before.size(), 2u);

    const CreateResult created =
        TheStage().CreatePortion(NewGptPartition(disk, 32768, 16384, Gpt::kBasicDataType));
    ASSERT_TRUE(created.error.IsEmpty()) << std::hex << created.error.GetCode();
    EXPECT_TRUE(Gpt::Testing::SgdiskFindsNoProblem(path)) << Gpt::Testing::SgdiskVerify(path);
    std::vector<Gpt::Testing::Partition> now = Gpt::Testing::SgdiskPartitions(path);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[2].first, 32768u);
    EXPECT_EQ(now[2].last, 32768u + 16384 - 1);

    NamedVars::VarContainer change = Volume(created.portionId);
    EXPECT_TRUE(change.Set(Gpt::Keys::FriendlyName, UString(u"renamed")).IsEmpty());
    EXPECT_TRUE(change.Set(Mbr::Keys::Size, 8192ull).IsEmpty());
    ASSERT_TRUE(TheStage().ChangePortion(change).IsEmpty());
    now = Gpt::Testing::SgdiskPartitions(path);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[2].name, "renamed");
    EXPECT_EQ(now[2].last, 32768u + 8192 - 1);
    EXPECT_TRUE(Gpt::Testing::SgdiskFindsNoProblem(path));
    EXPECT_EQ(Gpt::Testing::PartxExtents(path).size(), 3u);

    // Over the first partition.
    ExpectRefusedMove(created.portionId, Mbr::Keys::Start, 4096);

    ASSERT_TRUE(TheStage().DeletePortion(Volume(created.portionId)).IsEmpty());
    EXPECT_EQ(Gpt::Testing::SgdiskPartitions(path), before);
    EXPECT_TRUE(Gpt::Testing::SgdiskFindsNoProblem(path));

    ASSERT_TRUE(TheStage().ClearDisk(ClearOf(disk)).IsEmpty());
    EXPECT_FALSE(ToolsFindATable(disk));
    // sgdisk finds neither header: it offers a new table.
    EXPECT_NE(Gpt::Testing::Run("sgdisk -p '" + path + "'").find("Creating new GPT entries"),
              std::string::npos);
    EXPECT_TRUE(Gpt::Testing::SgdiskPartitions(path).empty());
    EXPECT_TRUE(HeadPartitions(disk).empty());
}

TEST_F(OperationImages, AppleMap) {
    const uint32_t disk = AddMacDisk("mac.img", kMacLayout);
    Refresh();
    const auto before = Parted(disk);
    ASSERT_EQ(before.size(), 2u);

    const CreateResult created = TheStage().CreatePortion(NewMacEntry(disk, 40960, 8192, "made"));
    ASSERT_TRUE(created.error.IsEmpty()) << std::hex << created.error.GetCode();
    auto expected = before;
    expected.push_back({0, 40960, 8192, "made"});
    EXPECT_EQ(Parted(disk), expected);
    const auto entries = ApplePT::Testing::PartxEntries(images.at(disk));
    EXPECT_NE(std::find_if(entries.begin(), entries.end(),
                           [](const auto& e) { return e.name == "made" && e.first == 40960; }),
              entries.end());

    NamedVars::VarContainer change = Volume(created.portionId);
    EXPECT_TRUE(change.Set(ApplePT::Keys::FriendlyName, std::string("renamed")).IsEmpty());
    EXPECT_TRUE(change.Set(ApplePT::Keys::Start, 45056ull).IsEmpty());
    ASSERT_TRUE(TheStage().ChangePortion(change).IsEmpty());
    expected.back() = {0, 45056, 8192, "renamed"};
    EXPECT_EQ(Parted(disk), expected);

    // Onto the root partition.
    ExpectRefusedMove(created.portionId, ApplePT::Keys::Start, 12288);

    ASSERT_TRUE(TheStage().DeletePortion(Volume(created.portionId)).IsEmpty());
    EXPECT_EQ(Parted(disk), before);

    ASSERT_TRUE(TheStage().ClearDisk(ClearOf(disk)).IsEmpty());
    EXPECT_FALSE(ToolsFindATable(disk));
}

// A hybrid MBR's entries and free spaces belong to its GPT: when a create on another disk gives
// the MBR driver's free spaces new ids, they stay out of the layers above the GPT's, as they do
// when the disks are read.
TEST_F(OperationImages, HybridMbrStaysUnderItsGptAfterAChangeElsewhere) {
    const uint32_t hybrid =
        AddSgdiskDisk("hybrid.img", "-n 1:2048:+4M -t 1:0700 -n 2:0:+8M -t 2:8300 -h 1");
    const uint32_t dos = AddDosDisk("dos.img", kDosScript);
    Refresh();
    const auto mbrPortionsOn = [&](uint32_t diskId) {
        size_t count = 0;
        for (auto& [id, portion] : Manager().GetHeadLayer()) {
            const auto* l = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
            count += l != nullptr && l->GetDiskId() == diskId ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(mbrPortionsOn(hybrid), 0u);
    const size_t headSize = Manager().GetHeadLayer().size();
    const std::vector<Gpt::Testing::Partition> gpt = HeadPartitions(hybrid);
    ASSERT_EQ(gpt.size(), 2u);

    const CreateResult created =
        TheStage().CreatePortion(NewPartition(dos, 3 * kCyl, 2 * kCyl, false, 0x83));
    ASSERT_TRUE(created.error.IsEmpty());
    EXPECT_EQ(mbrPortionsOn(hybrid), 0u);
    EXPECT_EQ(HeadPartitions(hybrid), gpt);
    // One partition more on the other disk, and a free space after it.
    EXPECT_EQ(Manager().GetHeadLayer().size(), headSize + 2);
}

// Clear one disk of each scheme in turn in a computer that has all three: the others stay byte
// for byte, and a clear of a disk the computer does not hold changes nothing.
TEST_F(OperationImages, ClearDiskTakesOnlyItsDisk) {
    const uint32_t dos = AddDosDisk("dos.img", kDosScript);
    const uint32_t gpt = AddSgdiskDisk("gpt.img", kGptLayout);
    const uint32_t mac = AddMacDisk("mac.img", kMacLayout);
    Refresh();
    const auto all = Images();
    EXPECT_EQ(ThrownCode([&] { (void)TheStage().ClearDisk(ClearOf(IdObject::NewId())); }),
              Codes::kNoPortion);
    EXPECT_EQ(Images(), all);
    std::vector<uint32_t> left = {dos, gpt, mac};
    for (const uint32_t disk : {gpt, mac, dos}) {
        SCOPED_TRACE(images.at(disk));
        std::erase(left, disk);
        ASSERT_TRUE(TheStage().ClearDisk(ClearOf(disk)).IsEmpty());
        EXPECT_FALSE(ToolsFindATable(disk));
        for (const uint32_t other : left)
            EXPECT_EQ(ReadFile(images.at(other)), all.at(other));
        EXPECT_EQ(Disk(disk).locked, 0);
    }
    // Read again, every disk is whole.
    Refresh();
    EXPECT_EQ(Manager().GetHeadLayer().size(), 3u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Operation
