#include "fdisk/ver2/md/md_super_place.h"

#include "fdisk/ver2/md/md_format.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::MD {

uint64_t MemberUnits(const SimpleDisk& member) {
    const uint32_t size = member.GetSectorSize();
    if (size < kUnitBytes || size % kUnitBytes != 0)
        return 0;
    // A view over no sectors reports last sector 0 like a view over one; both are far too small.
    return (member.GetLastSector() + 1) * (size / kUnitBytes);
}

}  // namespace Fdisk::MD
