/*
 * Notes that a raw location was visited; a later visit overwrites the values kept.
 */
#include "fdisk/ver2/raw_location_visitor.h"

#include "fdisk/ver2/locations.h"

namespace Fdisk {

void GetRawLocationVisitor::Visit(RawLocation& location) {
    found_ = true;
    diskId_ = location.GetDiskId();
    sectorCount_ = location.GetSectorCount();
}

}  // namespace Fdisk
