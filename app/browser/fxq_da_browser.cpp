/*
 * Answers a disk view's questions about items: whether one is shown or enabled, and which icon,
 * overlay and colour it has. An item is first cast to the DA item, whose node is then asked for
 * the interface needed; when either step fails the answer is a default. Kind filters belong to one
 * browser, while the icon table, the colour table and the live count are shared by the process.
 * The constructor and destructor keep that count, which decides when colours are read and icons
 * given back. Selection passes both ways between the layer and the browser.
 */
#include "app/browser/fxq_da_browser.h"

#include <array>

#include "app/browser/fxq_da_browser_art.h"
#include "processor/diskadm/holder_objects.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/app/fxq_app.h"

namespace {

const FXMapEntry FXQDaBrowserMap[] = {
    FXMAPFUNC(SEL_CHANGED, 0, FXQDaBrowser::onChanged),
};

// A row's position is the colour code that getKindColor takes, so reordering the rows would
// recolour the items.
struct ColorEntry {
    const char16_t* key;
    FXColor fallback;
};
// Red in the low byte.
constexpr ColorEntry kColorEntries[FXQDaBrowser::kColorCount] = {
    {u"COLOR_PRIMARY", 0xFF00CCFF}, {u"COLOR_LOGICAL", 0xFFCC6666},
    {u"COLOR_UNALLOC", 0xFF33CC66}, {u"COLOR_UNSUPPORTED", 0xFF666666},
    {u"COLOR_VOLUME", 0xFF3366CC},
};

// The process-wide tables. The icons belong to the application that made them: a browser of
// another application (a later one, in tests) makes them afresh.
int32_t liveBrowsers = 0;
// Holds the same values as the fallbacks above, so the static getKindColor has usable colours
// before any browser has read the settings.
std::array<FXColor, FXQDaBrowser::kColorCount> colorTable = {0xFF00CCFF, 0xFFCC6666, 0xFF33CC66,
                                                             0xFF666666, 0xFF3366CC};
// Null marks an icon not made yet; getStockIcon fills the slot.
std::array<FXIcon*, FXQDaBrowser::kIconCount> iconTable = {};
FXQuelmarApp* iconOwner = nullptr;

// The kinds that the all-kinds operations change; disks of kinds 5 and 6 are left alone.
constexpr int32_t kAllKinds[] = {1, 2, 3, 4, 7, 8};
constexpr int32_t kAnySpace = 8;
constexpr int32_t kLastSpace = 14;

template <class Interface>
Processor::Ref<Interface> Ask(const FXQDaBrowserItem* item) {
    // A null item, an item without a node and a node without the interface all give a null
    // reference, so callers need a single check.
    return item != nullptr && item->getObject() ? item->getObject().Query<Interface>()
                                                : Processor::Ref<Interface>();
}

// Whether the item is a DA item whose node answers the interface.
template <class Interface>
bool Has(const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    return da != nullptr && da->has<Interface>();
}

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQDaBrowser, FXQBrowser, FXQDaBrowserMap, ARRAYNUMBER(FXQDaBrowserMap))

FXQDaBrowser::FXQDaBrowser(FXQuelmarApp* app, DaProcessor::DaBrowser* browser, FXObject* target,
                           uint32_t message)
    : FXQBrowserWrap(app, browser != nullptr ? browser : new DaProcessor::DaBrowser) {
    setTarget(target, message);
    const FXQDaBrowserItem root(DaProcessor::MakeComputerHolder(0));
    (void)setRoot(&root);
    setCurrentFolderNow(&root, false);
    // The count before the increment is tested: a second browser finds 1, skips the reading and so
    // keeps colours changed through setKindColor.
    if (liveBrowsers++ == 0) {
        readColors();
    }
}

