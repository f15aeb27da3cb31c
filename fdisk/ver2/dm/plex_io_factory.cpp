/*
 * Picks the I/O class for a plex's layout; each gets the same arguments.
 */
#include "fdisk/ver2/dm/plex_io_factory.h"

#include "fdisk/ver2/dm/raid0_plex_io.h"
#include "fdisk/ver2/dm/raid4_plex_io.h"
#include "fdisk/ver2/dm/raid5_plex_io.h"
#include "fdisk/ver2/dm/simple_plex_io.h"

namespace Fdisk::DM {

// The map is filled by AddSubDisk calls after the plex exists, so a copy taken at construction
// would miss those sub-disks.
std::unique_ptr<PlexIO> MakePlexIO(PlexType type, const NamedVars::VarContainer& vars,
                                   const SubDiskMap* subDisks, uint32_t plexId) {
    switch (type) {
        case PlexType::kStriped:
            return std::make_unique<Raid0PlexIO>(vars, subDisks, plexId);
        case PlexType::kSimple:
            return std::make_unique<SimplePlexIO>(vars, subDisks, plexId);
        case PlexType::kRaid4:
            return std::make_unique<Raid4PlexIO>(vars, subDisks, plexId);
        case PlexType::kRaid5:
            return std::make_unique<Raid5PlexIO>(vars, subDisks, plexId);
    }
    // Any value without a case above ends here, so test for null before use.
    return nullptr;
}

}  // namespace Fdisk::DM
