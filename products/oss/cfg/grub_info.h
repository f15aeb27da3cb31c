// The GRUB fix-up: before the operations it records how legacy GRUB boots each disk (the boot
// drive and stage-2 sector in sector 0, the file offsets of the two block-list sectors of stage
// 2, or the stage 1.5 sectors embedded after sector 0); afterwards it points sector 0 and the
// stage-2 block list at where the stage-2 file lies now, or writes the embedded stage 1.5 back.
// Everything it does goes to the oss trace; nothing is reported to the caller.
#pragma once

#include <memory>

namespace oss {

class computer_info;
class disk_info;

class grub_info {
public:
    virtual ~grub_info() = default;
    // Inspects the disk and keeps a record of it when GRUB boots it.
    virtual void AddGrubInfo(computer_info& computer, disk_info& disk) = 0;
    // Repairs the disk from the record of the disk it was copied from (or of itself).
    virtual void RestoreGrubInfo(computer_info& computer, disk_info& disk) = 0;
};

// A new fix-up without records.
[[nodiscard]] std::unique_ptr<grub_info> make_grub_info();

}  // namespace oss
