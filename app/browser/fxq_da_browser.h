// FXQDaBrowser: the browser model over the disk-administration layer's tree of computers, disks
// and spaces, which every disk view of the wizards shows. Besides the model's own item sets it
// filters by holder kind: items of a hidden kind are not shown, items of a disabled kind can be
// neither current nor selected. Its icons and colours come from two process-wide tables: 36
// icons made on first use from the pictures built into the program (three sizes for each icon
// code, and the error overlay), and five colours read from the settings when the first browser
// is made (changed by the colour legend, never written back).
//
// Kind 8 stands for every space: a filter change with kind 8 applies to the kinds 8 to 14.
// Only the GUI thread uses the browser; the tables are not locked.
#pragma once

#include <cstdint>
#include <set>

#include "app/browser/fxq_browser_wrap.h"
#include "app/browser/fxq_da_browser_item.h"
#include "processor/diskadm/holder_browser.h"

class FXQDaBrowser : public FXQBrowserWrap<DaProcessor::DaBrowser, FXQDaBrowserItem> {
    FXDECLARE_ABSTRACT(FXQDaBrowser)
public:
    static constexpr int32_t kIconCount = 36;
    static constexpr int32_t kColorCount = 5;
    // The icon code of the error overlay and of every space without pictures of its own.
    static constexpr int32_t kOverlayCode = 11;
    static constexpr int32_t kGenericCode = 12;
    // The colour code of everything that is not a partition or free space.
    static constexpr int32_t kOtherColor = 3;
    static constexpr uint32_t kIconOptions = 0x210;
    static constexpr FXColor kIconTransparent = 0xFF000000;

    // Over the given browser of the layer, or a new one; the root is the layer's current
    // computer. The first live browser reads the colour table.
    FXQDaBrowser(FXQuelmarApp* app, DaProcessor::DaBrowser* browser, FXObject* target,
                 uint32_t message);
    ~FXQDaBrowser() override;

    bool isItemEnabled(const FXQBrowserItem* item) override;
    bool isItemShown(const FXQBrowserItem* item) override;
    FXIcon* getItemIcon(const FXQBrowserItem* item, int32_t size) override;
    FXIcon* getItemOpenIcon(const FXQBrowserItem* item, int32_t size) override;
    // The number of overlay icons of the item.
    int32_t getItemKind(const FXQBrowserItem* item) override;
    FXIcon* getOverlayIcon(const FXQBrowserItem* item, int32_t index, int32_t size) override;

    // The colour-table entry of the item's colour code; 0 without a colour interface.
    FXColor getItemColor(const FXQBrowserItem* item) const;
    // In item set 4, or of a hidden kind; an item without a holder is never hidden.
    bool isItemHidden(const FXQBrowserItem* item) const;

    const std::set<int32_t>& getHiddenKinds() const { return hiddenKinds_; }
    const std::set<int32_t>& getDisabledKinds() const { return disabledKinds_; }

    // With notify the views are told that the shown (or enabled) items changed (mask 16).
    static void showKind(FXQDaBrowser* browser, int32_t kind, bool show, bool notify);
    static void enableKind(FXQDaBrowser* browser, int32_t kind, bool enable, bool notify);
    // Empties item set 4 (3) silently, then shows (enables) the kinds 1, 2, 3, 4, 7 and 8.
    static void showAllKinds(FXQDaBrowser* browser, bool show, bool notify);
    static void enableAllKinds(FXQDaBrowser* browser, bool enable, bool notify);

    // A new item for the layer's current selection (partition, else disk, else computer), or
    // null when nothing is selected.
    static FXQDaBrowserItem* itemForDaSelection();
    // Activates the item of the layer's selection in the browser; with openFolder a folder
    // becomes the current folder as well.
    static void selectDaSelection(FXQDaBrowser* browser, bool openFolder);
    // Makes the item's holder the layer's current selection; false when it has none or the
    // layer did not find it.
    static bool selectInDa(const FXQBrowserItem* item);

    static bool isComputerItem(const FXQBrowserItem* item);
    static bool isDiskItem(const FXQBrowserItem* item);
    static bool isDiskSpaceItem(const FXQBrowserItem* item);
    static bool isPartitionItem(const FXQBrowserItem* item);
    static bool isFreeSpaceItem(const FXQBrowserItem* item);
    static bool isMbrItem(const FXQBrowserItem* item);
    // A space that the lists and the graph show: a partition, a free space or a space of
    // unknown content (not an extended table, not the MBR area).
    static bool isListableSpaceItem(const FXQBrowserItem* item);

    // The icon-table entry for an icon code and a size (0 small, 1 medium, 2 large): 3c + s for
    // the codes 0 to 10, 33 + s for the overlay, 18 + s (the logical partition's pictures) for
    // code 12 and every code outside the table; -1 for a size outside 0 to 2.
    static int32_t iconIndex(int32_t iconCode, int32_t size);
    // The entry of the index, made on first use with the options; null past the table.
    FXIcon* getStockIcon(int32_t index, uint32_t options);
    // Reads the colour table from the settings.
    void readColors();
    // The colour-table entry of the index; entry 3 for a code outside the table.
    static FXColor getKindColor(int32_t index);
    // Stores the colour; when it changed, every live browser is asked to refresh its colours.
    static void setKindColor(int32_t index, FXColor colour);
    // The number of live DA browsers.
    static int32_t liveCount();

    int32_t onChanged(FXObject* sender, FXSelector selector, void* argument);

private:
    static const FXQDaBrowserItem* asItem(const FXQBrowserItem* item);
    // The kind itself, or 8 to 14 for kind 8.
    static void changeKinds(std::set<int32_t>& kinds, int32_t kind, bool add);

    std::set<int32_t> disabledKinds_;
    std::set<int32_t> hiddenKinds_;
};
