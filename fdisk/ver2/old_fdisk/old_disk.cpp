#include "fdisk/ver2/old_fdisk/old_disk.h"

namespace Fdisk::Old {

Disk::Disk(OlderDisk* disk) : disk_(disk), device_(disk, kViewFull) {
    SetId(disk->serial_id());
}

}  // namespace Fdisk::Old
