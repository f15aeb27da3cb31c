// Fdisk::Old::OlderDisk: a disk of the older disk layer (the disk administration layer) as the
// model sees it. It is a sector device: IoOp reads (2) and writes (3) sectors and asks the kernel
// to re-read the partition table (6), each returning an error value, empty for success; its sector
// size, last sector and CHS fields come from the block device, and it serialises its own device
// access. It names itself by that layer's serial id. The older layer is built on top of the model,
// so its disk class implements this interface.
#pragma once

#include <cstdint>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Old {

class OlderDisk : public SimpleDisk {
public:
    // The disk's id in the older layer; the model's disk takes the same number.
    virtual uint32_t serial_id() const = 0;
};

}  // namespace Fdisk::Old
