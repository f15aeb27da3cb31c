/*
 * Carries out volume requests on the plexes of a plextor and keeps the volume status in step with
 * the outcome. Reads and writes enter through Io, which locks the sector range, then tries the
 * plexes in id order until one read succeeds, or writes to all of them. A plex that misses a write
 * which another plex took is marked out of date, and from then on reads and synchronisation refuse
 * it as a source. Synchronisation and the parity walk take the same range locks one step at a
 * time, so ordinary requests can run between steps.
 */
#include "fdisk/ver2/dm/fast_plextor_io.h"

#include <algorithm>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/dm/parity_visitors.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM {

namespace {
// Each failure exit below has its own tag, so errors that share a code, such as the three with
// kNoPlexReached, can still be told apart.
constexpr uint64_t kTagRangeOverflows = 0x7A3C19E4B8D20001ull;
constexpr uint64_t kTagNoReadablePlex = 0x7A3C19E4B8D20002ull;
constexpr uint64_t kTagEveryPlexFailedRead = 0x7A3C19E4B8D20003ull;
constexpr uint64_t kTagSomePlexesMissedWrite = 0x7A3C19E4B8D20004ull;
constexpr uint64_t kTagNoPlexWritten = 0x7A3C19E4B8D20005ull;
constexpr uint64_t kTagNoCurrentPlexLeft = 0x7A3C19E4B8D20006ull;
constexpr uint64_t kTagNoSyncSource = 0x7A3C19E4B8D20007ull;
constexpr uint64_t kTagSyncOntoSource = 0x7A3C19E4B8D20008ull;
constexpr uint64_t kTagSyncFromOutOfDate = 0x7A3C19E4B8D20009ull;
constexpr uint64_t kTagNoSyncTarget = 0x7A3C19E4B8D2000Aull;
constexpr uint64_t kTagNoParityPlex = 0x7A3C19E4B8D2000Bull;
constexpr uint64_t kTagParityPlexCannotMap = 0x7A3C19E4B8D2000Cull;
}  // namespace

FastPlextorIO::FastPlextorIO(const PlexMap* plexes, VolumeStatus status, uint32_t plextorId)
    : PlextorIO(status, plextorId), plexes_(plexes) {}

std::vector<PlexIO*> FastPlextorIO::AllPlexes() const {
    std::vector<PlexIO*> all;
    all.reserve(plexes_->size());
    for (const auto& [id, plex] : *plexes_) {
        if (PlexIO* io = plex->GetIO())
            all.push_back(io);
    }
    return all;
}

PlexIO* FastPlextorIO::FindIO(uint32_t plexId) const {
    const auto it = plexes_->find(plexId);
    return it == plexes_->end() ? nullptr : it->second->GetIO();
}

Error FastPlextorIO::Io(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (operation != SimpleDisk::kRead && operation != SimpleDisk::kWrite)
        return Error();
    // Has to come before the range check, where count - 1 would wrap around for 0.
    if (count == 0)
        return Error();
    // Compares without forming first + count, which could overflow. With first = UINT64_MAX a
    // count of 1 passes (0 > 0 is false), while a count of 2 is refused (1 > 0).
    if (count - 1 > UINT64_MAX - first)
        return Error(kTagRangeOverflows, Codes::kBeyondSubDisk);
    // Held until the function returns, so it covers the out-of-date marks and the status change as
    // well as the I/O. Without it two overlapping writes could reach the plexes in different
    // orders and leave unequal copies.
    const RangeLock lock(locks_, first, count);
    if (operation == SimpleDisk::kRead)
        return ReadPlexes(first, buffer, count);
    // Out-of-date plexes are still written to; only reads pass them over. So a write may succeed
    // on a stale plex alone, which the check after WritePlexes turns into a failure.
    const std::vector<PlexIO*> all = AllPlexes();
    Error result = WritePlexes(all, first, buffer, count);
    // A plex that missed the write no longer counts as a copy of the volume; when no plex is
    // left that took every write, the volume holds no complete copy.
    if (result.GetCode() == Codes::kPartialWrite &&
        std::none_of(all.begin(), all.end(), [](PlexIO* io) { return !io->IsOutOfDate(); }))
        result = Error(kTagNoCurrentPlexLeft, Codes::kNoPlexReached);
    if (result.GetCode() == Codes::kNoPlexReached) {
        SetStatus(VolumeStatus::kFailed);
        return result;
    }
    // The caller sees success, because a current plex holds the data; the loss of redundancy shows
    // only in the status.
    if (result.GetCode() == Codes::kPartialWrite) {
        SetStatus(VolumeStatus::kDegraded);
        return Error();
    }
    return result;
}

