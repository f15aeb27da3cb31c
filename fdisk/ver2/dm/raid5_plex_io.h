// Fdisk::DM::Raid5PlexIO: a RAID 5 plex, parity rotating over the members by the plex's layout
// ("LayoutName": left or right, asymmetric or symmetric).
#pragma once

#include <memory>

#include "fdisk/ver2/dm/chunk_index.h"
#include "fdisk/ver2/dm/raid_parity_base.h"

namespace Fdisk::DM {

class Raid5PlexIO : public RaidParityBase {
public:
    Raid5PlexIO(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks, uint32_t plexId)
        : RaidParityBase(vars, subDisks, plexId, std::make_unique<ChunkIndex5>()) {}

    void Accept(PlexIoVisitor& visitor) override { visitor.Visit(this); }
};

}  // namespace Fdisk::DM
