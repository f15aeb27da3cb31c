/*
 * Each visit asks the parity plex it is given for its stripe size or for a parity rewrite, and
 * keeps the answer in the visitor for the caller.
 */
#include "fdisk/ver2/dm/parity_visitors.h"

#include "fdisk/ver2/dm/raid4_plex_io.h"
#include "fdisk/ver2/dm/raid5_plex_io.h"

namespace Fdisk::DM {

void RecommendedGranularity::Visit(Raid5PlexIO* io) {
    Found(io->GetStripeDataSectors());
}
void RecommendedGranularity::Visit(Raid4PlexIO* io) {
    Found(io->GetStripeDataSectors());
}

void RecalculaterParity::Visit(Raid5PlexIO* io) {
    SetResult(io->RecalculateStripe(position_));
}
void RecalculaterParity::Visit(Raid4PlexIO* io) {
    SetResult(io->RecalculateStripe(position_));
}

}  // namespace Fdisk::DM
