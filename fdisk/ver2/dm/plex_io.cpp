/*
 * Seeds a plex's status from its variables; later calls can only raise it.
 */
#include "fdisk/ver2/dm/plex_io.h"

#include "fdisk/ver2/dm/keys.h"

namespace Fdisk::DM {

PlexIO::PlexIO(const NamedVars::VarContainer& vars, uint32_t plexId)
    : status_(vars.GetDefault(Keys::PlexStatusKey, PlexStatus::kHealthy)), plexId_(plexId) {}

}  // namespace Fdisk::DM
