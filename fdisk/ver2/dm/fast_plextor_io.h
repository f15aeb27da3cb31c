// Fdisk::DM::FastPlextorIO: the volume I/O object of a plextor. Reads come from the first plex
// that succeeds, writes go to every plex (two or more plexes are a mirror); requests whose
// ranges overlap are serialised, disjoint ones run at the same time.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "fdisk/ver2/dm/plex.h"
#include "fdisk/ver2/dm/plextor_io.h"
#include "fdisk/ver2/dm/range_lock.h"

namespace Fdisk::DM {

class FastPlextorIO : public PlextorIO {
public:
    // Sectors one synchronisation step copies, and the step's buffer.
    static constexpr uint64_t kSyncStep = 128;
    static constexpr uint32_t kSyncBufferBytes = 65536;
    static constexpr uint32_t kSyncBufferAlignment = 4096;

    // plexes belongs to the plextor and outlives this object.
    FastPlextorIO(const PlexMap* plexes, VolumeStatus status, uint32_t plextorId);

    // Reads (2) and writes (3); any other operation succeeds without I/O. A read that every
    // plex fails returns code 1 and leaves the status alone; a write that some plexes fail
    // succeeds with the status at least 1; one that reaches no plex fails with 0x11ADB6 and
    // status 2. Plexes without an I/O object take no part.
    [[nodiscard]] Error Io(int32_t operation, uint64_t first, void* buffer,
                           uint64_t count) override;
    // Refuses (0x11ADBA, nothing copied) an unknown source or target, a target equal to the
    // source and plexes without an I/O object; a step that fails ends the copy with its error.
    [[nodiscard]] Error SyncPlexes(uint32_t source, const std::set<uint32_t>& targets,
                                   uint64_t count) override;
    // Rewrites the parity of a plex stripe by stripe, each stripe under a range lock. Refuses an
    // unknown plex or one without an I/O object (0x11ADBA), and a parity plex that cannot map a
    // sector (0x11ADB8). The first stripe that fails to recalculate ends the walk with its
    // error; a tail shorter than a stripe is left alone.
    [[nodiscard]] Error RecalculateParity(uint32_t plexId, uint64_t count) override;

    RangeLockTable& GetLocks() { return locks_; }

private:
    [[nodiscard]] Error ReadPlexes(uint64_t first, void* buffer, uint64_t count);
    [[nodiscard]] Error WritePlexes(const std::vector<PlexIO*>& plexes, uint64_t first,
                                    void* buffer, uint64_t count);
    // Every plex with an I/O object, in id order.
    std::vector<PlexIO*> AllPlexes() const;
    // The I/O object of a plex, null when the plex is unknown or has none.
    PlexIO* FindIO(uint32_t plexId) const;

    const PlexMap* plexes_;
    RangeLockTable locks_;
};

}  // namespace Fdisk::DM
