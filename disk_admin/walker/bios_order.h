// The BIOS order of a computer's disks, for the BIOS disk order and the DOS letter order. The
// BIOS-visible disks go by their BIOS number (equal numbers keep their list order); the others by
// device order: the rank of their bus kind, then the device address's major, minor and unit.
// Option 0x10 of the computer (kIdeFirst) puts IDE disks first in the ranks and makes the lists
// follow the computer's own list order instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class holder_owner;
class stddisk;

using da_disk_list = std::vector<stddisk*>;

// The rank of a bus kind (1 SCSI, 3 IDE, 4 FireWire, 7 USB, 8 RAID): SCSI 0, IDE 1, RAID 2,
// FireWire 3, USB 4, any other 5; with ide_first IDE 0, RAID 1, SCSI 2, FireWire 3, USB 4,
// other 5.
[[nodiscard]] uint32_t bus_rank(uint32_t bus_kind, bool ide_first);
// Whether a goes in front of b in device order. The last comparison is not strict: a disk with
// the same rank, major and minor precedes one whose unit is not smaller.
[[nodiscard]] bool device_order_precedes(const stddisk& a, const stddisk& b, bool ide_first);
// Puts the disk in front of the first element of the list from `from` on that it precedes in
// device order, at the end when none.
void insert_in_device_order(da_disk_list& list, size_t from, stddisk* disk, bool ide_first);

// Without da_computer_option::kIdeFirst the present disks with an effective BIOS visibility, by
// BIOS number; with it the present disks in list order up to the first one without BIOS visibility.
[[nodiscard]] da_disk_list list_bios_visible(const holder_owner& computer);
// A copy of other followed by the present disks without BIOS visibility: in device order with
// da_computer_option::kIdeFirst, otherwise in list order.
[[nodiscard]] da_disk_list append_invisible(const holder_owner& computer,
                                            const da_disk_list& other);
// Without da_computer_option::kIdeFirst a copy of other followed by the present disks without BIOS
// visibility in device order; with it every present disk in list order.
[[nodiscard]] da_disk_list append_all(const holder_owner& computer, const da_disk_list& other);
