/*
 * Fills, filters and sorts the rows of a list whose rows stand for spaces on disks. Titles,
 * options and cell texts come from one table indexed by column key. Sorting runs from
 * sortGroupItems through compareItems to compareSpaces, which resolves both items to their disk
 * objects and turns each into a number for the column. Columns or items without such numbers fall
 * back to the base class. The Linux naming setting affects two places: what the name column sorts
 * by and whether the path column is hidden.
 */
#include "app/lists/fxq_da_partition_list.h"

#include <array>

#include "processor/diskadm/holder_text_kinds.h"
#include "widgetlib/browserview/fxq_browser_view.h"

namespace {

// One column: its settings key, title message, options and the space's text kind in its cells.
struct ColumnDef {
    const char* key;
    uint32_t message;
    // Base options; initColumns works on a copy and may add COLUMN_HIDDEN.
    uint32_t flags;
    int32_t textKind;  // -1: the item's name, set by the icon list
};

// Indexed directly by column key, so the rows must stay in the order of the Column enum: key 3 is
// COLUMN_LETTER and has to find "LETTER". Too many rows fail to compile, but a missing one
// compiles and leaves a zeroed entry with a null key at the end.
constexpr std::array<ColumnDef, FXQDaPartitionList::kColumnCount> kColumns = {{
    {"NAME", 1657, 0x920, -1},
    {"PATH", 1658, 0x120, DaProcessor::TextPath},
    {"FLAGS", 1647, 0x121, DaProcessor::TextFlags},
    {"LETTER", 1651, 0x520, DaProcessor::TextLetter},
    {"LABEL", 1650, 0x520, DaProcessor::TextLabelOnly},
    {"CAPACITY", 1659, 0x122, DaProcessor::TextCapacity},
    {"FREE", 1648, 0x122, DaProcessor::TextFree},
    {"FREEPERCENT", 1649, 0x2522, DaProcessor::TextFreePercent},
    {"USED", 1663, 0x522, DaProcessor::TextUsed},
    {"USEDPERCENT", 1664, 0x2522, DaProcessor::TextUsedPercent},
    {"TYPE", 1661, 0x120, DaProcessor::TextKindName},
    {"TYPENUMBER", 1662, 0x2520, DaProcessor::TextTypeNumber},
    {"NUMBER", 1654, 0x520, DaProcessor::TextNumber},
    {"BEGIN", 1660, 0x520, DaProcessor::TextBegin},
    {"END", 1646, 0x520, DaProcessor::TextEnd},
    {"LETTER95", 1652, 0x520, DaProcessor::TextLetter95},
    {"LETTER9X", 1653, 0x520, DaProcessor::TextLetter9x},
    {"NUMBERXP", 1656, 0x520, DaProcessor::TextNumberNt},
    {"NUMBERLINUX", 1655, 0x520, DaProcessor::TextNumberLinux},
}};

// The order in which a row's cells are filled from the space's texts.
constexpr std::array<int32_t, 18> kRefreshOrder = {2,  4,  5,  6, 7,  8,  9,  10, 11,
                                                   12, 13, 14, 3, 15, 16, 17, 18, 1};

// What a space is sorted by on one column. Sizes are bytes of 64-bit sector counts times the
// sector size, so the figures are 128-bit: nothing is cut, whatever the disk.
struct Figure {
    bool last = false;  // no letter: after every real value, equal to each other
    // Ignored by CompareFigures when last is set.
    __int128 value = 0;
};

Figure Value(__int128 value) {
    Figure f;
    f.value = value;
    return f;
}

// Letter 0 means none. Without the last mark it would sort as the smallest value, ahead of 'C'
// (67).
Figure Letter(uint32_t letter) {
    Figure f;
    f.last = letter == 0;
    f.value = letter;
    return f;
}

// Compares instead of subtracting, because a 128-bit difference need not fit the 32-bit result. No
// letter against 'C' gives 1, 'C' against no letter gives -1, and two missing letters give 0.
int32_t CompareFigures(const Figure& a, const Figure& b) {
    if (a.last || b.last) {
        return a.last == b.last ? 0 : (a.last ? 1 : -1);
    }
    return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
}

// The number at the end of the space's Linux name (its Linux partition number), 0 without one.
// A pending change shows as "old -> new": the new name counts.
int64_t LinuxNumber(const FXQDaBrowserItem& item) {
    FXString text;
    if (!item.getText(30, text)) {
        return 0;
    }
    // Scans back from the end, so "sda1 -> sda12" stops at the last 'a' and yields 12. Text that
    // does not end in a digit leaves begin equal to end, and the result is 0.
    int32_t end = text.length();
    int32_t begin = end;
    while (begin > 0 && text[begin - 1] >= u'0' && text[begin - 1] <= u'9') {
        --begin;
    }
    int64_t number = 0;
    // Eighteen digits fit a 64-bit word; a longer run keeps its last eighteen.
    for (int32_t i = end - begin > 18 ? end - 18 : begin; i < end; ++i) {
        number = number * 10 + (text[i] - u'0');
    }
    return number;
}

// An item with its disk objects, filled by SpaceOf. The figure functions dereference space
// unchecked, so they may be called only after SpaceOf returned true; partition may still be empty
// then.
struct Space {
    const FXQDaBrowserItem* item = nullptr;
    Processor::Ref<DaProcessor::DiskSpace> space;
    Processor::Ref<DaProcessor::Partition> partition;
};

__int128 SizeBytes(const Space& s) {
    // The cast comes before the multiplication so that the product is formed in 128 bits. 2^55
    // sectors of 512 bytes make 2^64 bytes, one more than an unsigned 64-bit word holds.
    return static_cast<__int128>(s.space->GetLength()) * s.space->GetSectorSize();
}

// The free bytes of a partition whose usage is known; 0 otherwise (its cells are empty).
__int128 FreeBytes(const Space& s) {
    if (!s.partition || !s.partition->IsFreeKnown()) {
        return 0;
    }
    return static_cast<__int128>(s.partition->GetFreeSectors()) * s.space->GetSectorSize();
}

Figure FigureOf(const Space& s, int32_t column) {
    const auto& p = s.partition;
    switch (column) {
        case FXQDaPartitionList::COLUMN_LETTER:
            // The cast keeps the letter within 0 to 255; a negative char would otherwise widen to
            // a huge unsigned value.
            return Letter(p ? static_cast<uint8_t>(p->GetLetter()) : 0);
        case FXQDaPartitionList::COLUMN_CAPACITY:
            return Value(SizeBytes(s));
        case FXQDaPartitionList::COLUMN_FREE:
        case FXQDaPartitionList::COLUMN_FREE_PERCENT:
            return Value(FreeBytes(s));
        case FXQDaPartitionList::COLUMN_USED:
        case FXQDaPartitionList::COLUMN_USED_PERCENT:
            // With 1000 sectors of 512 bytes and 400 of them free, this is 512000 - 204800 =
            // 307200. A partition of unknown usage has 0 free bytes here and so counts with its
            // whole size.
            return Value(p ? SizeBytes(s) - FreeBytes(s) : 0);
        case FXQDaPartitionList::COLUMN_TYPE_NUMBER:
            return Value(p ? p->GetType() : 0);
        case FXQDaPartitionList::COLUMN_NUMBER:
            return Value(p ? p->GetNumber() : 0);
        case FXQDaPartitionList::COLUMN_BEGIN:
            return Value(s.space->GetStart());
        case FXQDaPartitionList::COLUMN_END:
            // The sector just after the space: start 2048 and length 1000 give 3048, while the
            // last sector is 3047.
            return Value(static_cast<__int128>(s.space->GetStart()) + s.space->GetLength());
        case FXQDaPartitionList::COLUMN_LETTER95:
            return Letter(p ? p->GetLetter95() : 0);
        case FXQDaPartitionList::COLUMN_LETTER9X:
            return Letter(p ? p->GetLetter9x() : 0);
        case FXQDaPartitionList::COLUMN_NUMBER_LINUX:
            return Value(p ? LinuxNumber(*s.item) : 0);
        default:
            // Not reached from compareSpaces, which replaces the name column and answers the flags
            // column itself. A column newly admitted by comparesFigures needs a case above, or all
            // its rows tie here.
            return Figure();
    }
}

// A null item or one of another class fails the cast and returns false. Only the space is
// required; a missing partition is no failure.
bool SpaceOf(const FXQBrowserItem* item, Space& out) {
    out.item = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (out.item == nullptr) {
        return false;
    }
    out.space = out.item->getObject().Query<DaProcessor::DiskSpace>();
    out.partition = out.item->getObject().Query<DaProcessor::Partition>();
    return static_cast<bool>(out.space);
}

}  // namespace

