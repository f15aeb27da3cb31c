#include "fdisk/ver2/dm/simple_plex_io.h"

namespace Fdisk::DM {

namespace {
constexpr uint64_t kTagNoSubDisk = 0x41C7E9025BA60001ull;
constexpr uint64_t kTagSubDiskFailed = 0x41C7E9025BA60002ull;
}  // namespace

SimplePlexIO::SimplePlexIO(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks,
                           uint32_t plexId)
    : PlexIO(vars, plexId), subDisks_(subDisks) {}

Error SimplePlexIO::Io(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (subDisks_->empty())
        return Error(kTagNoSubDisk, Codes::kPlexFailed);
    // The sub-disk has already reported a failed extent through its message; its error stays
    // there.
    if (subDisks_->begin()->second->Io(operation, first, buffer, count)) {
        SetStatus(PlexStatus::kFailed);
        return Error(kTagSubDiskFailed, Codes::kPlexFailed);
    }
    return Error();
}

}  // namespace Fdisk::DM