FXQDaBrowser::~FXQDaBrowser() {
    // The decrement stands first so that it runs whatever the other tests give. Icons go back only
    // to the application that made them.
    if (--liveBrowsers == 0 && getApp() != nullptr && getApp() == iconOwner) {
        // The application keeps its shared icons: releasing them leaves the entries valid.
        for (FXIcon* icon : iconTable) {
            if (icon != nullptr) {
                getApp()->deleteResource(icon);
            }
        }
    }
    // Tested apart from the application, so the table is emptied even when no icon was released
    // above.
    if (liveBrowsers == 0) {
        // The next browser asks its application again: a later application may be made where
        // this one was, and its icons are not these.
        iconTable.fill(nullptr);
        iconOwner = nullptr;
    }
}

const FXQDaBrowserItem* FXQDaBrowser::asItem(const FXQBrowserItem* item) {
    return dynamic_cast<const FXQDaBrowserItem*>(item);
}

// Fails closed, unlike isItemHidden: a null item, an item of another class or one without a holder
// counts as disabled, yet is not hidden by kind.
bool FXQDaBrowser::isItemEnabled(const FXQBrowserItem* item) {
    if (item == nullptr || getSet(SET_DISABLED).contains(item)) {
        return false;
    }
    const FXQDaBrowserItem* da = asItem(item);
    Processor::Ref<DaProcessor::Holder> holder = da != nullptr ? da->getHolder() : nullptr;
    return holder && !holder->IsOfKind(disabledKinds_);
}

bool FXQDaBrowser::isItemShown(const FXQBrowserItem* item) {
    return !isItemHidden(item);
}

bool FXQDaBrowser::isItemHidden(const FXQBrowserItem* item) const {
    if (item == nullptr) {
        return false;
    }
    if (getSet(SET_UNAVAILABLE).contains(item)) {
        return true;
    }
    const FXQDaBrowserItem* da = asItem(item);
    Processor::Ref<DaProcessor::Holder> holder = da != nullptr ? da->getHolder() : nullptr;
    return holder && holder->IsOfKind(hiddenKinds_);
}

// Code 4 in size 1 gives 13, the overlay in size 2 gives 35, and code 12 in size 0 gives 18, the
// slot of code 6. The size is checked first because code 4 with size 3 would otherwise give 15,
// the small icon of code 5.
int32_t FXQDaBrowser::iconIndex(int32_t iconCode, int32_t size) {
    if (size < 0 || size > 2) {
        return -1;
    }
    if (iconCode >= 0 && iconCode <= 10) {
        return 3 * iconCode + size;
    }
    if (iconCode == kOverlayCode) {
        return 33 + size;
    }
    return 18 + size;
}

// The options matter only on the call that makes the icon; later calls get the same icon whatever
// they pass. The -1 that iconIndex gives for a bad size ends here as null.
FXIcon* FXQDaBrowser::getStockIcon(int32_t index, uint32_t options) {
    if (index < 0 || index >= kIconCount || getApp() == nullptr) {
        return nullptr;
    }
    // Drops pointers made by another application before the lookup, which would otherwise hand
    // them out.
    if (iconOwner != getApp()) {
        iconTable.fill(nullptr);
        iconOwner = getApp();
    }
    // A reference into the table, so the assignment below stores the icon. If none could be made
    // the slot stays null and the next call tries again.
    FXIcon*& entry = iconTable[static_cast<size_t>(index)];
    if (entry == nullptr) {
        const FXQDaIconArt& art = fxqDaIconArt[index];
        entry = getApp()->getSharedIcon(art.data, options, kIconTransparent, false, art.size);
    }
    return entry;
}

FXIcon* FXQDaBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    Processor::Ref<Processor::IconInterface> icons = Ask<Processor::IconInterface>(asItem(item));
    const int32_t code = icons ? icons->GetIcon(0) : kGenericCode;
    return getStockIcon(iconIndex(code, size), kIconOptions);
}

FXIcon* FXQDaBrowser::getItemOpenIcon(const FXQBrowserItem* item, int32_t size) {
    return getItemIcon(item, size);
}