Error FastPlextorIO::ReadPlexes(uint64_t first, void* buffer, uint64_t count) {
    Error result(kTagNoReadablePlex, Codes::kNoPlexReached);
    for (const auto& [id, plex] : *plexes_) {
        PlexIO* io = plex->GetIO();
        // A plex that missed a write would give back older data than the volume holds.
        if (io == nullptr || io->IsOutOfDate())
            continue;
        if (!io->Io(SimpleDisk::kRead, first, buffer, count))
            return Error();
        // From here on the failure means that a plex was tried and failed. The initial
        // kNoPlexReached survives only if every plex was skipped.
        result = Error(kTagEveryPlexFailedRead, Codes::kReadFailed);
    }
    return result;
}

// Tries every plex even after a failure, so that as many copies as possible receive the data. The
// caller must already hold the range lock.
Error FastPlextorIO::WritePlexes(const std::vector<PlexIO*>& plexes, uint64_t first, void* buffer,
                                 uint64_t count) {
    bool written = false;
    std::vector<PlexIO*> failed;
    for (PlexIO* io : plexes) {
        if (io->Io(SimpleDisk::kWrite, first, buffer, count)) {
            failed.push_back(io);
        } else {
            written = true;
        }
    }
    if (!written)
        return Error(kTagNoPlexWritten, Codes::kNoPlexReached);
    if (failed.empty())
        return Error();
    // Marking waits until the loop is over, because a plex is stale only relative to another that
    // took the write. When all of them fail, the return above leaves the marks as they were.
    for (PlexIO* io : failed)
        io->MarkOutOfDate();
    return Error(kTagSomePlexesMissedWrite, Codes::kPartialWrite);
}

Error FastPlextorIO::SyncPlexes(uint32_t source, const std::set<uint32_t>& targets,
                                uint64_t count) {
    PlexIO* from = FindIO(source);
    if (from == nullptr)
        return Error(kTagNoSyncSource, Codes::kNoPlex);
    if (targets.count(source) != 0)
        return Error(kTagSyncOntoSource, Codes::kNoPlex);
    // Copying a plex that missed writes would put older data over the current copies.
    if (from->IsOutOfDate())
        return Error(kTagSyncFromOutOfDate, Codes::kPlexFailed);
    // All targets are resolved before the first sector is copied, so one bad id leaves every plex
    // untouched.
    std::vector<PlexIO*> to;
    for (const uint32_t target : targets) {
        PlexIO* io = FindIO(target);
        if (io == nullptr)
            return Error(kTagNoSyncTarget, Codes::kNoPlex);
        to.push_back(io);
    }
    if (to.empty())
        return Error();
    AlignedBuffer buffer(kSyncBufferBytes, kSyncBufferAlignment);
    uint64_t position = 0;
    while (count != 0) {
        // A count of 300 is copied in steps of 128, 128 and 44 sectors. A full step of 128 sectors
        // of 512 bytes fills the 65536-byte buffer exactly.
        const uint64_t n = std::min(count, kSyncStep);
        // Covers both the read and the write of this step; a volume write slipping in between them
        // would be overwritten on the targets by the older data in the buffer.
        const RangeLock lock(locks_, position, n);
        if (Error failure = from->Io(SimpleDisk::kRead, position, buffer.GetData(), n)) {
            SetStatus(VolumeStatus::kFailed);
            return failure;
        }
        if (Error failure = WritePlexes(to, position, buffer.GetData(), n)) {
            // Unlike in Io, a partial write is returned as an error here, and steps already copied
            // stay on the targets.
            SetStatus(failure.GetCode() == Codes::kNoPlexReached ? VolumeStatus::kFailed
                                                                 : VolumeStatus::kDegraded);
            return failure;
        }
        position += n;
        count -= n;
    }
    return Error();
}

Error FastPlextorIO::RecalculateParity(uint32_t plexId, uint64_t count) {
    PlexIO* io = FindIO(plexId);
    if (io == nullptr)
        return Error(kTagNoParityPlex, Codes::kNoPlex);
    RecommendedGranularity granularity(count);
    io->Accept(granularity);
    // A step of 0 must not reach the loop below, which would then never advance.
    const uint64_t step = granularity.GetValue();
    if (step == 0) {
        // Nothing to walk for a count of 0; a parity plex that cannot map a sector has no
        // stripes, so its parity cannot be rewritten.
        if (granularity.IsFound() && count != 0)
            return Error(kTagParityPlexCannotMap, Codes::kPlexFailed);
        return Error();
    }
    uint64_t position = 0;
    // Only whole steps are walked: with a count of 1000 and a step of 384, the passes start at 0
    // and 384 and the last 232 sectors are left alone.
    while (count >= step) {
        const RangeLock lock(locks_, position, step);
        RecalculaterParity recalculation(position);
        io->Accept(recalculation);
        // A stripe whose parity could not be rewritten ends the walk: the caller must learn
        // that the plex's parity does not cover its data.
        if (recalculation.GetResult())
            return recalculation.GetResult();
        position += step;
        count -= step;
    }
    return Error();
}

}  // namespace Fdisk::DM
