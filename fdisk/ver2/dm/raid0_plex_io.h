// Fdisk::DM::Raid0PlexIO: a striped plex. Volume chunks go to the sub-disks in turn: chunk k to
// member k mod N, at row k / N of that member.
#pragma once

#include <cstdint>

#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/dm/plex_io.h"

namespace Fdisk::DM {

class Raid0PlexIO : public PlexIO {
public:
    // Reads "ChunkSize" (sectors, 128 when absent) and "PlexStatus".
    Raid0PlexIO(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks, uint32_t plexId);

    // Splits the request at chunk boundaries and gives each member the chunks it holds as one
    // request (they lie side by side on the member), members in the order of the request's
    // chunks. A plex that cannot map a sector of the request (no sub-disks, chunks of 0 sectors,
    // a member index without a sub-disk) refuses with 0x11ADB8 before any transfer; a failing
    // member fails the plex (status 2, 0x11ADB8) after the members before it were transferred.
    [[nodiscard]] Error Io(int32_t operation, uint64_t first, void* buffer,
                           uint64_t count) override;
    void Accept(PlexIoVisitor& visitor) override { visitor.Visit(this); }

    uint64_t GetChunk() const { return chunk_; }
    const SubDiskMap& GetSubDisks() const { return *subDisks_; }

private:
    const SubDiskMap* subDisks_;  // the plex's: members 0 to N - 1
    uint64_t chunk_;
};

}  // namespace Fdisk::DM
