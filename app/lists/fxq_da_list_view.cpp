/*
 * Supplies the shared behaviour of the disk and partition lists: grouping rows, naming the first
 * column and copying item texts into cells. Each browser item is narrowed to the
 * disk-administration type with a dynamic cast, and its object is then queried for a disk or a
 * disk space. Items that fail the cast or the space query are still listed, under a common group
 * id. The naming scheme is read from the layer on demand, so no copy of it is held here.
 */
#include "app/lists/fxq_da_list_view.h"

#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/nls/catalog_text.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"

namespace {

// The layer's naming scheme for Linux names.
constexpr uint64_t kLinuxNaming = 3;

constexpr uint32_t kMsgPartition = 1657;
constexpr uint32_t kMsgEmptyDisk = 619;
constexpr uint32_t kMsgUnsupportedDisk = 2285;

// The group id of items that are not spaces.
constexpr int32_t kNoDisk = 0x7FFFFFFF;

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQDaDiskGroup, FXQIconGroup, nullptr, 0)

FXIMPLEMENT(FXQDaListViewItem, FXQIconItem, nullptr, 0)

const FXQDaBrowserItem* FXQDaListViewItem::daItem() const {
    return dynamic_cast<const FXQDaBrowserItem*>(getItem());
}

// The cell is written only after getText succeeds. A false return means either an item of another
// browser type or a text kind the item lacks, and the cell is untouched in both cases.
bool FXQDaListViewItem::setKindText(int32_t key, int32_t textKind) {
    const FXQDaBrowserItem* item = daItem();
    FXString text;
    if (item == nullptr || !item->getText(textKind, text)) {
        return false;
    }
    // Labels, models and mount points come from the disks: shown as written.
    setPlainText(key, text);
    return true;
}

const FXMapEntry FXQDaListViewMap[] = {
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXQIconList::onQueryHelp),
};

FXIMPLEMENT(FXQDaListView, FXQIconList, FXQDaListViewMap, ARRAYNUMBER(FXQDaListViewMap))

FXQDaListView::FXQDaListView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                             uint32_t options)
    : FXQIconList(parent, browser, options) {
    // Disks and partitions are listed with their columns (size, file system, label...).
    addViewStyle(VIEW_DETAILS);
}

bool FXQDaListView::usesLinuxNaming() {
    return da_get_value(da::DA_NAMING_SCHEME) == kLinuxNaming;
}

void FXQDaListView::describeColumn(Column& column, uint32_t message, const char* key,
                                   uint32_t flags) {
    column.icon = nullptr;
    column.title = FXString(Processor::CatalogText(message));
    column.name = FXString(key, nullptr);
    // Or-ed in, so flags already set in the record survive.
    column.flags |= flags;
}

// Two partitions on the disk with id 1 both give 1, while the disk item itself, a null item or a
// foreign one falls through to 0x7FFFFFFF.
int32_t FXQDaListView::groupIdOf(const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (da != nullptr) {
        if (auto space = da->getObject().Query<DaProcessor::DiskSpace>()) {
            return static_cast<int32_t>(space->GetDiskId());
        }
    }
    return kNoDisk;
}

bool FXQDaListView::onNoItems(const FXQBrowserItem* parent) {
    if ((getOptions() & DALIST_EMPTY_DISK_GROUPS) == 0 || !FXQDaBrowser::isDiskItem(parent)) {
        return false;
    }
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(parent);
    auto disk = da->getObject().Query<DaProcessor::Disk>();
    // The id has the same source and cast as in groupIdOf, so an empty disk is numbered like one
    // with rows.
    auto* group = new FXQIconGroup(this, static_cast<int32_t>(disk->GetDiskId()), parent->clone());
    addGroup(group);
    group->setSubCaption(FXString(
        Processor::CatalogText(disk->IsUnsupported() ? kMsgUnsupportedDisk : kMsgEmptyDisk)));
    return true;
}

FXQBrowserViewItem* FXQDaListView::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    return new FXQDaListViewItem(group, item);
}

bool FXQDaListView::initColumns(Column& column) {
    if (column.key == COLUMN_KEY_NAME) {
        describeColumn(column, kMsgPartition, "NAME", 0x920);
        return true;
    }
    // Keys other than the name column are left to the base class.
    return FXQIconList::initColumns(column);
}

void FXQDaListView::addDefaultColumns() {
    addColumn(COLUMN_KEY_NAME);
}
