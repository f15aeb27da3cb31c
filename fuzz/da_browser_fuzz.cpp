// Fuzz target: the disk-administration browser over the layer's emulated computer with one disk
// in memory whose sectors come from the input (the MBR targets' form, mbr_input.h). The browser
// is walked from its root: every item's kind, texts, icons in the three sizes, overlays, colour,
// parent, and its relation to every other item of its disk.
// Nothing may crash, hang or leak; nothing may be written to the disk; every item has an icon
// in every size; a colour is one of the table's five; an item is the same as itself and as its
// clone, its disk holds it and it does not hold its disk; a space's parent is its disk; a space
// has no children of its own to list.
// The disk and partition lists then show each disk: every cell is made and the rows are sorted
// by every column (da_lists_check.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/browser/fxq_da_browser.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/computer/local_computer_access.h"
#include "fuzz/da_image_computer.h"
#include "fuzz/da_lists_check.h"
#include "fuzz/mbr_input.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace FuzzDa {

void Fail(const std::string& what) {
    std::fprintf(stderr, "da_browser fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace FuzzDa

namespace {

using FuzzDa::Fail;
using ItemPtr = std::unique_ptr<FXQBrowserItem>;

std::unique_ptr<FuzzDa::MemoryProvider> pending;

std::vector<ItemPtr> Children(FXQDaBrowser& browser, const FXQBrowserItem* parent) {
    std::vector<ItemPtr> out;
    std::unique_ptr<FXQBrowser::iterator> it(browser.createIterator(parent, 1));
    for (int guard = 0; it && it->isValid(); ++guard, it->next()) {
        if (guard == 4096)
            Fail("an endless walk");
        if (it->current() == nullptr)
            Fail("a valid iterator without an item");
        out.emplace_back(it->current()->clone());
    }
    return out;
}

void CheckItem(FXQDaBrowser& browser, const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (da == nullptr)
        Fail("an item of another class");
    const int32_t kind = da->getKind();
    if (kind < 1 || kind > 14)
        Fail("kind " + std::to_string(kind));
    FXString text;
    for (int32_t k = 0; k <= 34; ++k)
        (void)da->getText(k, text);
    (void)browser.getItemTitle(item);
    (void)browser.getItemHelp(item);
    (void)browser.getItemTip(item);
    const int32_t overlays = browser.getItemKind(item);
    if (overlays < 0 || overlays > 1)
        Fail("overlay count " + std::to_string(overlays));
    for (int32_t size = 0; size < 3; ++size) {
        if (browser.getItemIcon(item, size) == nullptr ||
            browser.getItemOpenIcon(item, size) == nullptr)
            Fail("no icon");
        for (int32_t i = 0; i < overlays; ++i)
            (void)browser.getOverlayIcon(item, i, size);
    }
    const FXColor colour = browser.getItemColor(item);
    bool known = false;
    for (int32_t i = 0; i < FXQDaBrowser::kColorCount; ++i)
        known = known || colour == FXQDaBrowser::getKindColor(i);
    if (!known)
        Fail("a colour outside the table");
    (void)browser.isItemEnabled(item);
    (void)browser.isItemShown(item);
    (void)FXQDaBrowser::isListableSpaceItem(item);
    if (item->compare(item) != 1)
        Fail("an item not the same as itself");
    const ItemPtr copy(item->clone());
    if (copy->compare(item) != 1 || item->compare(copy.get()) != 1)
        Fail("a clone not the same as its item");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < MbrFuzzInput::kHeader)
        return 0;
    static WidgetlibTesting::QuelmarOnScreen screen;
    FuzzDa::write_refusal = "walking the browser wrote to the disk";
    pending = std::make_unique<FuzzDa::MemoryProvider>();
    pending->images.push_back(FuzzDa::Image(MbrFuzzInput::MakeDisk(data, size)));
    (void)da_set_local_computer_maker(
        [](uint32_t) -> da_computer* { return new emulated_computer(std::move(pending)); });
    FuzzDa::UseSteppingMeterClock();
    da_init(kDaInitReal);
    {
        auto browser = Processor::MakeObject<FXQDaBrowser>(&screen.app, nullptr, nullptr, 0);
        if (browser->getRoot() != nullptr) {
            CheckItem(*browser, browser->getRoot());
            for (const ItemPtr& disk : Children(*browser, nullptr)) {
                CheckItem(*browser, disk.get());
                FuzzDa::CheckLists(&screen.app, *browser, disk.get());
                std::vector<const FXQBrowserItem*> items = {disk.get()};
                const std::vector<ItemPtr> spaces = Children(*browser, disk.get());
                for (const ItemPtr& space : spaces) {
                    CheckItem(*browser, space.get());
                    if (space->isFolder())
                        Fail("a space that is a folder");
                    if (disk->compare(space.get()) != 2 || space->compare(disk.get()) != 0)
                        Fail("a space and its disk out of relation");
                    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(space.get());
                    if (da->getGroupKey() == nullptr || da->getGroupKey()->compare(disk.get()) != 1)
                        Fail("a space whose parent is not its disk");
                    items.push_back(space.get());
                }
                for (const FXQBrowserItem* a : items) {
                    for (const FXQBrowserItem* b : items) {
                        const int32_t relation = a->compare(b);
                        if (relation < 0 || relation > 2)
                            Fail("relation " + std::to_string(relation));
                    }
                }
            }
        }
    }
    da_shutdown();
    return 0;
}
