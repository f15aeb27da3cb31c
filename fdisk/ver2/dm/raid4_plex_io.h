// Fdisk::DM::Raid4PlexIO: a RAID 4 plex, parity on the last member of every stripe.
#pragma once

#include <memory>

#include "fdisk/ver2/dm/chunk_index.h"
#include "fdisk/ver2/dm/raid_parity_base.h"

namespace Fdisk::DM {

class Raid4PlexIO : public RaidParityBase {
public:
    Raid4PlexIO(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks, uint32_t plexId)
        : RaidParityBase(vars, subDisks, plexId, std::make_unique<ChunkIndex4>()) {}

    void Accept(PlexIoVisitor& visitor) override { visitor.Visit(this); }
};

}  // namespace Fdisk::DM
