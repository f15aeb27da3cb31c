/*
 * Initialises the members in declaration order, with the observer list built first.
 */
#include "fdisk/ver2/dm/device_mapper.h"

namespace Fdisk::DM {

DeviceMapper::DeviceMapper(const NamedVars::VarContainer& vars, const DiskMap& memberDisks)
    : plextor_(vars), memberDisks_(memberDisks) {}

}  // namespace Fdisk::DM
