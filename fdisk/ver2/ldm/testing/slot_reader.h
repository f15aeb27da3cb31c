// Test support: the records of a disk's config area, gathered from their VBLK slots (fragments
// joined by group number, in fragment order) up to the VMDB's highest slot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fdisk/ver2/ldm/ldm_objects.h"

namespace Fdisk::Ldm::Testing {

struct SlotRecords {
    // Every record whose fragments were all there, with its buffer as read; unpacked or not.
    std::vector<std::unique_ptr<LdmRecord>> records;
    std::vector<bool> unpacked;
};

// Reads the slots of a validated disk (its config area known).
SlotRecords ReadSlots(const LdmDisk& disk);
// Moves the records that unpacked into the group and rebuilds its tree.
void AddToGroup(SlotRecords& slots, LdmDiskGroup& group);

}  // namespace Fdisk::Ldm::Testing
