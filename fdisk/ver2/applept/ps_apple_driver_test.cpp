// The Apple driver under the portion manager, over images that parted made: whole disks that
// carry a map replaced by its entries in map order, edits through the manager read back by partx
// and parted, portion ids across moves and deletes, a failed move that leaves the image as it
// was, Deploy and Remove.
#include "fdisk/ver2/applept/ps_apple_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fdisk/ver2/applept/driver_keys.h"
#include "fdisk/ver2/applept/testing/apple_tools.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/raw_location_visitor.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/oracle_tools.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using ApplePT::Testing::Entry;
using ApplePT::Testing::PartxEntries;
using Fdisk::Testing::ReadFile;

constexpr const char* kLayout =
    "mkpart boot hfs 1MiB 5MiB mkpart root ext2 5MiB 40MiB mkpart data hfs 60MiB 100MiB";

struct ApplePortion {
    uint32_t id;
    Entry entry;
    bool empty;
};

class AppleDriverTest : public Mbr::Testing::MbrModelTest {
protected:
    void SetUp() override {
        MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("parted");
        CORVALEN_REQUIRE_TOOL("partx");
    }
    uint32_t AddPartedDisk(const std::string& name, const std::string& layout) {
        const uint32_t id = AddImageDisk(name, kSectors);
        (void)ApplePT::Testing::Run("parted -s '" + images.at(id) + "' mklabel mac " + layout);
        return id;
    }
    // The Apple portions of the driver's layer on a disk, in the order of the disk's map.
    std::vector<ApplePortion> Portions(uint32_t disk) {
        std::vector<ApplePortion> found;
        if (!HasAppleDriver())
            return found;
        std::map<uint64_t, size_t> place;
        const auto table = AppleDriver().GetTables().find(disk);
        if (table != AppleDriver().GetTables().end()) {
            const std::vector<ApplePT::MapEntry> layout = table->second->GetLayout();
            for (size_t i = 0; i < layout.size(); ++i)
                place[layout[i].GetFirst()] = i;
        }
        for (const auto& [id, portion] : AppleDriver().GetPortions()) {
            const auto* l = dynamic_cast<const ApplePTLocation*>(&portion.GetLocation());
            if (l == nullptr || l->GetDiskId() != disk)
                continue;
            const auto& bytes = l->GetTypeName().Bytes();
            found.push_back({id,
                             {l->GetStart(), l->GetSize(),
                              std::string(bytes.data(), strnlen(bytes.data(), bytes.size())), ""},
                             portion.IsEmpty()});
        }
        std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
            return place[a.entry.first] < place[b.entry.first];
        });
        return found;
    }
    std::vector<Entry> Placed(uint32_t disk) {
        std::vector<Entry> entries;
        for (const ApplePortion& p : Portions(disk))
            entries.push_back(p.entry);
        return entries;
    }
    static std::vector<Entry> WithoutNames(std::vector<Entry> entries) {
        for (Entry& e : entries)
            e.name.clear();
        return entries;
    }
    uint32_t At(uint32_t disk, uint64_t first) {
        for (const ApplePortion& p : Portions(disk)) {
            if (p.entry.first == first)
                return p.id;
        }
        ADD_FAILURE() << "no portion at " << first;
        return 0;
    }
    NamedVars::VarContainer NewEntry(uint32_t disk, uint64_t start, uint64_t size) {
        NamedVars::VarContainer vars = On(At(disk, FreeFirst(disk, start)));
        EXPECT_TRUE(vars.Set(Keys::DiskID, static_cast<unsigned long>(disk)).IsEmpty());
        EXPECT_TRUE(
            vars.Set(ApplePT::Keys::Start, static_cast<unsigned long long>(start)).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::Size, static_cast<unsigned long long>(size)).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::PartitionType, ApplePT::kHFS).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::FriendlyName, std::string("made")).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::Attributes, 0x7Ful).IsEmpty());
        return vars;
    }
    uint64_t FreeFirst(uint32_t disk, uint64_t sector) {
        for (const ApplePortion& p : Portions(disk)) {
            if (p.empty && p.entry.first <= sector && sector < p.entry.first + p.entry.count)
                return p.entry.first;
        }
        ADD_FAILURE() << "no free entry holds " << sector;
        return 0;
    }
    bool HasAppleDriver() {
        try {
            (void)AppleDriver();
            return true;
        } catch (const Fdisk::Error&) {
            return false;
        }
    }
    PSAppleDriver& AppleDriver() {
        PSDriverFactory& factory = TheComputer().GetFactory();
        const std::vector<uint32_t>& order = Manager().GetOrder();
        for (auto id = order.rbegin(); id != order.rend(); ++id) {
            if (!factory.HasDriver(*id))
                continue;
            if (auto* apple = dynamic_cast<PSAppleDriver*>(&factory.GetDriver(*id)))
                return *apple;
        }
        throw Fdisk::Error(0x7E57000000000A01ull, Codes::kNoDriver);
    }
};