FXIMPLEMENT(FXQDaPartitionListItem, FXQDaListViewItem, nullptr, 0)

void FXQDaPartitionListItem::refresh() {
    // kRefreshOrder leaves out column 0, so the -1 of the name column never reaches setKindText.
    for (const int32_t column : kRefreshOrder) {
        (void)setKindText(column, kColumns[column].textKind);
    }
}

FXIMPLEMENT(FXQDaPartitionList, FXQDaListView, nullptr, 0)

FXQDaPartitionList::FXQDaPartitionList(FXComposite* parent,
                                       const Processor::ObjectRef<FXQBrowser>& browser,
                                       uint32_t options, int32_t, int32_t, int32_t, int32_t)
    : FXQDaListView(parent, browser, options) {}

bool FXQDaPartitionList::isRecursive() {
    return (getOptions() & DALIST_RECURSIVE) != 0;
}

FXQBrowserViewItem* FXQDaPartitionList::createItem(FXQBrowserViewGroup* group,
                                                   FXQBrowserItem* item) {
    return new FXQDaPartitionListItem(group, item);
}

bool FXQDaPartitionList::acceptItem(const FXQBrowserItem* item) {
    // Without a browser nothing is accepted, and an item it does not show stays out even with
    // DALIST_SHOW_MBR.
    if (!browser || !browser->isItemShown(item)) {
        return false;
    }
    if (FXQDaBrowser::isPartitionItem(item) || FXQDaBrowser::isFreeSpaceItem(item) ||
        FXQDaBrowser::isListableSpaceItem(item)) {
        return true;
    }
    return (getOptions() & DALIST_SHOW_MBR) != 0 && FXQDaBrowser::isMbrItem(item);
}

