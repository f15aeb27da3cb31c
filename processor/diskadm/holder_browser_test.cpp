// The browser over the layer's emulated computer: the disks of the computer, the spaces of each
// disk against the tables sfdisk wrote, a space's one child, and the selection left alone.
#include "processor/diskadm/holder_browser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/testing/image_computer.h"

namespace {
namespace CORVALEN_UNIT {

using namespace DaProcessor;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;

// The values Selection() records; a walk that changes one of them and does not put it back fails
// the comparisons below.
constexpr uint32_t kSavedIds[] = {
    da::DAV_COMPUTER_ID,      da::DAV_DISK_ID,        da::DAV_OPT_166,     da::DAV_PART_CURSOR,
    da::DAV_HOLDER_COPY_VIEW, da::DAV_OPTION_INDEX_2, da::DAV_OPTION_INDEX};

std::map<uint32_t, uint64_t> Selection() {
    std::map<uint32_t, uint64_t> values;
    for (uint32_t id : kSavedIds)
        values[id] = da_get_value(id);
    return values;
}

// Each test gets its own two-disk image computer and browser, so a selection made in one test does
// not rest on another's disks.
class HolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageDisk first;
        // The extended partition covers sectors 4096 to 8191 (4096 + 4096 - 1). The logical one
        // inside it fills the second half, 6144 to 8191, so the walk must pass from a primary
        // partition to one nested in a container.
        first.script =
            "start=2048, size=2048, type=6, bootable\n"
            "start=4096, size=4096, type=5\n"
            "start=6144, size=2048, type=83\n";
        ImageDisk second;
        second.script = "start=2048, size=4096, type=c\n";
        second.bios = 0x81;
        images = std::make_unique<ImageComputer>(std::vector<ImageDisk>{first, second});
        // A fatal failure here leaves SetUp before the browser is made, and gtest then skips the
        // test's body.
        ASSERT_NE(images->Disk(2), nullptr);
        browser = Processor::ObjectRef<DaBrowser>(new DaBrowser);
    }

    // The items the iterator walks, bounded so that an endless walk fails.
    static std::vector<Ref<BrowserItem>> Walk(Processor::Iterator& it) {
        std::vector<Ref<BrowserItem>> items;
        // At most 64 items are taken. An iterator that never ends is still valid when the loop
        // stops, and the check after the loop then fails.
        for (int n = 0; it.IsValid() && n < 64; ++n, it.Next()) {
            auto& browserIt = static_cast<Processor::Browser::Iterator&>(it);
            items.push_back(browserIt.GetItem());
            // Both accessors must hand out the same object for one position, not two equal ones.
            EXPECT_EQ(browserIt.GetCurrent().Get(), static_cast<void*>(items.back().Get()));
        }
        EXPECT_FALSE(it.IsValid());
        return items;
    }

    std::unique_ptr<ImageComputer> images;
    Processor::ObjectRef<DaBrowser> browser;
};

TEST_F(HolderBrowserTest, WalksTheDisksAndEverySpaceInTheLayersOrder) {
    (void)da_set_value(da::DAC_SELECT_PARTITION, images->PartitionId(2, 1));
    const auto before = Selection();
    // Compared again after each disk's first walk, so that an entry left on the save stack shows
    // even where the selected values agree.
    const uint32_t depth = da_save_stack_depth();

    std::unique_ptr<Processor::Iterator> top = browser->GetIterator(Ref<>());
    ASSERT_NE(top, nullptr);
    const std::vector<Ref<BrowserItem>> disks = Walk(*top);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(Selection(), before);

    // The extended partition at 4096 is not expected among the partitions: disk 1 gives 2048 and
    // 6144, disk 2 only 2048.
    const std::vector<std::vector<uint64_t>> partitionStarts = {{2048, 6144}, {2048}};
    for (size_t d = 0; d < disks.size(); ++d) {
        SCOPED_TRACE("disk " + std::to_string(d + 1));
        EXPECT_TRUE(disks[d]->HasChildren());
        Ref<Disk> disk = disks[d].Query<Disk>();
        ASSERT_TRUE(disk);
        std::unique_ptr<Processor::Iterator> it = browser->GetIterator(Ref<>(disks[d]));
        ASSERT_NE(it, nullptr);
        const std::vector<Ref<BrowserItem>> spaces = Walk(*it);
        std::vector<uint64_t> starts;
        uint64_t previous = 0;
        for (const Ref<BrowserItem>& space : spaces) {
            Ref<DiskSpace> s = space.Query<DiskSpace>();
            ASSERT_TRUE(s);
            EXPECT_EQ(s->GetDiskId(), disk->GetDiskId());
            EXPECT_GE(s->GetStart(), previous);  // in the order of the disk
            previous = s->GetStart();
            EXPECT_EQ(disks[d]->Relate(space.Get()), Processor::CompareTree::kInside);
            // Spaces that are not partitions are still checked for disk, order and relation, but
            // stay out of the comparison with the table sfdisk wrote.
            if (space.Query<Partition>())
                starts.push_back(s->GetStart());
        }
        EXPECT_EQ(starts, partitionStarts[d]);
        EXPECT_EQ(Selection(), before);
        EXPECT_EQ(da_save_stack_depth(), depth);

        // A second walk gives equal but new objects.
        std::unique_ptr<Processor::Iterator> again = browser->GetIterator(Ref<>(disks[d]));
        const std::vector<Ref<BrowserItem>> second = Walk(*again);
        ASSERT_EQ(second.size(), spaces.size());
        // Pairing by index also requires the same order in both walks. The first walk's objects
        // are still held in spaces, so a new object cannot reuse one of their addresses and the
        // pointer check is meaningful.
        for (size_t i = 0; i < spaces.size(); ++i) {
            EXPECT_NE(second[i].Get(), spaces[i].Get());
            EXPECT_TRUE(second[i]->IsEqual(spaces[i].Get()));
        }
    }
}

TEST_F(HolderBrowserTest, ASpaceHasOneChildForItselfAndPreviousNeverMoves) {
    Ref<Holder> partition = PartitionImpl::Create(images->PartitionId(1, 5));
    ASSERT_TRUE(partition);
    std::unique_ptr<Processor::Iterator> it =
        browser->GetIterator(Ref<>(partition.Query<BrowserItem>()));
    ASSERT_NE(it, nullptr);
    ASSERT_TRUE(it->IsValid());
    auto& browserIt = static_cast<Processor::Browser::Iterator&>(*it);
    Ref<BrowserItem> child = browserIt.GetItem();
    // Previous does nothing, so the iterator must still stand on the very same object, and the
    // single Next below must still end the walk.
    it->Previous();
    EXPECT_EQ(browserIt.GetItem().Get(), child.Get());
    EXPECT_NE(static_cast<void*>(child.Get()), static_cast<void*>(partition.Get()));
    EXPECT_TRUE(child->IsEqual(partition.Get()));
    it->Next();
    EXPECT_FALSE(it->IsValid());
    // Past the end GetItem gives a null reference, not the last child again.
    EXPECT_FALSE(browserIt.GetItem());
}

}  // namespace CORVALEN_UNIT
}  // namespace
