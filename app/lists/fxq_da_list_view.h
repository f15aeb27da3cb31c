// FXQDaListView and FXQDaListViewItem: the base of the disk and partition lists, an icon list
// over the disk-administration browser. It groups the spaces by their disk, names its first
// column, and, with DALIST_EMPTY_DISK_GROUPS, shows a disk that lists no rows as a group that
// says why ("The disk is empty." or that its structure is unsupported).
#pragma once

#include <cstdint>

#include "app/browser/fxq_da_browser.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

// A disk that lists no rows shows as a captioned group with the reason.
inline constexpr uint32_t DALIST_EMPTY_DISK_GROUPS = 0x02000000;

// The group of a disk in the lists is a plain FXQIconGroup; this class only names its record
// for the toolkit's class registry, and no object of it is made.
class FXQDaDiskGroup : public FXQIconGroup {
    FXDECLARE_ABSTRACT(FXQDaDiskGroup)
};

class FXQDaListViewItem : public FXQIconItem {
    FXDECLARE(FXQDaListViewItem)
public:
    FXQDaListViewItem() = default;
    FXQDaListViewItem(FXQBrowserViewGroup* group, FXQBrowserItem* item)
        : FXQIconItem(group, item) {}

protected:
    // Sets the column's text to the browser item's text of that kind, when it gives one; a
    // column whose text is not given keeps what it had.
    bool setKindText(int32_t key, int32_t textKind);
    const FXQDaBrowserItem* daItem() const;
};

class FXQDaListView : public FXQIconList {
    FXDECLARE(FXQDaListView)
public:
    FXQDaListView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                  uint32_t options);

    // A space's group is its disk's identifier; disks and other items share one group.
    int32_t groupIdOf(const FXQBrowserItem* item) override;
    bool onNoItems(const FXQBrowserItem* parent) override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    bool initColumns(Column& column) override;
    void addDefaultColumns() override;

    // Whether the layer names partitions and disks the Linux way (naming scheme 3).
    static bool usesLinuxNaming();

protected:
    FXQDaListView() = default;

    // Fills the column record with its title (a catalog message), settings key and options.
    static void describeColumn(Column& column, uint32_t message, const char* key, uint32_t flags);
};
