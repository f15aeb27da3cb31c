// Fdisk::Old::OlderDisk: a disk of the older disk layer (the disk administration layer) as the
// model sees it. It is a sector device: IoOp reads (2) and writes (3) sectors and asks the kernel
// to re-read the partition table (6), each returning an error value, empty for success; its sector
// size, last sector and CHS fields come from the block device, and it serialises its own device
// access. It names itself by that layer's serial id and tells where discovery found it on its
// controller. The older layer is built on top of the model, so its disk class implements this
// interface.
#pragma once

#include <cstdint>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Old {

class OlderDisk : public SimpleDisk {
public:
    // The disk's id in the older layer; the model's disk takes the same number.
    virtual uint32_t serial_id() const = 0;
    // The controller interface type code (0 to 12) and the host, bus and target numbers that
    // device discovery found; 0 when unknown.
    virtual uint32_t interface_type() const { return 0; }
    virtual uint32_t interface_host() const { return 0; }
    virtual uint32_t interface_bus() const { return 0; }
    virtual uint32_t interface_target() const { return 0; }
    // The number the older layer's computer gave the disk; 0 for none.
    virtual uint32_t disk_number() const { return 0; }
    // The block device's major and minor numbers; false when the disk does not know them (an
    // image file, a disk of another computer).
    virtual bool device_numbers(uint32_t& major, uint32_t& minor) const { return false; }
    // A key that finds the same disk again among all disks of the older layer; 0 for none.
    virtual uint64_t match_key() const { return 0; }
};

}  // namespace Fdisk::Old
