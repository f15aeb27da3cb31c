// The disk-administration browser over the layer's emulated computer on sfdisk and sgdisk
// images: the tree it lists, each item's kind, icon, colour and texts against the tools that
// made and read the disks, the kind filters, the relations of every pair of a disk's items, the
// colour table from the settings (X11 colour names and hexadecimal), and the icon and colour
// codes outside the tables.
#include "app/browser/fxq_da_browser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/browser/fxq_da_browser_art.h"
#include "app/browser/testing/disk_tool_oracles.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "processor/diskadm/holder_objects.h"
#include "processor/diskadm/testing/fs_free_space.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/testing/sandbox_browser.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaViewsTesting::MbrDisk;
using DaViewsTesting::SfdiskJson;
using DaViewsTesting::TablePartition;
using DaViewsTesting::Trimmed;
using DaViewsTesting::TypeText;
using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;

using ItemPtr = std::unique_ptr<FXQBrowserItem>;

// The children of the item (null: the root's), each a clone.
std::vector<ItemPtr> Children(FXQDaBrowser& browser, const FXQBrowserItem* parent) {
    std::vector<ItemPtr> out;
    std::unique_ptr<FXQBrowser::iterator> it(browser.createIterator(parent, 1));
    for (int guard = 0; it && it->isValid() && guard < 128; ++guard, it->next()) {
        out.emplace_back(it->current()->clone());
    }
    return out;
}

std::string Text(const FXQBrowserItem* item, int32_t kind) {
    FXString text;
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    return da != nullptr && da->getText(kind, text) ? Narrow(text) : std::string("<none>");
}

class DaBrowserTest : public ::testing::Test {
protected:
    std::unique_ptr<QuelmarOnScreen> screen = std::make_unique<QuelmarOnScreen>();
};

// A node of no disk: the icon and colour codes it answers are the test's.
class FakeNode : public DaProcessor::BrowserItem,
                 public Processor::IconInterface,
                 public Processor::ColorInterface {
public:
    FakeNode(int icon, int overlayVariant, int color)
        : icon_(icon), overlay_(overlayVariant), color_(color) {}
    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override {
        if (id == Processor::IconInterface::kInterfaceId) {
            return Processor::Ref<Processor::IconInterface>(this);
        }
        if (id == Processor::ColorInterface::kInterfaceId) {
            return Processor::Ref<Processor::ColorInterface>(this);
        }
        return DaProcessor::BrowserItem::QueryInterface(id);
    }
    bool Select() override { return false; }
    bool IsSelected() override { return false; }
    bool GetStringId(Processor::String&) override { return false; }
    bool HasChildren() override { return false; }
    int GetItemKind() override { return 11; }
    int Relate(Processor::Interface* other) override { return other == this ? 1 : 0; }
    Processor::ObjectRef<Processor::BrowserItem> Clone() override {
        return Processor::ObjectRef<Processor::BrowserItem>(new FakeNode(icon_, overlay_, color_));
    }
    // Variant 0 the icon; the overlay code 11 only for the overlay variant.
    int GetIcon(int variant) override {
        return variant == 0 ? icon_ : variant == overlay_ ? 11 : 12;
    }
    int GetIconState() override { return overlay_ > 0 ? 1 : 0; }
    int GetColor() override { return color_; }

private:
    int icon_, overlay_, color_;
};

