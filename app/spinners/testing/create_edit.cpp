/*
 * Turns a disk case into an sfdisk script and image, selects that disk in the layer and begins a
 * create on it. The edit lives in the layer's global state, so ready() reads whatever edit is
 * current there.
 */
#include "app/spinners/testing/create_edit.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/types/da_ids.h"

namespace AppSpinnersTesting {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;

ImageDisk Disk(const DiskCase& c) {
    ImageDisk disk;
    // The script counts in sectors: 1 MiB is 2048 sectors of 512 bytes but 256 of 4096.
    const uint64_t first = (1ull << 20) / c.sectorSize;
    const uint64_t length = (10ull << 20) / c.sectorSize;
    disk.script = "label: dos\nstart=" + std::to_string(first) +
                  ", size=" + std::to_string(length) + ", type=83\n";
    disk.bytes = c.bytes;
    disk.sectorSize = c.sectorSize;
    disk.loop = c.sectorSize != 512;
    return disk;
}

std::string Device(const ImageComputer& computer) {
    // Disks are numbered from 1; without a loop device this falls back to the image path.
    return computer.Loop(1) != nullptr ? computer.Loop(1)->device() : computer.Image(1);
}

OpenEdit::OpenEdit(const DiskCase& c, bool execute)
    : computer({Disk(c)}), sectorSize(c.sectorSize) {
    if (execute) {
        da_manager().reset(true, 0, false);
    }
    da_manager().select_disk(computer.Disk(1));
    (void)da_set_value(da::DA_OP_BEGIN_CREATE, 0);
}

bool OpenEdit::ready() const {
    return da_manager().error_code == 0 && da_current_edit().placed;
}

bool OpenEdit::noLoop() const {
    return sectorSize != 512 && computer.Loop(1) == nullptr;
}

}  // namespace AppSpinnersTesting
