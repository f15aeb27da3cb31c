// Fdisk::Volume: what a partition-scheme driver found or built on disks, owned by its computer.
// It carries a kind and a status (stored for the volume's owner; the model does not interpret
// them), a sector device and, for kinds that have one, the model of its file system.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/property_object.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

class FileSystem;

// Visitor over volume kinds. No volume kind of the model is told apart by visiting yet, so it
// has no visits; a kind that needs one adds it here.
class VolumeVisitor {
public:
    virtual ~VolumeVisitor() = default;
};

class Volume : public IdObject, public PropertyObject {
public:
    // A new id, status 0 and "Size" 0.
    explicit Volume(int32_t kind);
    // As above, and the volume names its portion: "StageID", "ComputerID" and "PortionID".
    Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId, int32_t kind);
    ~Volume() override = default;

    virtual void Accept(VolumeVisitor& visitor) = 0;
    [[nodiscard]] virtual Error SetKind(int32_t kind);
    [[nodiscard]] virtual Error SetStatus(int32_t status);
    // The volume's sector device, owned by the volume.
    virtual SimpleDisk* GetSimpleDisk() = 0;
    // The model of the volume's file system, owned by the volume; null for kinds without one.
    virtual FileSystem* GetFileSystem() = 0;

    int32_t GetKind() const { return kind_; }
    int32_t GetStatus() const { return status_; }

private:
    int32_t kind_;
    int32_t status_ = 0;
};

}  // namespace Fdisk