// Icon and colour codes outside the tables take code 12's pictures and colour 3; the stock
// icons stop at 35; a partition's overlay, answered for variant 1, shows for the views' index 0.
TEST_F(DaBrowserTest, CodesOutsideTheTablesAndTheOverlayIndex) {
    ImageComputer images({MbrDisk()});
    auto browser = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
    for (int32_t size = 0; size < 3; ++size) {
        SCOPED_TRACE(size);
        const struct {
            int icon, overlay, color;
            int32_t entry;
            int32_t colorIndex;
        } cases[] = {{4, 0, 0, 12 + size, 0},   {10, 0, 1, 30 + size, 1},
                     {12, 0, 2, 18 + size, 2},  {13, 1, 5, 18 + size, 3},
                     {-1, 1, -7, 18 + size, 3}, {1000, 0, 4, 18 + size, 4}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.icon);
            const FXQDaBrowserItem item(Processor::Ref<DaProcessor::BrowserItem>(
                static_cast<DaProcessor::BrowserItem*>(new FakeNode(c.icon, c.overlay, c.color))));
            FXIcon* icon = browser->getItemIcon(&item, size);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon, browser->getStockIcon(c.entry, 0));
            EXPECT_EQ(browser->getItemOpenIcon(&item, size), icon);
            EXPECT_EQ(browser->getItemColor(&item), FXQDaBrowser::getKindColor(c.colorIndex));
            EXPECT_EQ(browser->getItemKind(&item), c.overlay);
            FXIcon* overlay = browser->getOverlayIcon(&item, 0, size);
            EXPECT_EQ(overlay, c.overlay == 1 ? browser->getStockIcon(33 + size, 0) : nullptr);
            EXPECT_EQ(browser->getOverlayIcon(&item, 1, size), nullptr);
        }
    }
    EXPECT_EQ(browser->getStockIcon(36, 0x210), nullptr);
    EXPECT_EQ(browser->getStockIcon(-1, 0x210), nullptr);
    EXPECT_EQ(FXQDaBrowser::iconIndex(3, 3), -1);
    EXPECT_EQ(FXQDaBrowser::getKindColor(5), FXQDaBrowser::getKindColor(3));
    // Every entry exists, and every one is a different icon.
    std::set<FXIcon*> icons;
    for (int32_t i = 0; i < FXQDaBrowser::kIconCount; ++i) {
        icons.insert(browser->getStockIcon(i, 0x210));
    }
    EXPECT_EQ(icons.size(), 36u);
    EXPECT_EQ(icons.count(nullptr), 0u);
}

// The pictures' sizes: 16 x 48, 32 x 96 and 48 x 144, as ImageMagick reads the generated PNGs.
TEST(DaBrowserIcons, ThePicturesHaveTheirSizesAndThreeFrames) {
    for (int entry = 0; entry < 36; ++entry) {
        SCOPED_TRACE(entry);
        const int side = 16 * (entry % 3 + 1);
        const std::string file =
            std::string(CORVALEN_DA_ICON_DIR) + "/da_icon_" + std::to_string(entry) + ".png";
        EXPECT_EQ(Trimmed(DaTesting::Run("identify -format '%w %h' '" + file + "'")),
                  std::to_string(side) + " " + std::to_string(3 * side));
        EXPECT_EQ(fxqDaIconArt[entry].size,
                  std::ifstream(file, std::ios::binary | std::ios::ate).tellg());
    }
}

// What the tools say of one file system made in a file of its own.
struct MadeFs {
    uint32_t number;  // sfdisk's partition number
    std::string make;
    std::string labelTool;
    std::string label;      // blkid's
    std::string toolLabel;  // fatlabel's, e2label's or ntfslabel's
    uint64_t freeBytes = 0;
};

