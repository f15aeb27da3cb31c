// Fdisk::LocalComputer: the computer the program runs on. It is filled from the disks that the
// older disk layer has discovered and opened, named in its property "OldDiskList".
#pragma once

#include <cstdint>

#include "fdisk/ver2/computer.h"

namespace Fdisk {

class LocalComputer : public Computer {
public:
    explicit LocalComputer(uint32_t stageId) : Computer(stageId) {}

    // Rebuilds the computer from "OldDiskList": one disk per listed disk (a later entry with the
    // same id replaces an earlier one), the manager's full refresh over them, then one volume per
    // partition of the head layer. A volume that cannot be built is skipped. Without a list
    // (0x1007D1) the computer is left as it was.
    void Refresh() override;
};

}  // namespace Fdisk
