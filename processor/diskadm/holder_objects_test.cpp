// The holder objects over the layer's emulated computer on sfdisk images: the spaces the layer
// lists against the table sfdisk wrote, identity and tree order over every pair, selection, the
// lazy load, and the kinds, icons and colours of each holder.
#include "processor/diskadm/holder_objects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/range_mounter.h"
#include "disk_admin/testing/test_facet.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"

namespace {
namespace CORVALEN_UNIT {

using namespace DaProcessor;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using Processor::CompareTree;
using Processor::Interface;

// Primaries 1 (FAT16, active) and 2 (hidden FAT32), an extended partition with logicals 5
// (Linux) and 6 (hidden NTFS), and free space behind them.
constexpr char kMbrScript[] =
    "label-id: 0x0badcafe\n"
    "start=2048, size=2048, type=6, bootable\n"
    "start=4096, size=2048, type=1b\n"
    "start=6144, size=8192, type=5\n"
    "start=8192, size=2048, type=83\n"
    "start=12288, size=2048, type=17\n";

// The ids the selection guard saves.
constexpr uint32_t kSavedIds[] = {
    da::DAV_COMPUTER_ID,      da::DAV_DISK_ID,        da::DAV_OPT_166,     da::DAV_PART_CURSOR,
    da::DAV_HOLDER_COPY_VIEW, da::DAV_OPTION_INDEX_2, da::DAV_OPTION_INDEX};

std::map<uint32_t, uint64_t> Selection() {
    std::map<uint32_t, uint64_t> values;
    for (uint32_t id : kSavedIds)
        values[id] = da_get_value(id);
    return values;
}

Interface* Iface(const Ref<Holder>& holder) {
    return holder.Get();
}

class HolderObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageDisk mbr;
        mbr.script = kMbrScript;
        images = std::make_unique<ImageComputer>(std::vector<ImageDisk>{mbr});
        ASSERT_NE(images->Disk(1), nullptr);
        Ref<Holder> computer = MakeComputerHolder(0);
        ASSERT_TRUE(computer);
        disk = MakeDiskHolder(DiskId());
    }

    // The layer's id of the first disk: the one it walks to first.
    static uint32_t DiskId() {
        (void)da_set_value(da::DAC_SELECT_DISK, 0);
        (void)da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
        return static_cast<uint32_t>(da_get_value(da::DAV_DISK_ID));
    }

    // The spaces of the disk in the layer's order, as the browser walks them.
    std::vector<Ref<Holder>> Spaces() {
        std::vector<Ref<Holder>> out;
        const uint32_t id = disk.Query<Disk>()->GetDiskId();
        (void)da_set_value(da::DAC_SELECT_DISK, id);
        (void)da_set_value(da::DAC_OPT_166, id);
        (void)da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
        // Bounded, so that a walk that never ends fails instead of hanging. The layer starts
        // again at the first space after a free space at the disk's end: that ends the walk too.
        uint64_t first = 0;
        for (int step = 0; step < 64; ++step) {
            (void)da_set_value(da::DAC_NEXT_PARTITION, 0);
            const uint64_t current = da_get_value(da::DAV_PART_CURSOR);
            if (current == 0 || current == first)
                return out;
            if (first == 0)
                first = current;
            out.push_back(MakeSelectionHolder());
            (void)da_set_value(da::DAC_OPT_166, da_get_value(da::DAV_DISK_ID));
        }
        ADD_FAILURE() << "the walk over the disk's spaces did not end";
        return out;
    }

    std::unique_ptr<ImageComputer> images;
    Ref<Holder> disk;
};

