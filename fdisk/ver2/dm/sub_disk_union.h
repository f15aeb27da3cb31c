// Fdisk::DM::SubDiskUnion: one sub-disk of a simple plex. Its sector space is the concatenation
// of its extents, in 512-byte volume sectors; a request is split at extent boundaries and each
// piece goes to the extent's member disk, converted to that disk's sector size. A piece that
// fails marks its extent failed for good and reports it to the sub-disk's message subject.
#pragma once

#include <cstdint>

#include "common/mutex.h"
#include "fdisk/ver2/dm/device_mapper_io.h"
#include "fdisk/ver2/dm/extent.h"

namespace Fdisk::DM {

class SubDiskUnion : public SubIO {
public:
    // Where a sub-disk sector lies: offset in volume sectors within the extent, and the
    // extent's position in the plex's extent vector.
    struct Position {
        uint64_t offset;
        uint32_t index;
    };

    // extents and disks belong to the plex and its device mapper and outlive the sub-disk.
    SubDiskUnion(ExtentVector* extents, const DiskMap* disks, uint32_t subDisk,
                 MessageSubject* receiver);

    // Throws Fdisk::DM::Error 0x11ADBB when the sector lies beyond the sub-disk's end.
    [[nodiscard]] Position Locate(uint64_t sector) const;

    // The whole request must lie inside the sub-disk (else 0x11ADBB is thrown before any
    // I/O). Returns 0x11ADB7 when a touched extent is failed or fails now, 0x101B5C when its
    // disk is not in the map; the pieces before it have been transferred. A request of no
    // sectors succeeds without I/O.
    [[nodiscard]] Error Io(int32_t operation, uint64_t first, void* buffer,
                           uint64_t count) override;
    // The same for data in several buffers: the share of each touched extent goes to its disk
    // as one vectored request (whatever the number of pieces), checked and reported as above.
    [[nodiscard]] Error IoVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                 size_t count) override;

    // Marks the extent failed and sends a Fdisk::DM::SubDiskErrorMessage with the disk's error.
    void MarkFailed(Extent& extent, const Error& error);

    uint32_t GetSubDisk() const { return subDisk_; }

private:
    // count volume sectors at volume offset offset of the extent, through its disk.
    [[nodiscard]] Error Transfer(const Extent& extent, SimpleDisk& disk, int32_t operation,
                                 uint64_t offset, uint8_t* buffer, uint64_t count);
    // Part of one member sector: count volume sectors from volume sector within of it.
    [[nodiscard]] Error TransferPartial(const Extent& extent, SimpleDisk& disk, int32_t operation,
                                        uint64_t memberSector, uint64_t within, uint8_t* buffer,
                                        uint64_t count);

    ExtentVector* extents_;
    const DiskMap* disks_;
    uint32_t subDisk_;
    // Serialises read-modify-write of member sectors larger than a volume sector: two requests
    // on disjoint volume ranges may share one such sector.
    Common::Mutex partialWrites_;
};

}  // namespace Fdisk::DM