// Not the holder's kind, which FXQDaBrowserItem::getKind gives.
int32_t FXQDaBrowser::getItemKind(const FXQBrowserItem* item) {
    Processor::Ref<Processor::IconInterface> icons = Ask<Processor::IconInterface>(asItem(item));
    return icons ? icons->GetIconState() : 0;
}

// The views ask the overlays by index from 0, while a partition gives its overlay code for
// variant 1: overlay n is the item's icon variant n + 1.
FXIcon* FXQDaBrowser::getOverlayIcon(const FXQBrowserItem* item, int32_t index, int32_t size) {
    Processor::Ref<Processor::IconInterface> icons = Ask<Processor::IconInterface>(asItem(item));
    // Index 0 asks for variant 1. Negative indexes are refused because -1 would ask for variant 0,
    // the item's plain icon.
    if (!icons || index < 0 || icons->GetIcon(index + 1) != kOverlayCode) {
        return nullptr;
    }
    return getStockIcon(iconIndex(kOverlayCode, size), kIconOptions);
}

FXColor FXQDaBrowser::getKindColor(int32_t index) {
    if (index < 0 || index >= kColorCount) {
        index = kOtherColor;
    }
    return colorTable[static_cast<size_t>(index)];
}

FXColor FXQDaBrowser::getItemColor(const FXQBrowserItem* item) const {
    Processor::Ref<Processor::ColorInterface> colors = Ask<Processor::ColorInterface>(asItem(item));
    return colors ? getKindColor(colors->GetColor()) : 0;
}

// Overwrites colours set through setKindColor and notifies no view. Without a registry every entry
// takes its fallback.
void FXQDaBrowser::readColors() {
    FXRegistry* registry = getApp() != nullptr ? getApp()->reg() : nullptr;
    for (int32_t i = 0; i < kColorCount; ++i) {
        const ColorEntry& entry = kColorEntries[i];
        colorTable[static_cast<size_t>(i)] =
            registry != nullptr ? registry->readColorEntry(FXString(u"SETTINGS"),
                                                           FXString(entry.key), entry.fallback)
                                : entry.fallback;
    }
}

void FXQDaBrowser::setKindColor(int32_t index, FXColor colour) {
    // An index outside the table is ignored here, whereas getKindColor maps it to entry 3.
    if (index < 0 || index >= kColorCount || colorTable[static_cast<size_t>(index)] == colour) {
        return;
    }
    colorTable[static_cast<size_t>(index)] = colour;
    FXQBrowser::notifyAll(256);
}

int32_t FXQDaBrowser::liveCount() {
    return liveBrowsers;
}

// Kind 8 changes 8 to 14 and kind 10 only itself, so kind 8 cannot be changed alone. Adding a kind
// twice or removing an absent one has no effect.
void FXQDaBrowser::changeKinds(std::set<int32_t>& kinds, int32_t kind, bool add) {
    const int32_t last = kind == kAnySpace ? kLastSpace : kind;
    for (int32_t k = kind; k <= last; ++k) {
        if (add) {
            kinds.insert(k);
        } else {
            kinds.erase(k);
        }
    }
}

// The set holds what is hidden, hence the negated flag. Items hidden singly through
// SET_UNAVAILABLE stay hidden when their kind is shown.
void FXQDaBrowser::showKind(FXQDaBrowser* browser, int32_t kind, bool show, bool notify) {
    changeKinds(browser->hiddenKinds_, kind, !show);
    if (notify) {
        browser->scheduleUpdate(REFRESH_ENABLED);
    }
}

void FXQDaBrowser::enableKind(FXQDaBrowser* browser, int32_t kind, bool enable, bool notify) {
    changeKinds(browser->disabledKinds_, kind, !enable);
    if (notify) {
        browser->scheduleUpdate(REFRESH_ENABLED);
    }
}