TEST_F(HolderObjectsTest, SpacesFollowTheTableAndLoadingLeavesTheSelection) {
    const std::vector<Ref<Holder>> spaces = Spaces();
    ASSERT_FALSE(spaces.empty());
    (void)da_set_value(da::DAC_SELECT_PARTITION, images->PartitionId(1, 2));
    const auto before = Selection();
    const uint32_t depth = da_save_stack_depth();

    struct Expected {
        uint64_t start, length;
        int kind, icon, color;
    };
    const std::map<uint64_t, Expected> partitions = {
        {2048, {2048, 2048, ItemPrimary, IconActivePrimary, ColorPrimary}},
        {4096, {4096, 2048, ItemPrimary, IconHiddenPrimary, ColorPrimary}},
        {8192, {8192, 2048, ItemLogical, IconLogical, ColorLogical}},
        {12288, {12288, 2048, ItemLogical, IconHiddenLogical, ColorLogical}},
    };
    size_t found = 0;
    bool sawMbr = false;
    bool sawFree = false;
    for (const Ref<Holder>& space : spaces) {
        Ref<DiskSpace> s = space.Query<DiskSpace>();
        ASSERT_TRUE(s);
        Ref<BrowserItem> item = space.Query<BrowserItem>();
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->HasChildren());
        Ref<Processor::IconInterface> icon = space.Query<Processor::IconInterface>();
        Ref<Processor::ColorInterface> color = space.Query<Processor::ColorInterface>();
        ASSERT_TRUE(icon && color);
        const auto p = partitions.find(s->GetStart());
        if (Ref<Partition> part = space.Query<Partition>(); part && p != partitions.end()) {
            SCOPED_TRACE("partition at " + std::to_string(s->GetStart()));
            ++found;
            EXPECT_EQ(s->GetLength(), p->second.length);
            EXPECT_EQ(s->GetSize(), p->second.length * 512.0);
            EXPECT_EQ(item->GetItemKind(), p->second.kind);
            EXPECT_EQ(icon->GetIcon(0), p->second.icon);
            EXPECT_EQ(color->GetColor(), p->second.color);
            EXPECT_EQ(icon->GetIcon(kIconVariantMarker),
                      part->GetErrorCode() != 0 ? IconError : IconGeneric);
            EXPECT_TRUE(space->IsOfKind({11, 12, 13}));
        } else {
            EXPECT_FALSE(space->IsOfKind({11, 12, 13}));
            if (space.Query<MBR>()) {
                sawMbr = true;
                EXPECT_EQ(item->GetItemKind(), ItemMbr);
                EXPECT_EQ(icon->GetIcon(0), IconGeneric);
                EXPECT_EQ(color->GetColor(), ColorOther);
            }
            if (space.Query<FreeSpace>()) {
                sawFree = true;
                EXPECT_EQ(item->GetItemKind(), ItemFreeSpace);
                EXPECT_EQ(icon->GetIcon(0), IconFreeSpace);
                EXPECT_EQ(color->GetColor(), ColorFree);
            }
        }
        EXPECT_EQ(icon->GetIconState(), 0);
        EXPECT_EQ(Selection(), before);
        EXPECT_EQ(da_save_stack_depth(), depth);
    }
    EXPECT_EQ(found, partitions.size());
    EXPECT_TRUE(sawMbr);
    EXPECT_TRUE(sawFree);
    EXPECT_FALSE(disk->IsOfKind({}));
    EXPECT_TRUE(disk->IsOfKind({ItemBasicDisk}));
    EXPECT_EQ(Selection(), before);
}

TEST_F(HolderObjectsTest, RelateAndIsEqualOverEveryPairOfTheDisk) {
    std::vector<Ref<Holder>> all = Spaces();
    ASSERT_GE(all.size(), 4u);
    all.insert(all.begin(), disk);
    const std::vector<Ref<Holder>> again = [&] {
        std::vector<Ref<Holder>> v = Spaces();
        v.insert(v.begin(), MakeDiskHolder(disk.Query<Disk>()->GetDiskId()));
        return v;
    }();
    ASSERT_EQ(all.size(), again.size());
    for (size_t a = 0; a < all.size(); ++a) {
        Ref<BrowserItem> tree = all[a].Query<BrowserItem>();
        ASSERT_TRUE(tree);
        for (size_t b = 0; b < all.size(); ++b) {
            SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
            int expected = a == b ? CompareTree::kSame : CompareTree::kUnrelated;
            if (a == 0 && b != 0)
                expected = CompareTree::kInside;  // the disk holds every space
            EXPECT_EQ(tree->Relate(Iface(all[b])), expected);
            EXPECT_EQ(tree->IsEqual(Iface(all[b])), expected == CompareTree::kSame);
            // A second walk gives equal but distinct objects.
            EXPECT_EQ(tree->Relate(Iface(again[b])), expected);
        }
        EXPECT_NE(all[a].Get(), again[a].Get());
        // A clone is the same node, and loads anew.
        Processor::ObjectRef<Processor::BrowserItem> clone = tree->Clone();
        ASSERT_TRUE(clone);
        auto* impl = dynamic_cast<HolderImpl*>(clone.Get());
        ASSERT_NE(impl, nullptr);
        EXPECT_FALSE(impl->IsLoaded());
        EXPECT_EQ(clone->Relate(Iface(all[a])), CompareTree::kSame);
        EXPECT_TRUE(impl->QueryInterface(Processor::InterfaceIds::kTextInterface));
        EXPECT_TRUE(impl->IsLoaded());
    }
}

