// Fdisk::DM::PlextorIO: what the rest of the system sees of a multi-disk volume. It spreads each
// request over the volume's plexes, keeps the volume's status, copies plexes onto each other and
// rewrites parity.
#pragma once

#include <cstdint>
#include <set>

#include "fdisk/ver2/dm/device_mapper_io.h"
#include "fdisk/ver2/dm/types.h"

namespace Fdisk::DM {

class PlextorIO : public DeviceMapperIO {
public:
    PlextorIO(VolumeStatus status, uint32_t plextorId) : status_(status), plextorId_(plextorId) {}

    // Copies sectors 0 to count - 1 of the source plex onto every target plex.
    [[nodiscard]] virtual Error SyncPlexes(uint32_t source, const std::set<uint32_t>& targets,
                                           uint64_t count) = 0;
    // Rewrites the parity of the first count sectors of a plex, stripe by stripe.
    [[nodiscard]] virtual Error RecalculateParity(uint32_t plexId, uint64_t count) = 0;

    VolumeStatus GetStatus() const { return status_.Get(); }
    // Keeps the larger of the current and the given status.
    void SetStatus(VolumeStatus status) { status_.Raise(status); }
    uint32_t GetPlextorId() const { return plextorId_; }

private:
    RisingStatus<VolumeStatus> status_;
    uint32_t plextorId_;
};

}  // namespace Fdisk::DM