// The single-item marks are cleared even when hiding, so an item hidden on its own reappears once
// its kind is shown again. Kind 8 in the list covers 9 to 14 too.
void FXQDaBrowser::showAllKinds(FXQDaBrowser* browser, bool show, bool notify) {
    browser->clearSet(SET_UNAVAILABLE, false);
    for (int32_t kind : kAllKinds) {
        showKind(browser, kind, show, notify);
    }
}

void FXQDaBrowser::enableAllKinds(FXQDaBrowser* browser, bool enable, bool notify) {
    browser->clearSet(SET_DISABLED, false);
    for (int32_t kind : kAllKinds) {
        enableKind(browser, kind, enable, notify);
    }
}

// The caller owns the returned item.
FXQDaBrowserItem* FXQDaBrowser::itemForDaSelection() {
    Processor::Ref<DaProcessor::Holder> holder = DaProcessor::MakeSelectionHolder();
    return holder ? new FXQDaBrowserItem(holder) : nullptr;
}

void FXQDaBrowser::selectDaSelection(FXQDaBrowser* browser, bool openFolder) {
    const std::unique_ptr<FXQDaBrowserItem> item(itemForDaSelection());
    if (!item) {
        return;
    }
    (void)browser->activateItem(item.get(), 0, 0, true);
    // A partition has no children, so selecting one leaves the current folder as it was.
    if (openFolder && item->isFolder()) {
        browser->setCurrentFolder(item.get(), true);
    }
}

// Changes the layer's selection only; this browser's current item and selected set are not touched
// here.
bool FXQDaBrowser::selectInDa(const FXQBrowserItem* item) {
    const FXQDaBrowserItem* da = asItem(item);
    Processor::Ref<DaProcessor::Holder> holder = da != nullptr ? da->getHolder() : nullptr;
    return holder && holder->Select();
}

// This test and those below go by the interfaces the node answers, not by the kind number; null
// and items of another class give false.
bool FXQDaBrowser::isComputerItem(const FXQBrowserItem* item) {
    return Has<DaProcessor::Computer>(item);
}

bool FXQDaBrowser::isDiskItem(const FXQBrowserItem* item) {
    return Has<DaProcessor::Disk>(item);
}

bool FXQDaBrowser::isDiskSpaceItem(const FXQBrowserItem* item) {
    return Has<DaProcessor::DiskSpace>(item);
}

bool FXQDaBrowser::isPartitionItem(const FXQBrowserItem* item) {
    return Has<DaProcessor::Partition>(item);
}

bool FXQDaBrowser::isFreeSpaceItem(const FXQBrowserItem* item) {
    return Has<DaProcessor::FreeSpace>(item);
}

bool FXQDaBrowser::isMbrItem(const FXQBrowserItem* item) {
    return Has<DaProcessor::MBR>(item);
}

// Works by exclusion, since tables and the MBR area answer DiskSpace as well.
bool FXQDaBrowser::isListableSpaceItem(const FXQBrowserItem* item) {
    return Has<DaProcessor::DiskSpace>(item) && !Has<DaProcessor::Table>(item) &&
           !Has<DaProcessor::MBR>(item);
}

int32_t FXQDaBrowser::onChanged(FXObject*, FXSelector, void* argument) {
    // The cast is unchecked: a sender must pass a pointer to FXQBrowserItem, or null.
    const auto* item = static_cast<const FXQBrowserItem*>(argument);
    if (item == nullptr) {
        return 1;
    }
    const FXQBrowserItem* current = getCurrentItem();
    // A repeated report of the current item stops here, so it does not select the item again if
    // the selection was cleared meanwhile.
    if (current != nullptr && current->isEqual(item)) {
        return 1;
    }
    (void)setCurrentItem(item, true);
    // Either option is enough for the new current item to be selected too.
    if ((getOptions() & (OPTION_SELECT | OPTION_EXTENDED)) != 0) {
        setItemInSet(SET_SELECTED, item, true, true);
    }
    return 1;
}
