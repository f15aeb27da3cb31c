// Fdisk::SimpleDisk: the sector device through which the disk model reads and writes: sector
// size, last sector, CHS geometry and one I/O operation. Fdisk::SimpleDiskRestricted wraps another
// device and lets requests through or refuses them by its access mode; every portion reaches its
// disk through such a view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/geometry.h"
#include "fdisk/ver2/io_segment.h"

namespace Fdisk {

class SimpleDisk {
public:
    // Operation codes of IoOp.
    static constexpr int32_t kRead = 2;
    static constexpr int32_t kWrite = 3;
    static constexpr int32_t kRereadPartitionTable = 6;  // first, buffer and count are ignored

    SimpleDisk() = default;
    SimpleDisk(const SimpleDisk&) = default;
    SimpleDisk& operator=(const SimpleDisk&) = default;
    virtual ~SimpleDisk();

    // Reads or writes count sectors at first; the buffer holds count * sector size bytes.
    // Returns the failure, empty when the whole transfer completed.
    [[nodiscard]] virtual Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                     uint64_t count) = 0;
    // Reads or writes the consecutive sectors from first whose data lie in the pieces, in order
    // (a scattered read, a gathered write). By default each piece is one IoOp, in order, and the
    // first failure ends the request; a device that takes them as one transfer overrides it.
    [[nodiscard]] virtual Error IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                           size_t count);

    uint32_t GetSectorSize() const { return sectorSize_; }
    uint64_t GetLastSector() const { return lastSector_; }
    // The CHS geometry: sectors per track, highest head and highest cylinder.
    const Geometry& GetGeometry() const { return geometry_; }
    uint8_t GetSectorsPerTrack() const { return geometry_.sectorsPerTrack; }
    uint8_t GetMaxHead() const { return geometry_.maxHead; }
    uint64_t GetMaxCylinder() const { return geometry_.maxCylinder; }

    void SetSectorSize(uint32_t size) { sectorSize_ = size; }
    void SetLastSector(uint64_t last) { lastSector_ = last; }
    void SetGeometry(const Geometry& geometry) { geometry_ = geometry; }
    void CopyGeometry(const SimpleDisk& other) { geometry_ = other.geometry_; }

private:
    uint32_t sectorSize_ = 0;
    uint64_t lastSector_ = 0;
    Geometry geometry_{63, 15, 0};
};

// Access modes of a restricted view.
inline constexpr int32_t kViewFull = 0;
inline constexpr int32_t kViewPassThrough = 1;
inline constexpr int32_t kViewNoIo = 2;

class SimpleDiskRestricted : public SimpleDisk {
public:
    // Copies sector size, last sector and geometry of disk when one is given; later changes of
    // the wrapped disk are not followed.
    SimpleDiskRestricted(SimpleDisk* disk, int32_t mode);

    // Modes 0 and 1 forward the request (no disk beneath: throws 0x101B5C); mode 2 returns
    // 0x1003F1 without touching anything; other modes return 0x1003E9.
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;
    [[nodiscard]] Error IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                   size_t count) override;

    SimpleDisk* GetWrapped() const { return disk_; }
    int32_t GetMode() const { return mode_; }

protected:
    // Wraps another disk (or none) from now on, copying its sector size, last sector and
    // geometry as the constructor does.
    void Rebind(SimpleDisk* disk);

private:
    SimpleDisk* disk_;
    int32_t mode_;
};

}  // namespace Fdisk