TEST_F(AppleDriverTest, AMapDiskIsReplacedByItsEntriesInMapOrder) {
    const uint32_t apple = AddPartedDisk("apple.img", kLayout);
    const uint32_t dos = AddDosDisk("dos.img", "start=2048, size=20480, type=83");
    Refresh();
    const std::vector<ApplePortion> portions = Portions(apple);
    EXPECT_EQ(Placed(apple), WithoutNames(PartxEntries(images.at(apple))));
    ASSERT_GE(portions.size(), 4u);
    EXPECT_EQ(portions[0].entry.type, "Apple_partition_map");
    EXPECT_FALSE(portions[0].empty);
    for (const ApplePortion& p : portions)
        EXPECT_EQ(p.empty, p.entry.type == "Apple_Free") << p.entry;
    // The whole disk is gone from the head layer; the MBR disk passes through.
    for (const auto& [id, portion] : Manager().GetHeadLayer()) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        EXPECT_FALSE(raw.IsFound() && raw.GetDiskId() == apple);
    }
    EXPECT_EQ(HeadPartitions(dos).size(), 1u);
    EXPECT_TRUE(Portions(dos).empty());
    // The stored state: the whole-disk portion and sectors 0 to N - 1.
    const PSDriver::Location* stored = AppleDriver().GetLocation();
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetPortions().size(), 1u);
    const auto context = stored->GetContext();
    ASSERT_EQ(context.size(), 1u);
    EXPECT_EQ(context.begin()->second.size(), portions.size());
    EXPECT_EQ(context.begin()->second.back(), portions.size() - 1);
}

