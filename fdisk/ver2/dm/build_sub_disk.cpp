/*
 * Unpacks the stored description into the simple plex's AddSubDisk call, passing the observer
 * pointer along.
 */
#include "fdisk/ver2/dm/build_sub_disk.h"

#include "fdisk/ver2/dm/plex.h"

namespace Fdisk::DM {

void BuildSubDisk::Visit(SimplePlex* plex) {
    const SubDiskDescription& d = description_;
    plex->AddSubDisk(d.column, d.start, d.length, d.diskId, observers_, d.usable);
}

}  // namespace Fdisk::DM
