// Fdisk::DM::PlexIO: the I/O object of a plex, which maps requests in the volume's sector space
// onto the plex's sub-disks, and keeps the plex's status. Fdisk::DM::PlexIoVisitor tells the
// kinds apart: simple, striped (RAID 0), and the parity kinds RAID 4 and RAID 5.
#pragma once

#include <atomic>
#include <cstdint>

#include "fdisk/ver2/dm/device_mapper_io.h"
#include "fdisk/ver2/dm/types.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk::DM {

class Raid5PlexIO;
class Raid4PlexIO;
class Raid0PlexIO;
class SimplePlexIO;

class PlexIoVisitor {
public:
    virtual ~PlexIoVisitor() = default;
    virtual void Visit(Raid5PlexIO* io) {}
    virtual void Visit(Raid4PlexIO* io) {}
    virtual void Visit(Raid0PlexIO* io) {}
    virtual void Visit(SimplePlexIO* io) {}
};

class PlexIO : public DeviceMapperIO {
public:
    // Reads "PlexStatus" (0 when absent).
    PlexIO(const NamedVars::VarContainer& vars, uint32_t plexId);

    virtual void Accept(PlexIoVisitor& visitor) = 0;

    PlexStatus GetStatus() const { return status_.Get(); }
    // Keeps the larger of the current and the given status.
    void SetStatus(PlexStatus status) { status_.Raise(status); }
    uint32_t GetPlexId() const { return plexId_; }

    // A plex of a mirror that failed a write the other plexes took holds older data from then
    // on; the volume no longer reads from it.
    bool IsOutOfDate() const { return outOfDate_.load(std::memory_order_acquire); }
    void MarkOutOfDate() { outOfDate_.store(true, std::memory_order_release); }

private:
    RisingStatus<PlexStatus> status_;
    uint32_t plexId_;
    std::atomic<bool> outOfDate_{false};
};

}  // namespace Fdisk::DM