// The MBR disk with its file systems, through the browser: the tree (computer, disk, spaces in
// disk order), each space's kind, icons, colour and texts against sfdisk --json, the labels
// against blkid and the label tools, free space against fsck.fat, dumpe2fs and ntfsinfo.
TEST_F(DaBrowserTest, TheMbrDiskAsTheToolsSeeIt) {
    std::vector<MadeFs> made = {
        {1, "mkfs.fat -F 16 -n FATLBL %s", "fatlabel", "", "", 0},
        {5, "mke2fs -q -F -I 128 -t ext2 -b 1024 -L extlbl %s", "e2label", "", "", 0},
        {6, "mkntfs -q -F -Q -L ntfslbl -p 104448 -H 255 -S 63 -s 512 %s", "ntfslabel", "", "", 0},
    };
    const std::map<uint32_t, uint64_t> starts = {{1, 2048}, {5, 69632}, {6, 104448}};
    ImageDisk disk = MbrDisk();
    disk.fill = [&](const TestSupport::Sandbox& box, const std::string& image) {
        for (MadeFs& fs : made) {
            const std::string file = box.File("fs" + std::to_string(fs.number) + ".img");
            const uint64_t sectors = fs.number == 1 ? 65536 : 32768;
            DaTesting::Run("truncate -s " + std::to_string(sectors * 512) + " '" + file + "'");
            std::string make = fs.make;
            make.replace(make.find("%s"), 2, "'" + file + "'");
            DaTesting::Run(make + " >/dev/null 2>&1");
            fs.label = Trimmed(DaTesting::Run("blkid -p -o value -s LABEL '" + file + "'"));
            fs.toolLabel = Trimmed(DaTesting::Run(fs.labelTool + " '" + file + "' 2>/dev/null"));
            fs.freeBytes = fs.number == 1   ? DaProcessorTesting::FatFreeBytes(file)
                           : fs.number == 5 ? DaProcessorTesting::Ext2FreeBytes(file)
                                            : DaProcessorTesting::NtfsFreeBytes(file);
            DaTesting::Run("dd if='" + file + "' of='" + image + "' bs=512 seek=" +
                           std::to_string(starts.at(fs.number)) + " conv=notrunc status=none");
        }
    };
    resizer::Testing::ServiceScope scope;
    resizer::InstallContentService();
    (void)da_register_fs_processors();
    (void)da_register_more_fs_processors();
    ImageComputer images({disk});
    const std::vector<TablePartition> table = SfdiskJson(images.Image(1));
    ASSERT_EQ(table.size(), 6u);

    auto browser = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
    ASSERT_NE(browser->getRoot(), nullptr);
    EXPECT_TRUE(FXQDaBrowser::isComputerItem(browser->getRoot()));
    EXPECT_TRUE(browser->getCurrentFolder()->isEqual(browser->getRoot()));
    EXPECT_EQ(browser->getCurrentItem(), nullptr);
    EXPECT_STREQ(browser->getMetaClass()->getClassName(), "FXQDaBrowser");

    const std::vector<ItemPtr> disks = Children(*browser, nullptr);
    ASSERT_EQ(disks.size(), 1u);
    const FXQBrowserItem* diskItem = disks[0].get();
    EXPECT_TRUE(FXQDaBrowser::isDiskItem(diskItem));
    EXPECT_TRUE(diskItem->isFolder());
    EXPECT_EQ(dynamic_cast<const FXQDaBrowserItem*>(diskItem)->getKind(), 2);
    EXPECT_EQ(browser->getItemIcon(diskItem, 0), browser->getStockIcon(3, 0));
    EXPECT_EQ(browser->getItemColor(diskItem), FXQDaBrowser::getKindColor(3));
    std::unique_ptr<FXQBrowserItem> diskParent(diskItem->getParent());
    ASSERT_NE(diskParent, nullptr);
    EXPECT_TRUE(diskParent->isEqual(browser->getRoot()));
    EXPECT_EQ(browser->getRoot()->compare(diskItem), FXQBrowserItem::COMPARE_UNRELATED);

    const std::vector<ItemPtr> spaces = Children(*browser, diskItem);
    // Expected per sfdisk start: kind, icon code, colour code, flags.
    struct Expected {
        int32_t kind, icon, color;
        std::string flags;
    };
    const std::map<uint64_t, Expected> expected = {
        {2048, {11, 4, 0, "Pri,Act."}},   {69632, {12, 6, 1, ""}},      {104448, {12, 6, 1, ""}},
        {139264, {11, 5, 0, "Pri,Hid."}}, {147456, {11, 10, 0, "Pri"}},
    };
    std::set<uint64_t> seenPartitions;
    bool sawFree = false;
    uint64_t previous = 0;
    for (const ItemPtr& space : spaces) {
        const auto* item = dynamic_cast<const FXQDaBrowserItem*>(space.get());
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->getMetaClass()->getClassName(), "FXQDaBrowserItem");
        EXPECT_FALSE(item->isFolder());
        EXPECT_TRUE(FXQDaBrowser::isDiskSpaceItem(item));
        EXPECT_TRUE(item->getGroupKey() != nullptr && item->getGroupKey()->isEqual(diskItem));
        EXPECT_EQ(diskItem->compare(item), FXQBrowserItem::COMPARE_CONTAINS);
        const uint64_t start = item->getObject().Query<DaProcessor::DiskSpace>()->GetStart();
        SCOPED_TRACE(Text(item, 0) + " at " + std::to_string(start));
        const int32_t kind = item->getKind();
        if (FXQDaBrowser::isFreeSpaceItem(item)) {
            sawFree = true;
            EXPECT_EQ(kind, 10);
            EXPECT_EQ(browser->getItemIcon(item, 1), browser->getStockIcon(3 * 8 + 1, 0));
            EXPECT_EQ(browser->getItemColor(item), FXQDaBrowser::getKindColor(2));
            EXPECT_TRUE(FXQDaBrowser::isListableSpaceItem(item));
            continue;
        }
        if (FXQDaBrowser::isMbrItem(item)) {
            EXPECT_EQ(kind, 14);
            EXPECT_FALSE(FXQDaBrowser::isListableSpaceItem(item));
            continue;
        }
        EXPECT_GE(start, previous);
        previous = start;
        if (kind == 7) {
            // The extended partition's table and each logical's link table lie inside it.
            EXPECT_GE(start, 67584u);
            EXPECT_LT(start, 67584u + 71680u);
            EXPECT_EQ(browser->getItemIcon(item, 0), browser->getStockIcon(27, 0));
            EXPECT_EQ(browser->getItemColor(item), FXQDaBrowser::getKindColor(3));
            EXPECT_FALSE(FXQDaBrowser::isListableSpaceItem(item));
            EXPECT_FALSE(FXQDaBrowser::isPartitionItem(item));
            continue;
        }
        ASSERT_EQ(expected.count(start), 1u);
        const Expected& e = expected.at(start);
        EXPECT_EQ(kind, e.kind);
        for (int32_t size = 0; size < 3; ++size) {
            EXPECT_EQ(browser->getItemIcon(item, size),
                      browser->getStockIcon(3 * e.icon + size, 0));
        }
        EXPECT_EQ(browser->getItemColor(item), FXQDaBrowser::getKindColor(e.color));
        // A partition whose file system the layer could not read (the ones left unformatted)
        // has one overlay: the error marker, asked by the views with index 0.
        if (auto partition = item->getObject().Query<DaProcessor::Partition>()) {
            const int32_t overlays = partition->GetErrorCode() != 0 ? 1 : 0;
            EXPECT_EQ(browser->getItemKind(item), overlays);
            for (int32_t size = 0; size < 3; ++size) {
                EXPECT_EQ(browser->getOverlayIcon(item, 0, size),
                          overlays != 0 ? browser->getStockIcon(33 + size, 0) : nullptr);
            }
            EXPECT_EQ(overlays != 0, start == 139264 || start == 147456);
        }
        ASSERT_TRUE(FXQDaBrowser::isPartitionItem(item));
        EXPECT_TRUE(FXQDaBrowser::isListableSpaceItem(item));
        EXPECT_EQ(Text(item, 24), std::to_string(start));
        seenPartitions.insert(start);
        for (const TablePartition& p : table) {
            if (p.start != start) {
                continue;
            }
            EXPECT_EQ(Text(item, 25), std::to_string(p.start + p.size - 1));
            // The layer keeps a hidden type's hidden bit (0x10) as the flag "Hid.".
            const bool hidden = e.flags.find("Hid.") != std::string::npos;
            EXPECT_EQ(Text(item, 17), TypeText(hidden ? p.type & ~0x10u : p.type));
            EXPECT_EQ(Text(item, 19), e.flags);
            EXPECT_EQ(e.flags.find("Act.") != std::string::npos, p.bootable);
        }
        for (const MadeFs& fs : made) {
            if (starts.at(fs.number) != start) {
                continue;
            }
            EXPECT_EQ(fs.label, fs.toolLabel);
            EXPECT_EQ(Text(item, 15), fs.label);
            EXPECT_EQ(Narrow(browser->getItemTitle(item)), Text(item, 0));
            auto partition = item->getObject().Query<DaProcessor::Partition>();
            EXPECT_DOUBLE_EQ(partition->GetFreeSize(), static_cast<double>(fs.freeBytes));
        }
    }
    EXPECT_TRUE(sawFree);
    EXPECT_EQ(seenPartitions.size(), 5u);
    EXPECT_EQ(Text(spaces[0].get(), 9999), "<none>");
    EXPECT_TRUE(browser->getItemTitle(nullptr).empty());
}