TEST_F(HolderObjectsTest, SelectMakesEachNodeTheSelection) {
    std::vector<Ref<Holder>> all = Spaces();
    all.push_back(disk);
    all.push_back(MakeComputerHolder(0));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(all[i]->Select());
        EXPECT_TRUE(all[i]->IsSelected());
        for (size_t j = 0; j < all.size(); ++j) {
            Ref<DiskSpace> other = all[j].Query<DiskSpace>();
            // A partition's Select leaves the disk selected too, so only spaces exclude each other.
            if (j != i && other && all[i].Query<DiskSpace>()) {
                EXPECT_FALSE(all[j]->IsSelected()) << j;
            }
        }
        // The layer's textual id selects the node again.
        Processor::String id;
        if (all[i]->GetStringId(id)) {
            Ref<Holder> found = FindHolderByStringId(id);
            ASSERT_TRUE(found);
            EXPECT_TRUE(found.Query<BrowserItem>()->IsEqual(Iface(all[i])));
        }
    }
}

// An archive computer made current with one of its points: the computer holder is its archive
// holder with that point, the archive's disks are holders of that point, and every load leaves
// the selection (the archive point with it) as it was.
TEST_F(HolderObjectsTest, TheArchiveComputerWithItsArchivePoint) {
    auto* facet = new DaTesting::TestFacet;
    facet->AddGroup();
    facet->AddDisk(1, 99999);
    facet->AddPartition(2048, 4096, 0x07);
    facet->AddGroup();
    facet->AddDisk(1, 99999);
    facet->AddPartition(2048, 8192, 0x0C);
    archive_computer* archive = da_create_archive_computer(facet, nullptr);
    ASSERT_NE(archive, nullptr);
    const uint32_t archiveId = da_computer_id(archive);
    (void)da_set_value(da::DAC_SELECT_COMPUTER, archiveId);
    ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
    ASSERT_NE(da_get_value(da::DAV_COMPUTER_IS_ARCHIVE), 0u);  // the current computer is an archive
    (void)da_set_value(da::DAC_SELECT_DISK, 0);
    (void)da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
    const uint32_t diskId = static_cast<uint32_t>(da_get_value(da::DAV_DISK_ID));
    ASSERT_NE(diskId, 0u);
    // The archive's points in turn; the second is made current.
    (void)da_set_value(da::DAC_SELECT_NEXT_ARCHIVE_DISK, 0);
    const auto first = static_cast<int32_t>(da_get_value(da::DAV_ARCHIVE_DISK_INDEX));
    (void)da_set_value(da::DAC_SELECT_NEXT_ARCHIVE_DISK, 0);
    const auto point = static_cast<int32_t>(da_get_value(da::DAV_ARCHIVE_DISK_INDEX));
    ASSERT_NE(first, point);
    const auto before = Selection();

    Ref<Holder> computer = MakeComputerHolder(0);
    Ref<Archive> asArchive = computer.Query<Archive>();
    ASSERT_TRUE(asArchive);
    EXPECT_EQ(asArchive->GetComputerId(), archiveId);
    EXPECT_EQ(asArchive->GetArchivePoint(), point);
    Processor::String name;
    EXPECT_TRUE(computer.Query<Processor::TextInterface>()->GetText(0, name, 0));
    Ref<Holder> disk = MakeDiskHolder(diskId);
    Ref<Disk> asDisk = disk.Query<Disk>();
    ASSERT_TRUE(asDisk);
    EXPECT_TRUE(disk.Query<Processor::TextInterface>()->GetText(0, name, 0));
    EXPECT_EQ(Selection(), before);
    EXPECT_EQ(static_cast<int32_t>(da_get_value(da::DAV_ARCHIVE_DISK_INDEX)), point);

    // The same computer and point relate as the same node; another point, or the local
    // computer, do not.
    Ref<Holder> again = MakeArchiveHolder(archiveId, point);
    Ref<Holder> other = Ref<Holder>(new ArchiveImpl(archiveId, first));
    Ref<Holder> local = Ref<Holder>(new ComputerImpl(da_computer_id(images->Disk(1)->computer())));
    Ref<BrowserItem> tree = computer.Query<BrowserItem>();
    EXPECT_TRUE(tree->IsEqual(Iface(again)));
    EXPECT_FALSE(tree->IsEqual(Iface(other)));
    EXPECT_FALSE(tree->IsEqual(Iface(local)));

    // Selecting the local computer and then the archive holder brings the archive and its point
    // back.
    ASSERT_TRUE(local->Select());
    EXPECT_FALSE(computer->IsSelected());
    ASSERT_TRUE(computer->Select());
    EXPECT_TRUE(computer->IsSelected());
    EXPECT_EQ(da_get_value(da::DAV_COMPUTER_ID), archiveId);
    EXPECT_EQ(static_cast<int32_t>(da_get_value(da::DAV_ARCHIVE_DISK_INDEX)), point);
    (void)da_set_value(da::DAC_SELECT_COMPUTER, da_computer_id(images->Disk(1)->computer()));
    archive->destroy();
}