// Both sortGroupItems and compareSpaces ask this, so the chosen sort and the comparison agree. A
// key out of range, such as -1, gives false and is left to the base class.
bool FXQDaPartitionList::comparesFigures(int32_t column) {
    return column >= 0 && column < kColumnCount && column != COLUMN_PATH &&
           column != COLUMN_LABEL && column != COLUMN_TYPE && column != COLUMN_NUMBER_NT;
}

bool FXQDaPartitionList::compareSpaces(const FXQBrowserItem* a, const FXQBrowserItem* b,
                                       int32_t column, bool linuxNaming, int32_t& result) {
    Space sa;
    Space sb;
    if (!comparesFigures(column) || !SpaceOf(a, sa) || !SpaceOf(b, sb)) {
        return false;
    }
    // The name column borrows another column's figure. By letter, rows without one come last; by
    // Linux number, a space that is no partition counts as 0 and comes before partition 1.
    if (column == COLUMN_NAME) {
        column = linuxNaming ? COLUMN_NUMBER_LINUX : COLUMN_LETTER;
    }
    if (column == COLUMN_FLAGS) {
        // Not active before active; between two of the same activity a primary a comes after
        // b when b is not primary (and never before it).
        const bool activeA = sa.partition && sa.partition->IsActive();
        const bool activeB = sb.partition && sb.partition->IsActive();
        if (activeA != activeB) {
            result = activeA ? 1 : -1;
        } else {
            const bool primaryA = sa.partition && sa.partition->IsPrimary();
            const bool primaryB = sb.partition && sb.partition->IsPrimary();
            result = primaryA && !primaryB ? 1 : 0;
        }
        return true;
    }
    result = CompareFigures(FigureOf(sa, column), FigureOf(sb, column));
    return true;
}

int32_t FXQDaPartitionList::compareItems(FXQTerminal* a, FXQTerminal* b, int32_t column) {
    int32_t result = 0;
    if (compareSpaces(itemOf(a), itemOf(b), column, usesLinuxNaming(), result)) {
        return result;
    }
    return FXQDaListView::compareItems(a, b, column);
}

int32_t FXQDaPartitionList::compareGroups(FXQBrowserViewGroup*, FXQBrowserViewGroup*) {
    return 0;
}

void FXQDaPartitionList::sortGroupItems(FXQBrowserViewGroup* group) {
    if (comparesFigures(getSortColumn())) {
        // Names FXQBrowserView to step over the direct base class, whose sort by cell keys would
        // bypass compareItems.
        FXQBrowserView::sortGroupItems(group);
    } else {
        FXQDaListView::sortGroupItems(group);
    }
}

bool FXQDaPartitionList::initColumns(FXQIconList::Column& column) {
    // Also guards the table index below; other keys belong to the base class.
    if (column.key < 0 || column.key >= kColumnCount) {
        return FXQDaListView::initColumns(column);
    }
    const ColumnDef& def = kColumns[column.key];
    uint32_t flags = def.flags;
    // Decided when the column is set up, so a later change of naming shows only after this runs
    // again.
    if (column.key == COLUMN_PATH && !usesLinuxNaming()) {
        flags |= COLUMN_HIDDEN;
    }
    describeColumn(column, def.message, def.key, flags);
    return true;
}

void FXQDaPartitionList::addDefaultColumns() {
    for (int32_t key = 0; key < kColumnCount; ++key) {
        addColumn(key);
    }
}
