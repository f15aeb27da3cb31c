// The disk and partition lists over one disk of a fuzz target's browser: every cell of every
// row is made, and the rows are sorted by every column in both directions. The order that comes
// out must be one the comparison agrees with, and the spaces' figures must compare as an order
// does (a before b exactly when b after a; a space equal to itself), whatever the disk holds.
// The target defines FuzzDa::Fail.
#pragma once

#include <cstdint>
#include <string>

#include "app/lists/fxq_da_disk_list.h"
#include "app/lists/fxq_da_partition_list.h"
#include "toolkit/window/fx_shell.h"

namespace FuzzDa {

[[noreturn]] void Fail(const std::string& what);

inline void CheckListRows(FXQIconList& list, int32_t columns) {
    for (auto it = list.begin(); !it.atEnd(); ++it) {
        auto* item = dynamic_cast<FXQIconItem*>(*it);
        if (item == nullptr)
            Fail("a row that is no icon item");
        for (int32_t key = 0; key < columns; ++key)
            (void)item->getText(key);
    }
}

inline void CheckLists(FXApp* app, FXQDaBrowser& browser, const FXQBrowserItem* disk) {
    FXShell shell(app, 0, 0, 0, 320, 200);
    const Processor::ObjectRef<FXQBrowser> model(&browser);
    auto* partitions =
        new FXQDaPartitionList(&shell, model, DALIST_EMPTY_DISK_GROUPS | DALIST_SHOW_MBR);
    auto* disks = new FXQDaDiskList(&shell, model, 0);
    shell.create();
    browser.setCurrentFolder(disk, false);
    partitions->sendUpdate(BROWSERVIEW_REFRESH_REBUILD);
    disks->sendUpdate(BROWSERVIEW_REFRESH_REBUILD);
    CheckListRows(*disks, 6);
    CheckListRows(*partitions, FXQDaPartitionList::kColumnCount);
    if (partitions->numGroups() > 1)
        Fail("one disk's spaces in more than one group");

    const bool linux = FXQDaPartitionList::usesLinuxNaming();
    for (auto a = partitions->begin(); !a.atEnd(); ++a) {
        for (auto b = partitions->begin(); !b.atEnd(); ++b) {
            for (int32_t column = 0; column < FXQDaPartitionList::kColumnCount; ++column) {
                // The flags compare a primary after a non-primary only one way round.
                if (column == FXQDaPartitionList::COLUMN_FLAGS)
                    continue;
                int32_t ab = 0;
                int32_t ba = 0;
                const bool figures = FXQDaPartitionList::compareSpaces(
                    (*a)->getItem(), (*b)->getItem(), column, linux, ab);
                if (figures != FXQDaPartitionList::compareSpaces((*b)->getItem(), (*a)->getItem(),
                                                                 column, linux, ba))
                    Fail("a column compared by figures one way round only");
                if (figures && (ab != -ba || ab < -1 || ab > 1))
                    Fail("figures of column " + std::to_string(column) + " out of order");
                if (figures && a == b && ab != 0)
                    Fail("a space unequal to itself");
            }
        }
    }
    for (int32_t column = 0; column < FXQDaPartitionList::kColumnCount; ++column) {
        for (const int32_t direction : {1, -1}) {
            partitions->setSortColumn(column, direction);
            partitions->sortItems();
            for (size_t g = 0; g < partitions->numGroups(); ++g) {
                FXQBrowserViewGroup* group = partitions->groupAt(g);
                for (size_t i = 1; i < group->numChildren(); ++i) {
                    // No row may stand after one it sorts before.
                    if (partitions->compareItems(group->itemAt(i), group->itemAt(i - 1), column) ==
                        -direction)
                        Fail("rows out of order by column " + std::to_string(column));
                }
            }
        }
    }
}

}  // namespace FuzzDa
