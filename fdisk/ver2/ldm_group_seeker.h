// Fdisk::Utility::LdmDiskGroupSeeker: the disks of the dynamic-disk group that holds a volume. The
// group's database lives on every member, so a change of the volume touches all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/location_visitor.h"

namespace Fdisk {
class PSDriver;
class PSPortion;
}  // namespace Fdisk

namespace Fdisk::Utility {

class LdmDiskGroupSeeker : public PSDriverVisitor, public LocationVisitor {
public:
    // Visits the portion's location, then the driver; a driver that is not the dynamic-disk
    // driver finds no group.
    LdmDiskGroupSeeker(PSDriver& driver, PSPortion& portion);

    using LocationVisitor::Visit;
    using PSDriverVisitor::Visit;
    void Visit(LdmLocation& location) override;
    void Visit(PSLdmDriver& driver) override;

    // The disks the volume's extents lie on.
    const std::vector<uint32_t>& GetVolumeDisks() const { return volumeDisks_; }
    // Every disk of the first group that shares a disk with the volume; empty when none does.
    const std::vector<uint32_t>& GetGroupDisks() const { return groupDisks_; }

private:
    std::vector<uint32_t> volumeDisks_;
    std::vector<uint32_t> groupDisks_;
};

}  // namespace Fdisk::Utility
