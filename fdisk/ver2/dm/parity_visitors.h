// Visitors of plex I/O objects with which a volume drives a parity recalculation: the step of
// the recalculation (one stripe's data sectors for a parity plex) and the recalculation of the
// stripe at one position. Plexes without parity keep the fallback step and have no parity to
// rewrite: only the RAID 5 and RAID 4 visits do anything.
#pragma once

#include <cstdint>

#include "fdisk/ver2/dm/error.h"
#include "fdisk/ver2/dm/plex_io.h"

namespace Fdisk::DM {

class RecommendedGranularity : public PlexIoVisitor {
public:
    explicit RecommendedGranularity(uint64_t fallback) : fallback_(fallback), value_(fallback) {}

    using PlexIoVisitor::Visit;
    // One stripe's data sectors, (N - 1) x chunk; 0 for a parity plex that cannot map a sector.
    void Visit(Raid5PlexIO* io) override;
    void Visit(Raid4PlexIO* io) override;

    uint64_t GetFallback() const { return fallback_; }
    uint64_t GetValue() const { return value_; }
    bool IsFound() const { return found_; }

protected:
    // A parity plex's visit: its stripe holds value data sectors.
    void Found(uint64_t value) { value_ = value, found_ = true; }

private:
    uint64_t fallback_;
    uint64_t value_;
    bool found_ = false;
};

class RecalculaterParity : public PlexIoVisitor {
public:
    explicit RecalculaterParity(uint64_t position) : position_(position) {}

    using PlexIoVisitor::Visit;
    // Rewrites the parity of the stripe at the position.
    void Visit(Raid5PlexIO* io) override;
    void Visit(Raid4PlexIO* io) override;

    uint64_t GetPosition() const { return position_; }
    const Error& GetResult() const { return result_; }

protected:
    // A parity plex's visit: the result of rewriting the stripe at the position.
    void SetResult(const Error& result) { result_ = result; }

private:
    uint64_t position_;
    Error result_;
};

}  // namespace Fdisk::DM
