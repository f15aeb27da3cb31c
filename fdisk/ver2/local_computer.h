// Fdisk::LocalComputer: the computer the program runs on.
#pragma once

#include <cstdint>

#include "fdisk/ver2/computer.h"

namespace Fdisk {

class LocalComputer : public Computer {
public:
    explicit LocalComputer(uint32_t stageId) : Computer(stageId) {}

    // Forgets the volumes and reads the partition schemes of the computer's disks afresh.
    void Refresh() override;
};

}  // namespace Fdisk
