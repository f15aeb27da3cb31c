// The choice of a plex's I/O object by its type.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/dm/plex_io.h"
#include "fdisk/ver2/dm/types.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::DM {

// The I/O object for a plex of the given type over its sub-disk map, or null for a type that
// has none. The object reads its parameters from vars.
[[nodiscard]] std::unique_ptr<PlexIO> MakePlexIO(PlexType type, const NamedVars::VarContainer& vars,
                                                 const SubDiskMap* subDisks, uint32_t plexId);

}  // namespace Fdisk::DM