// A disk holder that counts its loads.
class CountingDisk : public DiskImpl {
public:
    using DiskImpl::DiskImpl;
    int loads = 0;

protected:
    void Load() override {
        ++loads;
        DiskImpl::Load();
    }
};

// The load runs once, on the first query of one of the holder's own interfaces: the browser-item
// and compare queries, however many, read nothing of the layer; later queries and texts reuse
// what the one load read.
TEST_F(HolderObjectsTest, OneLoadOnTheFirstQueryOfAnOwnInterface) {
    const uint32_t diskId = disk.Query<Disk>()->GetDiskId();
    auto* counting =
        new CountingDisk(static_cast<uint32_t>(da_get_value(da::DAV_COMPUTER_ID)), diskId, -1);
    Ref<Holder> holder(counting);
    const auto before = Selection();
    struct Step {
        const char* query;
        InterfaceId id;
        int loads;  // after the query
    };
    const Step steps[] = {
        {"browser item", Processor::InterfaceIds::kBrowserItem, 0},
        {"compare tree", Processor::InterfaceIds::kCompareTree, 0},
        {"compare", Processor::InterfaceIds::kCompare, 0},
        {"browser item again", Processor::InterfaceIds::kBrowserItem, 0},
        {"text", Processor::InterfaceIds::kTextInterface, 1},
        {"disk", InterfaceIds::kDisk, 1},
        {"icon", Processor::InterfaceIds::kIconInterface, 1},
        {"text again", Processor::InterfaceIds::kTextInterface, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.query);
        EXPECT_TRUE(holder.QueryInterface(step.id));
        EXPECT_EQ(counting->loads, step.loads);
    }
    Processor::String text;
    EXPECT_TRUE(holder.Query<Processor::TextInterface>()->GetText(0, text, 0));
    EXPECT_EQ(holder.Query<Disk>()->GetSectorCount(), (8ull << 20) / 512);
    EXPECT_EQ(counting->loads, 1);
    EXPECT_EQ(Selection(), before);
}

TEST_F(HolderObjectsTest, LoadingWaitsForTheFirstQueryOfTheHoldersOwnInterfaces) {
    Ref<Holder> fresh = MakeDiskHolder(disk.Query<Disk>()->GetDiskId());
    auto* impl = dynamic_cast<HolderImpl*>(fresh.Get());
    ASSERT_NE(impl, nullptr);
    // Made through the Holder reference, not through a query: nothing is loaded yet.
    EXPECT_FALSE(impl->IsLoaded());
    EXPECT_TRUE(fresh.Query<BrowserItem>());
    EXPECT_TRUE(fresh.QueryInterface(Processor::InterfaceIds::kCompareTree));
    EXPECT_TRUE(fresh.QueryInterface(Processor::InterfaceIds::kCompare));
    EXPECT_TRUE(fresh.QueryInterface(Processor::InterfaceIds::kBrowserItem));
    EXPECT_FALSE(impl->IsLoaded());
    EXPECT_FALSE(fresh.QueryInterface(InterfaceIds::kDiskSpace));
    EXPECT_FALSE(fresh.QueryInterface(InterfaceIds::kPartition));
    EXPECT_TRUE(fresh.Query<Processor::TextInterface>());
    EXPECT_TRUE(impl->IsLoaded());
    Ref<Disk> d = fresh.Query<Disk>();
    EXPECT_EQ(d->GetSectorCount(), (8ull << 20) / 512);
    EXPECT_EQ(d->GetSectorSize(), 512u);
    EXPECT_EQ(d->GetSize(), 8.0 * (1 << 20));
    EXPECT_FALSE(d->IsGpt());
    EXPECT_FALSE(d->IsUnsupported());
    EXPECT_TRUE(fresh.Query<BrowserItem>()->HasChildren());
}

