// Fdisk::BiosGeometryFitter: widens a disk's geometry to the size that the BIOS reports for it,
// where the BIOS sees more sectors than the geometry's cylinders hold.
#pragma once

#include <cstdint>

#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/bios_drive_parameters.h"

namespace Fdisk {

class BiosGeometryFitter {
public:
    // record: the disk's record of the BIOS disk table, or none; not owned.
    explicit BiosGeometryFitter(const BiosDriveParameters* record = nullptr) : record_(record) {}

    // False, with the locus unchanged, for a locus without sectors per track. Otherwise true;
    // without a record, or with one that counts sectors of its own size on a disk whose sectors
    // are not 512 bytes, nothing is fitted. With a record whose total sector count lies beyond
    // the geometry's last cylinder, the locus gets the same sectors per track and highest head
    // and the BIOS's last sector (the highest cylinder follows from it); the locus is fitted in
    // both cases.
    bool Fit(AdvancedLocus& locus, uint32_t sectorSize);
    bool IsFitted() const { return fitted_; }

private:
    const BiosDriveParameters* record_;
    bool fitted_ = false;
};

}  // namespace Fdisk
