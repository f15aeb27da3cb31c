// The MD driver's own operations: what passes through, what it withholds, its log, its stored
// state, Deploy and Remove through the MBR driver (checked with sfdisk --dump), and the array
// size rule.
#include "fdisk/ver2/md/ps_md_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/md/md_builders.h"
#include "fdisk/ver2/md/md_super_place.h"
#include "fdisk/ver2/md/testing/md_member_images.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace Fdisk::MD {
namespace {
namespace CORVALEN_UNIT {

class MdDriver : public Mbr::Testing::MbrModelTest {
public:
    void SetUp() override {
        MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
    }
    PSMDDriver& TheMdDriver() {
        for (const uint32_t id : Manager().GetOrder()) {
            if (auto* md = dynamic_cast<PSMDDriver*>(&TheComputer().GetFactory().GetDriver(id)))
                return *md;
        }
        throw std::runtime_error("no MD driver");
    }
    // The MBR partitions of the head layer with their types.
    std::vector<Mbr::Testing::Partition> Head(uint32_t diskId) { return HeadPartitions(diskId); }
    std::string Dump(uint32_t diskId) {
        std::string out;
        EXPECT_EQ(TestSupport::Shell("sfdisk --dump '" + images.at(diskId) + "'", &out), 0);
        return out;
    }
    uint32_t AddFixtureDisk(const std::string& name) {
        const std::vector<uint8_t> image = Testing::MemberImage(name);
        const uint32_t id = AddImageDisk(name + ".img", image.size() / 512);
        Testing::WriteBytes(images.at(id), image.data(), image.size());
        return id;
    }
};

// Without arrays the head layer passes through; a 0xFD partition without a superblock is
// withheld all the same; the enter and exit lines are logged.
TEST_F(MdDriver, PassesOnAllButTypeFdPartitions) {
    const uint32_t disk =
        AddDosDisk("a.img", "start=2048, size=4096, type=83\\nstart=8192, size=4096, type=fd\\n");
    Fdisk::Testing::TraceLog log(1);
    Refresh();
    using P = std::vector<Mbr::Testing::Partition>;
    EXPECT_EQ(Head(disk), (P{{2048, 4096, 0x83}}));
    const auto texts = log.Texts(33);
    const std::u16string enter = u"Enter to process disks in MD Driver (id = ";
    const std::u16string exit = u"Exit from process disks in MD Driver (id = ";
    std::vector<std::u16string> ids;
    for (const auto& text : texts) {
        if (text.rfind(enter, 0) == 0)
            ids.push_back(text.substr(enter.size()));
        else if (text.rfind(exit, 0) == 0)
            ids.push_back(text.substr(exit.size()));
    }
    // Each pass of the refresh logs both lines with its driver's id.
    ASSERT_GE(ids.size(), 2u);
    ASSERT_EQ(ids.size() % 2, 0u);
    for (size_t i = 0; i < ids.size(); i += 2)
        EXPECT_EQ(ids[i], ids[i + 1]);

    // A driver of its own over the same layers has a stored state that lists nothing.
    PSMDDriver driver;
    EXPECT_EQ(driver.GetLocation(), nullptr);
    ASSERT_TRUE(driver.ProcessDisks(Manager().GetRawLayer(), Manager().GetHeadLayer()).IsEmpty());
    ASSERT_NE(driver.GetLocation(), nullptr);
    EXPECT_TRUE(driver.GetLocation()->GetPortions().empty());
    EXPECT_TRUE(Matches(Manager().GetHeadLayer(), driver.GetPortions()));
    EXPECT_EQ(driver.GetPortions().size(), Manager().GetHeadLayer().size());
}

TEST_F(MdDriver, StoredStateListsTheSuperblockSectors) {
    const uint32_t a = AddFixtureDisk("v090-raid5-0");
    AddFixtureDisk("v090-raid5-1");
    AddFixtureDisk("v12-raid1-bitmap-0");
    Refresh();
    const PSDriver::Location* stored = TheMdDriver().GetLocation();
    ASSERT_NE(stored, nullptr);
    const auto context = stored->GetContext();
    ASSERT_EQ(context.size(), 3u);
    EXPECT_EQ(stored->GetPortions().size(), 3u);
    for (const auto& [portion, sectors] : context) {
        ASSERT_EQ(sectors.size(), 4u);
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(sectors[i], sectors[0] + i);
        // 0.90 at its end rule, 1.2 at sector 8 of the partition.
        EXPECT_TRUE(sectors[0] == 8 ||
                    sectors[0] ==
                        MDSuperPlace90Wrapper::Rule(
                            Testing::MemberPartition("v090-raid5-0")->GetLastSector() + 1));
    }
    // Two arrays: a RAID 5 with two of three members, a RAID 1 with one of two.
    size_t arrays = 0;
    for (const auto& [id, portion] : Manager().GetHeadLayer()) {
        if (auto* md = dynamic_cast<MDLocation*>(&portion.GetLocation())) {
            ++arrays;
            EXPECT_EQ(portion.GetDriverId(), TheMdDriver().GetId());
            if (md->GetLevel() == 5) {
                EXPECT_TRUE(
                    md->HasMember(a, Testing::kPartitionStart, md->GetMembers().front().length));
            }
        }
    }
    EXPECT_EQ(arrays, 2u);
}

TEST_F(MdDriver, ArraysAreNotMadeHere) {
    PSMDDriver driver;
    const NamedVars::VarContainer vars;
    const CreateResult created = driver.CreatePortion(vars);
    EXPECT_EQ(created.error.GetCode(), Fdisk::Codes::kNotImplemented);
    EXPECT_EQ(created.portionId, 0u);
    EXPECT_EQ(driver.DeletePortion(vars).GetCode(), Fdisk::Codes::kNotImplemented);
    EXPECT_EQ(driver.ChangePortion(vars).GetCode(), Fdisk::Codes::kNotImplemented);
    EXPECT_EQ(driver.Commit().GetCode(), Fdisk::Codes::kNotImplemented);
    EXPECT_EQ(PSMDDriver().GetLocation(), nullptr);
}

// Deploy marks MBR partitions 0xFD, Remove marks them 0x83, through the MBR driver; sfdisk reads
// it back once the MBR driver commits. A portion of another kind is left alone.
TEST_F(MdDriver, DeployAndRemoveSwitchTheMbrType) {
    const uint32_t disk =
        AddDosDisk("a.img", "start=2048, size=4096, type=83\\nstart=8192, size=4096, type=83\\n");
    Refresh();
    PortionMap chosen;
    const uint32_t first = PortionAt(disk, 2048);
    chosen.emplace(first, Manager().GetHeadLayer().at(first));
    PSMDDriver md;
    PSPortion gpt(
        Driver().GetId(),
        std::make_unique<GptLocation>(disk, 8192, 4096, Common::Guid{}, Common::Guid{}, nullptr),
        false, kViewFull);
    chosen.emplace(gpt.GetId(), gpt);
    PSDriverFactory& factory = TheComputer().GetFactory();
    ASSERT_TRUE(md.Deploy(factory, Manager().GetRawLayer(), chosen, {}).IsEmpty());
    ASSERT_TRUE(Driver().Commit().IsEmpty());
    std::string dump = Dump(disk);
    EXPECT_NE(dump.find("start=        2048, size=        4096, type=fd"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("start=        8192, size=        4096, type=83"), std::string::npos)
        << dump;

    ASSERT_TRUE(md.Remove(factory, Manager().GetRawLayer(), chosen, {}).IsEmpty());
    ASSERT_TRUE(Driver().Commit().IsEmpty());
    dump = Dump(disk);
    EXPECT_NE(dump.find("start=        2048, size=        4096, type=83"), std::string::npos)
        << dump;

    // A portion the MBR driver does not hold: its refusal is thrown.
    PortionMap gone;
    gone.emplace(first + 100000, Manager().GetHeadLayer().at(PortionAt(disk, 8192)));
    bool thrown = false;
    try {
        (void)md.Deploy(factory, Manager().GetRawLayer(), gone, {});
    } catch (const Common::Error&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

// The array size: each member's component cut to whole chunks times the data members.
TEST(MdArraySize, ByLevel) {
    struct Case {
        const char* what;
        uint32_t level;
        uint32_t raidDisks;
        uint32_t chunkBytes;
        uint32_t sizeKiB;
        uint64_t expected;
    };
    const Case cases[] = {
        // md stripes whole chunks of each member: 1,000,100 sectors hold 7,813 chunks of 128.
        {"raid5 of 3", 5, 3, 65536, 500050, 2 * 1000064},
        {"raid1", 1, 2, 65536, 500000, 1000000},
        {"raid1 without chunks", 1, 2, 0, 500000, 1000000},
        {"raid0 without chunks", 0, 3, 0, 500000, UINT64_MAX},
        {"raid0 of 3", 0, 3, 32768, 3060, 3 * 6080},
        {"raid4 of 4", 4, 4, 4096, 2048, 3 * 4096},
        {"raid6 of 5", 6, 5, 4096, 2048, 3 * 4096},
        {"linear", 0xFFFFFFFF, 2, 0, 500000, 0},
        {"level 10", 10, 4, 65536, 500000, 0},
    };
    for (const Case& c : cases) {
        auto superblock = std::make_unique<MDSuper90Wrapper>();
        MDCreateParams params;
        params.major = 0, params.minor = 90, params.level = c.level, params.disks = c.raidDisks;
        params.raidDisks = c.raidDisks, params.chunk = c.chunkBytes, params.size = c.sizeKiB;
        ASSERT_TRUE(superblock->Create(params).IsEmpty());
        const MDArrayRecord array(std::move(superblock), std::make_unique<MDSuperPlace90Wrapper>());
        EXPECT_EQ(ArraySize(array), c.expected) << c.what;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::MD
