// Fdisk::Old::Volume: the volume of one partition of the local computer's head layer. It names
// its partition by ids ("StageID", "ComputerID", "PortionID"), so a later refresh of the portion
// manager cannot leave it pointing at freed portions. Its kind is 1; it keeps no status and has
// no file-system object.
#pragma once

#include <cstdint>

#include "fdisk/ver2/volume.h"

namespace Fdisk::Old {

class Volume : public Fdisk::Volume {
public:
    static constexpr int32_t kKind = 1;

    // Built only while the partition is in the head layer and the computer holds every disk it
    // lies on; otherwise throws the lookup's error (0x101B5E, 0x101B5C, ...).
    Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId);

    void Accept(VolumeVisitor& visitor) override {}
    // Stores nothing: the status of these volumes stays 0.
    [[nodiscard]] Error SetStatus(int32_t status) override { return Error(); }
    // No sector device of its own yet: the volume's device over its portion is built with the
    // volumes of the local computer.
    SimpleDisk* GetSimpleDisk() override { return nullptr; }
    FileSystem* GetFileSystem() override { return nullptr; }
};

}  // namespace Fdisk::Old