// The spaces of one walk of the MBR disk without file systems.
class DaBrowserTreeTest : public DaBrowserTest {
protected:
    void SetUp() override {
        images = std::make_unique<ImageComputer>(std::vector<ImageDisk>{MbrDisk()});
        browser = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
        disks = Children(*browser, nullptr);
        ASSERT_EQ(disks.size(), 1u);
        spaces = Children(*browser, disks[0].get());
        ASSERT_GE(spaces.size(), 7u);
    }
    void TearDown() override {
        spaces.clear();
        disks.clear();
        browser = nullptr;
        images.reset();
    }
    // The kinds of the items shown.
    std::multiset<int32_t> ShownKinds() {
        std::multiset<int32_t> kinds;
        std::vector<const FXQBrowserItem*> all = {browser->getRoot(), disks[0].get()};
        for (const ItemPtr& s : spaces) {
            all.push_back(s.get());
        }
        for (const FXQBrowserItem* item : all) {
            if (browser->isItemShown(item)) {
                kinds.insert(dynamic_cast<const FXQDaBrowserItem*>(item)->getKind());
            }
        }
        return kinds;
    }
    std::multiset<int32_t> AllKinds() {
        std::multiset<int32_t> kinds = {1, 2};
        for (const ItemPtr& s : spaces) {
            kinds.insert(dynamic_cast<const FXQDaBrowserItem*>(s.get())->getKind());
        }
        return kinds;
    }