TEST_F(HolderObjectsTest, PartitionValuesAgreeWithTheTable) {
    struct Case {
        uint32_t number;
        uint8_t type;
        bool primary, active, hidden;
    };
    const Case cases[] = {{1, 0x06, true, true, false},
                          {2, 0x0b, true, false, true},
                          {5, 0x83, false, false, false},
                          {6, 0x07, false, false, true}};
    const auto before = Selection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Ref<Holder> holder = PartitionImpl::Create(images->PartitionId(1, c.number));
        EXPECT_EQ(Selection(), before);
        Ref<Partition> p = holder.Query<Partition>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetType(), c.type);
        EXPECT_EQ(p->IsPrimary(), c.primary);
        EXPECT_EQ(p->IsActive(), c.active);
        EXPECT_EQ(p->IsHidden(), c.hidden);
        EXPECT_EQ(p->GetNumber(), c.number);
        EXPECT_FALSE(p->IsVolume());
        EXPECT_FALSE(p->IsSheltra());
        EXPECT_EQ(p->GetPartitionId(), images->PartitionId(1, c.number));
        EXPECT_EQ(p->GetDiskId(), disk.Query<Disk>()->GetDiskId());
        // The partition is not the disk, and lies inside it.
        EXPECT_EQ(holder.Query<BrowserItem>()->Relate(Iface(disk)), CompareTree::kUnrelated);
        EXPECT_EQ(disk.Query<BrowserItem>()->Relate(Iface(holder)), CompareTree::kInside);
        auto* impl = dynamic_cast<PartitionImpl*>(holder.Get());
        ASSERT_NE(impl, nullptr);
        EXPECT_FALSE(impl->GetNtName(false).isEmpty());
        EXPECT_FALSE(impl->GetLinuxName(false).isEmpty());
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A sparse GPT disk of 3 TiB (made by sgdisk, with a partition past sector 2^32): its sector
// count, above 2^32, is exact in 64 bits.
TEST(HolderObjectsLargeDisk, SectorCountPastTwoToTheThirtySecondIsExact) {
    constexpr uint64_t kStart = (1ull << 32) + 2048;
    constexpr uint64_t kLength = (1ull << 30) + 8;
    ImageDisk gpt;
    gpt.bytes = 3ull << 40;
    // The layer's test computer writes an empty MBR first; sgdisk then makes the GPT.
    gpt.script = "";
    gpt.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        (void)DaTesting::Run(
            "sgdisk -Z '" + image +
            "' >/dev/null 2>&1; sgdisk -o -n 1:2048:6143 -n 2:" + std::to_string(kStart) + ":" +
            std::to_string(kStart + kLength - 1) + " '" + image + "' 2>&1");
    };
    ImageComputer images(std::vector<ImageDisk>{gpt});
    ASSERT_NE(images.Disk(1), nullptr);
    (void)da_set_value(da::DAC_SELECT_DISK, 0);
    (void)da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
    Ref<Holder> disk = MakeDiskHolder(static_cast<uint32_t>(da_get_value(da::DAV_DISK_ID)));
    Ref<Disk> d = disk.Query<Disk>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetSectorCount(), (3ull << 40) / 512);
    EXPECT_EQ(d->GetSize(), static_cast<double>(3ull << 40));
    EXPECT_TRUE(d->IsGpt());
    EXPECT_EQ(disk.Query<BrowserItem>()->GetItemKind(), ItemGptDisk);
}