TEST_F(AppleDriverTest, EditsReadBackInTheToolsAndIdsFollowThePartitions) {
    const uint32_t disk = AddPartedDisk("apple.img", kLayout);
    Refresh();
    const std::string& image = images.at(disk);
    // Create in the free space behind "root".
    // The driver itself: the manager's layers follow only at the next refresh.
    PSAppleDriver& driver = AppleDriver();
    const CreateResult created = driver.CreatePortion(NewEntry(disk, 45 * 2048, 10 * 2048));
    ASSERT_TRUE(driver.Commit().IsEmpty());
    ASSERT_TRUE(created.error.IsEmpty()) << created.error.GetCode();
    EXPECT_EQ(At(disk, 45 * 2048), created.portionId);
    EXPECT_EQ(Placed(disk), WithoutNames(PartxEntries(image)));
    // A move keeps the id.
    NamedVars::VarContainer move = On(created.portionId);
    ASSERT_TRUE(move.Set(ApplePT::Keys::Start, 41ull * 2048).IsEmpty());
    ASSERT_TRUE(move.Set(ApplePT::Keys::Size, 15ull * 2048).IsEmpty());
    ASSERT_TRUE(driver.ChangePortion(move).IsEmpty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_EQ(At(disk, 41 * 2048), created.portionId);
    EXPECT_EQ(Placed(disk), WithoutNames(PartxEntries(image)));
    // Only the name changes in the entry's sector.
    const uint32_t rootId = At(disk, 5 * 2048);
    size_t rootIndex = 0;
    for (const Entry& e : PartxEntries(image)) {
        if (e.first == 5 * 2048)
            break;
        ++rootIndex;
    }
    const std::vector<uint8_t> before = ReadFile(image, (rootIndex + 1) * 512, 512);
    NamedVars::VarContainer rename = On(rootId);
    ASSERT_TRUE(rename.Set(ApplePT::Keys::FriendlyName, std::string("renamed")).IsEmpty());
    ASSERT_TRUE(driver.ChangePortion(rename).IsEmpty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    const std::vector<uint8_t> after = ReadFile(image, (rootIndex + 1) * 512, 512);
    for (size_t i = 0; i < 512; ++i) {
        if (i < 16 || i >= 48) {
            ASSERT_EQ(before[i], after[i]) << i;
        }
    }
    EXPECT_EQ(PartxEntries(image)[rootIndex].name, "renamed");
    // Retype and reorder.
    NamedVars::VarContainer retype = On(rootId);
    ASSERT_TRUE(retype.Set(ApplePT::Keys::PartitionType, ApplePT::kUnixSVR2).IsEmpty());
    ASSERT_TRUE(retype.Set(ApplePT::Keys::NumberInOrder, 1u).IsEmpty());
    ASSERT_TRUE(driver.ChangePortion(retype).IsEmpty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_EQ(PartxEntries(image)[1], (Entry{5 * 2048, 35 * 2048, "Apple_Unix_SVR2", "renamed"}));
    EXPECT_EQ(At(disk, 5 * 2048), rootId);
    // A delete frees the space under a new id.
    ASSERT_TRUE(driver.DeletePortion(On(created.portionId)).IsEmpty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    const uint32_t freed = At(disk, FreeFirst(disk, 41 * 2048));
    EXPECT_NE(freed, created.portionId);
    EXPECT_EQ(Placed(disk), WithoutNames(PartxEntries(image)));
    EXPECT_EQ(ApplePT::Testing::PartedLines(image).size(), Portions(disk).size());
    // A new reading of the disks finds the same map.
    const std::vector<Entry> placed = Placed(disk);
    Refresh();
    EXPECT_EQ(Placed(disk), placed);
}

TEST_F(AppleDriverTest, RefusedEditsLeaveTheImageByteIdentical) {
    const uint32_t disk = AddPartedDisk("apple.img", kLayout);
    Refresh();
    const std::string& image = images.at(disk);
    const std::vector<uint8_t> before = ReadFile(image, 0, 64 * 512);
    const uint32_t root = At(disk, 5 * 2048);
    struct Case {
        const char* what;
        std::function<Error()> edit;
        uint32_t cause;
    };
    auto moveTo = [&](uint64_t start, uint64_t size) {
        NamedVars::VarContainer vars = On(root);
        EXPECT_TRUE(
            vars.Set(ApplePT::Keys::Start, static_cast<unsigned long long>(start)).IsEmpty());
        EXPECT_TRUE(vars.Set(ApplePT::Keys::Size, static_cast<unsigned long long>(size)).IsEmpty());
        return vars;
    };
    const std::vector<Case> cases = {
        {"move over data", [&] { return Manager().ChangePortion(moveTo(5 * 2048, 60 * 2048)); },
         ApplePT::Codes::kOverlap},
        {"move past the end", [&] { return Manager().ChangePortion(moveTo(kSectors - 10, 20)); },
         ApplePT::Codes::kNoRoom},
        {"move and rename with a place that is not",
         [&] {
             NamedVars::VarContainer vars = moveTo(6 * 2048, 30 * 2048);
             EXPECT_TRUE(vars.Set(ApplePT::Keys::NumberInOrder, 99u).IsEmpty());
             return Manager().ChangePortion(vars);
         },
         ApplePT::Codes::kNoEntry},
        {"delete the map's own entry", [&] { return Manager().DeletePortion(On(At(disk, 1))); },
         ApplePT::Codes::kFirstPosition},
        {"create without attributes",
         [&] {
             NamedVars::VarContainer partial = On(At(disk, FreeFirst(disk, 45 * 2048)));
             EXPECT_TRUE(partial.Set(Keys::DiskID, static_cast<unsigned long>(disk)).IsEmpty());
             EXPECT_TRUE(partial.Set(ApplePT::Keys::Start, 45ull * 2048).IsEmpty());
             EXPECT_TRUE(partial.Set(ApplePT::Keys::Size, 2048ull).IsEmpty());
             EXPECT_TRUE(partial.Set(ApplePT::Keys::PartitionType, ApplePT::kHFS).IsEmpty());
             EXPECT_TRUE(partial.Set(ApplePT::Keys::FriendlyName, std::string("x")).IsEmpty());
             return Manager().CreatePortion(partial).error;
         },
         Codes::kVarRequired},
        {"attributes beyond 32 bits",
         [&] {
             NamedVars::VarContainer vars = NewEntry(disk, 45 * 2048, 2048);
             EXPECT_TRUE(vars.Set(ApplePT::Keys::Attributes, 1ul << 32).IsEmpty());
             return Manager().CreatePortion(vars).error;
         },
         ApplePT::Codes::kTooLarge},
    };
    const std::vector<Entry> layout = Placed(disk);
    for (const Case& c : cases) {
        const Error result = c.edit();
        EXPECT_TRUE(result) << c.what;
        EXPECT_EQ(result.GetCause().GetCode(), c.cause) << c.what;
        EXPECT_EQ(Placed(disk), layout) << c.what;
        EXPECT_EQ(At(disk, 5 * 2048), root) << c.what;
        EXPECT_TRUE(AppleDriver().Commit().IsEmpty());
        EXPECT_EQ(ReadFile(image, 0, 64 * 512), before) << c.what;
    }
}

TEST_F(AppleDriverTest, DeployPutsANewMapAndRemoveErasesIt) {
    const uint32_t disk = AddImageDisk("blank.img", kSectors);
    Refresh();
    PortionMap whole;
    for (const auto& [id, portion] : Manager().GetRawLayer()) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        if (raw.IsFound() && raw.GetDiskId() == disk)
            whole.emplace(id, portion);
    }
    ASSERT_EQ(whole.size(), 1u);
    PSAppleDriver driver;
    ASSERT_TRUE(driver.ProcessDisks(Manager().GetRawLayer(), Manager().GetHeadLayer()).IsEmpty());
    const NamedVars::VarContainer none;
    ASSERT_TRUE(
        driver.Deploy(TheComputer().GetFactory(), Manager().GetRawLayer(), whole, none).IsEmpty());
    size_t ours = 0;
    for (const auto& [id, portion] : driver.GetPortions()) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        EXPECT_FALSE(raw.IsFound() && raw.GetDiskId() == disk);
        ours += portion.GetDriverId() == driver.GetId();
    }
    EXPECT_EQ(ours, 2u);
    ASSERT_TRUE(driver.Commit().IsEmpty());
    const std::string& image = images.at(disk);
    EXPECT_EQ(PartxEntries(image), (std::vector<Entry>{{1, 63, "Apple_partition_map", "Apple"},
                                                       {64, kSectors - 64, "Apple_Free", ""}}));
    Refresh();
    EXPECT_EQ(Portions(disk).size(), 2u);
    ASSERT_TRUE(AppleDriver()
                    .Remove(TheComputer().GetFactory(), Manager().GetRawLayer(),
                            PortionMap{{At(disk, 64), Manager().GetHeadLayer().at(At(disk, 64))}},
                            none)
                    .IsEmpty());
    ASSERT_TRUE(AppleDriver().Commit().IsEmpty());
    EXPECT_EQ(ReadFile(image, 0, 1024), std::vector<uint8_t>(1024, 0));
    Refresh();
    EXPECT_TRUE(Portions(disk).empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