    const FXQBrowserItem* FirstPartition() const {
        for (const ItemPtr& s : spaces) {
            if (FXQDaBrowser::isPartitionItem(s.get())) {
                return s.get();
            }
        }
        return nullptr;
    }

    std::unique_ptr<ImageComputer> images;
    Processor::ObjectRef<FXQDaBrowser> browser;
    std::vector<ItemPtr> disks;
    std::vector<ItemPtr> spaces;
};

// Hiding kind 8 hides every space but the extended table; all kinds hidden and free space shown
// again leaves free space; an item without a holder is shown but disabled.
TEST_F(DaBrowserTreeTest, KindFilters) {
    const std::multiset<int32_t> all = AllKinds();
    EXPECT_EQ(ShownKinds(), all);
    FXQDaBrowser::showKind(browser.Get(), 8, false, true);
    EXPECT_EQ(browser->getPendingFlags() & FXQBrowser::REFRESH_ENABLED,
              FXQBrowser::REFRESH_ENABLED);
    std::multiset<int32_t> expected;
    for (int32_t k : all) {
        if (k < 8) {
            expected.insert(k);
        }
    }
    EXPECT_EQ(ShownKinds(), expected);
    EXPECT_EQ(browser->getHiddenKinds(), (std::set<int32_t>{8, 9, 10, 11, 12, 13, 14}));

    FXQDaBrowser::showAllKinds(browser.Get(), false, false);
    FXQDaBrowser::showKind(browser.Get(), 10, true, false);
    EXPECT_EQ(ShownKinds(), std::multiset<int32_t>{10});
    EXPECT_EQ(browser->getHiddenKinds(), (std::set<int32_t>{1, 2, 3, 4, 7, 8, 9, 11, 12, 13, 14}));
    const FXQDaBrowserItem bare;
    EXPECT_TRUE(browser->isItemShown(&bare));
    EXPECT_FALSE(browser->isItemEnabled(&bare));
    EXPECT_EQ(browser->getItemColor(&bare), 0u);
    EXPECT_EQ(browser->getItemIcon(&bare, 2), browser->getStockIcon(20, 0));

    // Item set 4 hides a single item; showing all kinds empties it.
    browser->setItemInSet(FXQBrowser::SET_UNAVAILABLE, &bare, true, false);
    EXPECT_FALSE(browser->isItemShown(&bare));
    FXQDaBrowser::showAllKinds(browser.Get(), true, false);
    EXPECT_TRUE(browser->isItemShown(&bare));
    EXPECT_EQ(ShownKinds(), all);

    // Disabled kinds: a disabled item can be neither current nor selected.
    FXQDaBrowser::enableKind(browser.Get(), 8, false, false);
    const FXQBrowserItem* partition = FirstPartition();
    ASSERT_NE(partition, nullptr);
    EXPECT_FALSE(browser->isItemEnabled(partition));
    EXPECT_TRUE(browser->isItemEnabled(disks[0].get()));
    EXPECT_FALSE(browser->selectItem(partition, 0, 0, true) && browser->isItemSelected(partition));
    FXQDaBrowser::enableAllKinds(browser.Get(), true, false);
    EXPECT_TRUE(browser->isItemEnabled(partition));
    browser->setItemEnabled(partition, false, false);
    EXPECT_FALSE(browser->isItemEnabled(partition));
    FXQDaBrowser::enableAllKinds(browser.Get(), true, false);
    EXPECT_TRUE(browser->isItemEnabled(partition));
}