// A sparse GPT disk of 3 TiB on a loop device of the local computer, with a first partition
// longer than 2^32 sectors and a second one past sector 2^32: the disk's sector count is exact,
// and the GPT partitions stand as volumes on the computer's volume disk, each with the length
// and size sgdisk -i gives, in 64 bits. A volume lies on no disk of sectors: it starts at 0 and
// ends at its length less one.
TEST(HolderObjectsLargeDisk, GptVolumesPastTwoToTheThirtySecondAreExact) {
    constexpr uint64_t kBytes = 3ull << 40;
    constexpr uint64_t kLong = 4404019200;   // 2100 GiB, above 2^32 sectors
    constexpr uint64_t kFar = 2048 + kLong;  // past sector 2^32
    DaTesting::LocalMachine machine;
    const Fdisk::Testing::ContentStandIn content;
    const TestSupport::Sandbox& box = machine.box();
    const std::string image = box.MakeImage("huge.img", kBytes);
    DaTesting::Run("sgdisk -o -n 1:2048:+" + std::to_string(kLong) + " -t 1:0700 -n 2:" +
                   std::to_string(kFar) + ":+64M -t 2:0700 '" + image + "' >/dev/null");
    const DaTesting::LoopDevice loop(box, "huge.img", kBytes, 512);
    if (loop.device().empty())
        GTEST_SKIP() << "no loop device";
    box.WriteFile("proc/partitions", DaTesting::kPartitionsHeader + DaTesting::ShowLoop(box, loop));
    const DaTesting::ModelStage stage;
    const DaTesting::RangeMounter mounter;
    struct ShutdownFirst {
        ~ShutdownFirst() {
            (void)DaTesting::Settled();
            da_shutdown();
        }
    } shutdown;
    da_init(kDaInitReal | kDiscoverVolumeDisk);
    (void)DaTesting::Settled();
    da_computer* local = da_local_computer();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local->volume_disk(), nullptr);
    const auto before = Selection();

    // The disk itself: its exact sector count.
    const auto disks = DaTesting::DisksByPath(*local);
    ASSERT_EQ(disks.count(loop.node()), 1u);
    Ref<Holder> huge = MakeDiskHolder(disks.at(loop.node())->serial_id());
    ASSERT_TRUE(huge.Query<Disk>());
    EXPECT_EQ(huge.Query<Disk>()->GetSectorCount(), kBytes / 512);

    // Each volume holder against sgdisk -i of its partition (the volumes, which lie on no disk
    // of sectors, found by their lengths).
    std::map<uint64_t, Ref<Holder>> volumes;
    for (holder* h = local->volume_disk()->holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume())
            volumes[h->size()] = PartitionImpl::Create(h->id());
    }
    ASSERT_EQ(volumes.size(), 2u);
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        const std::string info =
            DaTesting::Run("sgdisk -i " + std::to_string(number) + " '" + image + "'");
        const auto figure = [&](const std::string& key) {
            const size_t at = info.find(key);
            return at == std::string::npos ? 0 : std::stoull(info.substr(at + key.size()));
        };
        const uint64_t first = figure("First sector: ");
        const uint64_t last = figure("Last sector: ");
        const uint64_t length = figure("Partition size: ");
        ASSERT_EQ(volumes.count(length), 1u) << info;
        Ref<Holder> v = volumes.at(length);
        Ref<DiskSpace> space = v.Query<DiskSpace>();
        ASSERT_TRUE(space);
        EXPECT_EQ(last - first + 1, length);
        EXPECT_EQ(space->GetStart(), 0u);
        EXPECT_EQ(space->GetLength(), length);
        EXPECT_EQ(space->GetSize(), static_cast<double>(length) * 512);
        Ref<Processor::TextInterface> text = v.Query<Processor::TextInterface>();
        Processor::String start, end;
        ASSERT_TRUE(text->GetText(24, start, 0));
        ASSERT_TRUE(text->GetText(25, end, 0));
        EXPECT_EQ(DaProcessorTesting::Utf8(start), "0");
        EXPECT_EQ(DaProcessorTesting::Utf8(end), std::to_string(length - 1));
        if (number == 1) {
            EXPECT_EQ(length, kLong);
        } else {
            EXPECT_EQ(first, kFar);
        }
    }
    EXPECT_EQ(Selection(), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
