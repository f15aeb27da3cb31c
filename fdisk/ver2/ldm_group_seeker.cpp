/*
 * Finds the disk group behind a volume by double dispatch, all within the constructor. The
 * location is visited before the driver because the group search needs the volume's disk list
 * already filled.
 */
#include "fdisk/ver2/ldm_group_seeker.h"

#include <algorithm>
#include <iterator>

#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/portion.h"
#include "fdisk/ver2/scheme_drivers.h"

namespace Fdisk::Utility {

LdmDiskGroupSeeker::LdmDiskGroupSeeker(PSDriver& driver, PSPortion& portion) {
    portion.GetLocation().Accept(static_cast<LocationVisitor&>(*this));
    driver.Accept(static_cast<PSDriverVisitor&>(*this));
}

void LdmDiskGroupSeeker::Visit(LdmLocation& location) {
    for (const auto& [index, extent] : location.GetExtents())
        volumeDisks_.push_back(extent.GetDiskId());
}

void LdmDiskGroupSeeker::Visit(PSLdmDriver& driver) {
    // set_intersection needs both ranges ascending, so each group has to arrive sorted as well.
    // Extents on disks 3, 1, 3 become 1, 3.
    std::sort(volumeDisks_.begin(), volumeDisks_.end());
    volumeDisks_.erase(std::unique(volumeDisks_.begin(), volumeDisks_.end()), volumeDisks_.end());
    for (const auto& group : driver.GetDiskGroupMembers()) {
        std::vector<uint32_t> common;
        std::set_intersection(group.begin(), group.end(), volumeDisks_.begin(), volumeDisks_.end(),
                              std::back_inserter(common));
        if (common.empty())
            continue;
        groupDisks_.assign(group.begin(), group.end());
        return;
    }
}

}  // namespace Fdisk::Utility