// Every pair of the disk's items: the same holder 1, the disk holds each space (2), spaces are
// unrelated to each other, and a clone and a second walk's item are the same.
TEST_F(DaBrowserTreeTest, RelationsOverEveryPairOfTheDisksItems) {
    std::vector<const FXQBrowserItem*> items = {disks[0].get()};
    for (const ItemPtr& s : spaces) {
        items.push_back(s.get());
    }
    const std::vector<ItemPtr> again = Children(*browser, disks[0].get());
    ASSERT_EQ(again.size(), spaces.size());
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = 0; j < items.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
            const int32_t expected = i == j ? 1 : (i == 0 ? 2 : 0);
            EXPECT_EQ(items[i]->compare(items[j]), expected);
        }
        const std::unique_ptr<FXQBrowserItem> copy(items[i]->clone());
        EXPECT_EQ(copy->compare(items[i]), 1);
        EXPECT_NE(dynamic_cast<FXQDaBrowserItem*>(copy.get()), nullptr);
        if (i > 0) {
            EXPECT_EQ(again[i - 1]->compare(items[i]), 1);
        }
    }
    const FXQDaBrowserItem bare;
    const FXQDaBrowserItem otherBare;
    EXPECT_EQ(bare.compare(&otherBare), 1);
    EXPECT_EQ(bare.compare(items[1]), 2);
    EXPECT_EQ(items[1]->compare(&bare), 0);
    WidgetlibTesting::SandboxItem foreign("/tmp");
    EXPECT_EQ(items[1]->compare(&foreign), 0);
}

// The layer's selection reaches the browser and back; CHANGED from a view makes the item
// current and, in selection mode, selected.
TEST_F(DaBrowserTreeTest, SelectionBetweenTheLayerAndTheBrowser) {
    const FXQBrowserItem* partition = FirstPartition();
    ASSERT_NE(partition, nullptr);
    ASSERT_TRUE(FXQDaBrowser::selectInDa(partition));
    std::unique_ptr<FXQDaBrowserItem> selection(FXQDaBrowser::itemForDaSelection());
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->compare(partition), 1);
    FXQDaBrowser::selectDaSelection(browser.Get(), true);
    EXPECT_TRUE(browser->isItemSelected(partition));
    ASSERT_NE(browser->getCurrentItem(), nullptr);
    EXPECT_EQ(browser->getCurrentItem()->compare(partition), 1);
    EXPECT_TRUE(browser->getCurrentFolder()->isEqual(browser->getRoot()));  // a space is no folder

    ASSERT_TRUE(FXQDaBrowser::selectInDa(disks[0].get()));
    FXQDaBrowser::selectDaSelection(browser.Get(), true);
    EXPECT_EQ(browser->getCurrentFolder()->compare(disks[0].get()), 1);

    browser->clearSet(FXQBrowser::SET_SELECTED, false);
    const FXQBrowserItem* other = spaces.back().get();
    EXPECT_EQ(browser->handle(nullptr, FXSEL(SEL_CHANGED, 0), const_cast<FXQBrowserItem*>(other)),
              1);
    EXPECT_EQ(browser->getCurrentItem()->compare(other), 1);
    EXPECT_TRUE(browser->isItemSelected(other));
    // The same item again changes nothing.
    browser->clearSet(FXQBrowser::SET_SELECTED, false);
    EXPECT_EQ(browser->handle(nullptr, FXSEL(SEL_CHANGED, 0), const_cast<FXQBrowserItem*>(other)),
              1);
    EXPECT_FALSE(browser->isItemSelected(other));
}

