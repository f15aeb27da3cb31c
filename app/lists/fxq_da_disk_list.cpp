/*
 * Lists a computer's disks as rows with name, capacity, model, number and interface columns.
 * Whatever item is given as root, setRootItem looks for the computer above it and hands a clone of
 * that to the base list. createItem supplies the row type, whose refresh fills the texts under the
 * same column keys that initColumns describes and addDefaultColumns adds.
 */
#include "app/lists/fxq_da_disk_list.h"

#include <memory>

#include "processor/diskadm/holder_text_kinds.h"

namespace {

constexpr uint32_t kMsgDrive = 530;
constexpr uint32_t kMsgCapacity = 1659;
constexpr uint32_t kMsgModel = 529;
constexpr uint32_t kMsgNumber = 1654;
constexpr uint32_t kMsgInterface = 528;

}  // namespace

FXIMPLEMENT(FXQDaDiskListItem, FXQDaListViewItem, nullptr, 0)

// The disks' texts: capacity, number, model, interface and its position (channel and device).
void FXQDaDiskListItem::refresh() {
    (void)setKindText(FXQDaDiskList::COLUMN_CAPACITY, DaProcessor::TextCapacity);
    (void)setKindText(FXQDaDiskList::COLUMN_NUMBER, DaProcessor::TextNumber);
    (void)setKindText(FXQDaDiskList::COLUMN_MODEL, DaProcessor::TextModel);
    const FXQDaBrowserItem* item = daItem();
    FXString iface;
    if (item != nullptr && item->getText(DaProcessor::TextInterface, iface)) {
        // The detail follows the interface directly; without an interface none is shown.
        FXString detail;
        if (item->getText(DaProcessor::TextInterfacePosition, detail)) {
            iface += detail;
        }
        setPlainText(FXQDaDiskList::COLUMN_INTERFACE, iface);
    }
}

FXIMPLEMENT(FXQDaDiskList, FXQDaListView, nullptr, 0)

FXQDaDiskList::FXQDaDiskList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                             uint32_t options, int32_t, int32_t, int32_t, int32_t)
    : FXQDaListView(parent, browser, options) {}

FXQBrowserViewItem* FXQDaDiskList::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    return new FXQDaDiskListItem(group, item);
}

bool FXQDaDiskList::setRootItem(const FXQBrowserItem* item) {
    // Up through the parents to the computer that holds the item.
    const FXQBrowserItem* computer = item;
    // Climbs at most eight parents, so a long or circular chain ends too. A disk directly under
    // its computer takes one step; an item that is not an FXQDaBrowserItem ends the climb with
    // null.
    for (int guard = 0; computer != nullptr && !FXQDaBrowser::isComputerItem(computer) && guard < 8;
         ++guard) {
        const auto* da = dynamic_cast<const FXQDaBrowserItem*>(computer);
        computer = da != nullptr ? da->getGroupKey() : nullptr;
    }
    // The second test catches a climb stopped by the guard on an item that is no computer. The
    // browser's root then stands in, or null when there is no browser.
    if (computer == nullptr || !FXQDaBrowser::isComputerItem(computer)) {
        computer = browser ? browser->getRoot() : nullptr;
    }
    const FXQBrowserItem* listed = getListedItem();
    // The comparison is with the item passed in, not with the computer found above it. False means
    // the list was left as it was.
    if (listed != nullptr && item != nullptr &&
        listed->compare(item) == FXQBrowserItem::COMPARE_SAME) {
        return false;
    }
    // Taken afresh even when the computer is listed already: the rows are made again.
    const std::unique_ptr<FXQBrowserItem> root(computer != nullptr ? computer->clone() : nullptr);
    (void)FXQDaListView::setRootItem(root.get());
    return true;
}

bool FXQDaDiskList::initColumns(FXQIconList::Column& column) {
    switch (column.key) {
        case COLUMN_NAME:
            describeColumn(column, kMsgDrive, "NAME", 0x920);
            return true;
        case COLUMN_CAPACITY:
            describeColumn(column, kMsgCapacity, "CAPACITY", 0x122);
            return true;
        case COLUMN_MODEL:
            describeColumn(column, kMsgModel, "MODEL", 0x120);
            return true;
        case COLUMN_NUMBER:
            describeColumn(column, kMsgNumber, "NUMBER", 0x520);
            return true;
        case COLUMN_INTERFACE:
            describeColumn(column, kMsgInterface, "IFACE", 0x120);
            return true;
        // Keys without a case here are left to the base list.
        default:
            return FXQDaListView::initColumns(column);
    }
}

void FXQDaDiskList::addDefaultColumns() {
    // Each of these keys has its case in initColumns. A further disk column needs a key here, a
    // case there and, unless its text comes from elsewhere as the name's does, a line in the row's
    // refresh.
    for (const int32_t key :
         {COLUMN_NAME, COLUMN_CAPACITY, COLUMN_MODEL, COLUMN_NUMBER, COLUMN_INTERFACE}) {
        addColumn(key);
    }
}
