/*
 * Stores plexes under their own ids and finds them again, while the volume's I/O object holds the
 * address of the same map from construction on, so both work on one set of plexes.
 */
#include "fdisk/ver2/dm/plextor.h"

#include "fdisk/ver2/dm/keys.h"

namespace Fdisk::DM {

namespace {
constexpr uint64_t kTagNoPlex = 0x0C5E8A73F1D40001ull;
}  // namespace

Plextor::Plextor(const NamedVars::VarContainer& vars)
    : io_(std::make_unique<FastPlextorIO>(
          &plexes_, vars.GetDefault(Keys::VolumeStatusKey, VolumeStatus::kHealthy), GetId())) {}

Plextor::~Plextor() {
    plexes_.clear();
    io_.reset();
}

uint32_t Plextor::CreatePlex(const NamedVars::VarContainer& vars, const DiskMap* disks) {
    auto plex = std::make_unique<SimplePlex>(vars, disks);
    // The id is read first, because the move below leaves plex null.
    const uint32_t id = plex->GetId();
    plexes_.emplace(id, std::move(plex));
    return id;
}

Plex& Plextor::GetPlex(uint32_t plexId) const {
    const auto it = plexes_.find(plexId);
    if (it == plexes_.end())
        throw Error(kTagNoPlex, Codes::kNoPlex);
    return *it->second;
}

}  // namespace Fdisk::DM