// A colour set to its value asks for no refresh, a new one refreshes every live browser; a second
// browser keeps the legend's colours, a browser made after the last one is gone reads them again.
TEST_F(DaBrowserTreeTest, ColoursAreReadOncePerFirstBrowser) {
    const FXColor primary = FXQDaBrowser::getKindColor(0);
    EXPECT_EQ(primary, 0xFF00CCFFu);
    EXPECT_EQ(FXQDaBrowser::getKindColor(1), 0xFFCC6666u);
    EXPECT_EQ(FXQDaBrowser::getKindColor(2), 0xFF33CC66u);
    EXPECT_EQ(FXQDaBrowser::getKindColor(3), 0xFF666666u);
    EXPECT_EQ(FXQDaBrowser::getKindColor(4), 0xFF3366CCu);
    screen->Settle();
    FXQDaBrowser::setKindColor(0, primary);
    EXPECT_EQ(browser->getPendingFlags(), 0u);
    FXQDaBrowser::setKindColor(0, 0xFF0000FFu);
    EXPECT_EQ(browser->getPendingFlags() & 256u, 256u);
    {
        auto second = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
        EXPECT_EQ(FXQDaBrowser::liveCount(), 2);
        EXPECT_EQ(FXQDaBrowser::getKindColor(0), 0xFF0000FFu);
    }
    spaces.clear();
    disks.clear();
    browser = nullptr;
    EXPECT_EQ(FXQDaBrowser::liveCount(), 0);
    browser = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
    EXPECT_EQ(FXQDaBrowser::getKindColor(0), primary);
}

// X11's colour values of the names, from rgb.txt.
std::map<std::string, FXColor> RgbTxt() {
    std::map<std::string, FXColor> out;
    std::ifstream in("/usr/share/X11/rgb.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned r = 0, g = 0, b = 0;
        if (!(fields >> r >> g >> b)) {
            continue;
        }
        std::string name;
        std::getline(fields >> std::ws, name);
        out[name] = 0xFF000000u | (b << 16) | (g << 8) | r;
    }
    return out;
}

// COLOR_* settings as X11 names and as hexadecimal give the colours rgb.txt gives; an entry the
// registry cannot parse gives what the parser gives, an absent one the default.
TEST(DaBrowserColours, SettingsAsNamesAndHexadecimal) {
    const std::map<std::string, FXColor> rgb = RgbTxt();
    ASSERT_GT(rgb.size(), 500u);
    TestSupport::Sandbox box;
    box.WriteFile("settings.ini",
                  "[SETTINGS]\n"
                  "COLOR_PRIMARY = \"sky blue\"\n"
                  "COLOR_LOGICAL = DarkOliveGreen\n"
                  "COLOR_UNALLOC = \"#1e90ff\"\n"
                  "COLOR_UNSUPPORTED = #8B4513\n");
    QuelmarOnScreen screen(Platform::FramebufferMode::Standard(16, 64, 48),
                           box.File("settings.ini"));
    // The screen starts with the defaults only; the program reads its settings file at start.
    ASSERT_TRUE(screen.app.reg()->read());
    ImageComputer images({MbrDisk()});
    auto browser = Processor::MakeObject<FXQDaBrowser>(&screen.app, nullptr, nullptr, 0);
    EXPECT_EQ(FXQDaBrowser::getKindColor(0), rgb.at("sky blue"));
    EXPECT_EQ(FXQDaBrowser::getKindColor(1), rgb.at("DarkOliveGreen"));
    EXPECT_EQ(FXQDaBrowser::getKindColor(2), rgb.at("DodgerBlue"));
    EXPECT_EQ(FXQDaBrowser::getKindColor(3), rgb.at("SaddleBrown"));
    EXPECT_EQ(FXQDaBrowser::getKindColor(4), 0xFF3366CCu);
}
}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// One partition as sgdisk -p lists it.
struct GptPartition {
    uint64_t first = 0, last = 0;
};

std::vector<GptPartition> SgdiskList(const std::string& image) {
    std::istringstream in(DaTesting::Run("sgdisk -p '" + image + "'"));
    std::vector<GptPartition> out;
    std::string line;
    bool table = false;
    while (std::getline(in, line)) {
        if (line.find("Number") != std::string::npos && line.find("Start") != std::string::npos) {
            table = true;
            continue;
        }
        std::istringstream fields(line);
        unsigned number = 0;
        GptPartition p;
        if (table && fields >> number >> p.first >> p.last) {
            out.push_back(p);
        }
    }
    return out;
}

