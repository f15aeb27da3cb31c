#include "disk_admin/walker/bios_order.h"

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_owner.h"

namespace {

constexpr uint32_t kBusScsi = 1;
constexpr uint32_t kBusIde = 3;
constexpr uint32_t kBusFireWire = 4;
constexpr uint32_t kBusUsb = 7;
constexpr uint32_t kBusRaid = 8;
constexpr uint32_t kOtherRank = 5;

bool ide_first(const holder_owner& computer) {
    return computer.has_option(da_computer_option::kIdeFirst);
}

// The present disks without BIOS visibility, in device order (with the given ranks) or in list
// order, appended to the list.
void add_invisible(da_disk_list& list, const holder_owner& computer, bool device_order,
                   bool ide_ranks) {
    const size_t first = list.size();
    for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (!disk->present() || disk->effective_bios_visible())
            continue;
        if (device_order)
            insert_in_device_order(list, first, disk, ide_ranks);
        else
            list.push_back(disk);
    }
}

}  // namespace

uint32_t bus_rank(uint32_t bus_kind, bool ide_first) {
    switch (bus_kind) {
        case kBusScsi:
            return ide_first ? 2 : 0;
        case kBusIde:
            return ide_first ? 0 : 1;
        case kBusRaid:
            return ide_first ? 1 : 2;
        case kBusFireWire:
            return 3;
        case kBusUsb:
            return 4;
        default:
            return kOtherRank;
    }
}

bool device_order_precedes(const stddisk& a, const stddisk& b, bool ide_first) {
    const uint32_t rank_a = bus_rank(a.bus_kind(), ide_first);
    const uint32_t rank_b = bus_rank(b.bus_kind(), ide_first);
    if (rank_a != rank_b)
        return rank_a < rank_b;
    if (a.address_major() != b.address_major())
        return a.address_major() < b.address_major();
    if (a.address_minor() != b.address_minor())
        return a.address_minor() < b.address_minor();
    return a.address_unit() <= b.address_unit();
}

void insert_in_device_order(da_disk_list& list, size_t from, stddisk* disk, bool ide_first) {
    for (size_t i = from; i < list.size(); ++i) {
        if (device_order_precedes(*disk, *list[i], ide_first)) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), disk);
            return;
        }
    }
    list.push_back(disk);
}

da_disk_list list_bios_visible(const holder_owner& computer) {
    da_disk_list list;
    const bool list_order = ide_first(computer);
    for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
        if (!disk->present())
            continue;
        if (!disk->effective_bios_visible()) {
            if (list_order)
                break;
            continue;
        }
        if (list_order) {
            list.push_back(disk);
            continue;
        }
        // In front of the first disk with a larger number: equal numbers keep list order.
        auto at = list.begin();
        while (at != list.end() && (*at)->effective_bios_number() <= disk->effective_bios_number())
            ++at;
        list.insert(at, disk);
    }
    return list;
}

da_disk_list append_invisible(const holder_owner& computer, const da_disk_list& other) {
    da_disk_list list = other;
    add_invisible(list, computer, ide_first(computer), true);
    return list;
}

da_disk_list append_all(const holder_owner& computer, const da_disk_list& other) {
    if (ide_first(computer)) {
        da_disk_list list;
        for (stddisk* disk = computer.first_disk(); disk != nullptr; disk = disk->next_disk()) {
            if (disk->present())
                list.push_back(disk);
        }
        return list;
    }
    da_disk_list list = other;
    add_invisible(list, computer, true, false);
    return list;
}
