// An open create edit on the layer's emulated computer over one sfdisk image (for the tests of
// the controls bound to the edit): a 10 MiB partition at 1 MiB leaves the rest of the disk
// free, and the edit is opened on it. Disks of 4096-byte sectors are reached through a loop
// device.
//
//     AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0], true);
//     ASSERT_TRUE(edit.ready());
//     ... (void)da_set_value(da::DA_OP_END, 0);
//     DaTesting::SfdiskEntries(AppSpinnersTesting::Device(edit.computer));
#pragma once

#include <cstdint>
#include <string>

#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"

namespace AppSpinnersTesting {

struct DiskCase {
    const char* name;
    uint64_t bytes;
    uint32_t sectorSize;
};

// 256 MiB with 512-byte sectors; 1 GiB and 3 TiB with 4096-byte sectors (an MBR of 4096-byte
// sectors reaches 16 TiB).
inline constexpr DiskCase kDisks[] = {
    {"256 MiB, 512-byte sectors", 256ull << 20, 512},
    {"1 GiB, 4096-byte sectors", 1ull << 30, 4096},
    {"3 TiB, 4096-byte sectors", 3ull << 40, 4096},
};

DaProcessorTesting::ImageDisk Disk(const DiskCase& c);

// The device the tools read: the loop device for 4096-byte sectors, else the image.
std::string Device(const DaProcessorTesting::ImageComputer& computer);

// An open create edit on the first disk of a computer over the case's image; with `execute`
// the layer writes the disk when the edit is closed.
struct OpenEdit {
    explicit OpenEdit(const DiskCase& c, bool execute = false);
    [[nodiscard]] bool ready() const;
    // Loop devices are needed but could not be made.
    [[nodiscard]] bool noLoop() const;
    const da_placement& placed() const { return da_current_edit().result; }
    DaProcessorTesting::ImageComputer computer;
    Fdisk::Testing::ContentStandIn content;
    uint32_t sectorSize;
};

}  // namespace AppSpinnersTesting