// A sparse GPT disk of 3 TiB made by sgdisk (a partition past sector 2^32) and an MBR disk of
// 4096-byte sectors on a loop device: the GPT disk is of kind 6 and shows its MBR area and one
// space of the GPT's layout that holds every partition sgdisk lists; the 4096-byte disk's
// partitions start and end where sfdisk --json says, in its own sectors.
TEST_F(DaBrowserTest, AThreeTebibyteGptDiskAndA4096ByteSectorDisk) {
    constexpr uint64_t kFar = (1ull << 32) + 2048;
    ImageDisk gpt;
    gpt.bytes = 3ull << 40;
    gpt.script = "";  // the layer's test computer writes an empty MBR first; sgdisk then the GPT
    gpt.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        (void)DaTesting::Run("sgdisk -Z '" + image +
                             "' >/dev/null 2>&1; sgdisk -o -n 1:2048:6143 -t 1:0700 -n 2:" +
                             std::to_string(kFar) + ":+64M -t 2:8300 '" + image + "' 2>&1");
    };
    ImageDisk large;
    large.loop = true;
    large.sectorSize = 4096;
    large.bytes = 64ull << 20;
    large.script =
        "label: dos\nstart=256, size=4096, type=c, bootable\nstart=4352, size=2048, type=83\n";
    ImageComputer images({gpt, large});
    if (images.Loop(2) == nullptr || images.Loop(2)->device().empty()) {
        GTEST_SKIP() << "no loop device";
    }
    const std::vector<GptPartition> listed = SgdiskList(images.Image(1));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].first, kFar);
    const std::vector<TablePartition> table = SfdiskJson(images.Loop(2)->device());
    ASSERT_EQ(table.size(), 2u);

    auto browser = Processor::MakeObject<FXQDaBrowser>(&screen->app, nullptr, nullptr, 0);
    const std::vector<ItemPtr> disks = Children(*browser, nullptr);
    ASSERT_EQ(disks.size(), 2u);
    const auto* gptDisk = dynamic_cast<const FXQDaBrowserItem*>(disks[0].get());
    EXPECT_EQ(gptDisk->getKind(), 6);
    EXPECT_EQ(browser->getItemIcon(gptDisk, 1), browser->getStockIcon(4, 0));
    bool holdsAll = false;
    for (const ItemPtr& space : Children(*browser, gptDisk)) {
        const auto* item = dynamic_cast<const FXQDaBrowserItem*>(space.get());
        SCOPED_TRACE(Text(item, 0));
        // Neither the MBR area nor the GPT's space has pictures of its own: code 12.
        EXPECT_EQ(browser->getItemIcon(item, 2), browser->getStockIcon(20, 0));
        EXPECT_EQ(browser->getItemColor(item), FXQDaBrowser::getKindColor(3));
        EXPECT_EQ(item->getGroupKey()->compare(gptDisk), 1);
        if (FXQDaBrowser::isMbrItem(item)) {
            EXPECT_EQ(item->getKind(), 14);
            continue;
        }
        EXPECT_EQ(item->getKind(), 8);
        EXPECT_EQ(Text(item, 0), "GUID Partition Table");
        EXPECT_TRUE(FXQDaBrowser::isListableSpaceItem(item));
        auto layout = item->getObject().Query<DaProcessor::DiskSpace>();
        holdsAll = true;
        for (const GptPartition& p : listed) {
            holdsAll = holdsAll && p.first >= layout->GetStart() &&
                       p.last <= layout->GetStart() + layout->GetLength() - 1;
        }
    }
    EXPECT_TRUE(holdsAll);

    const auto* largeDisk = dynamic_cast<const FXQDaBrowserItem*>(disks[1].get());
    EXPECT_EQ(largeDisk->getObject().Query<DaProcessor::Disk>()->GetSectorSize(), 4096u);
    size_t matched = 0;
    for (const ItemPtr& space : Children(*browser, largeDisk)) {
        if (!FXQDaBrowser::isPartitionItem(space.get())) {
            continue;
        }
        const std::string start = Text(space.get(), 24);
        for (const TablePartition& p : table) {
            if (std::to_string(p.start) == start) {
                ++matched;
                EXPECT_EQ(Text(space.get(), 25), std::to_string(p.start + p.size - 1));
                EXPECT_EQ(Text(space.get(), 17), TypeText(p.type));
                EXPECT_EQ(Text(space.get(), 19), p.bootable ? "Pri,Act." : "Pri");
                EXPECT_EQ(browser->getItemIcon(space.get(), 0),
                          browser->getStockIcon(3 * (p.bootable ? 4 : 3), 0));
            }
        }
    }
    EXPECT_EQ(matched, 2u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
