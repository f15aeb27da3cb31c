#include "fdisk/ver2/dm/raid0_plex_io.h"

#include <algorithm>

#include "fdisk/ver2/dm/keys.h"

namespace Fdisk::DM {

namespace {
constexpr uint64_t kTagCannotMap = 0x58D2A1F6C03B0001ull;
constexpr uint64_t kTagNoMember = 0x58D2A1F6C03B0002ull;
constexpr uint64_t kTagMemberFailed = 0x58D2A1F6C03B0003ull;
}  // namespace

Raid0PlexIO::Raid0PlexIO(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks,
                         uint32_t plexId)
    : PlexIO(vars, plexId),
      subDisks_(subDisks),
      chunk_(vars.GetDefault(Keys::ChunkSize, kDefaultChunkSize)) {}

Error Raid0PlexIO::Io(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    const uint64_t members = subDisks_->size();
    if (count != 0 && (members == 0 || chunk_ == 0))
        return Error(kTagCannotMap, Codes::kPlexFailed);
    auto* data = static_cast<uint8_t*>(buffer);
    while (count != 0) {
        const uint64_t offset = first % chunk_;
        const uint64_t n = std::min(count, chunk_ - offset);
        const uint64_t chunkNo = first / chunk_;
        const auto member = subDisks_->find(static_cast<uint32_t>(chunkNo % members));
        if (member == subDisks_->end())
            return Error(kTagNoMember, Codes::kPlexFailed);
        const uint64_t row = chunkNo / members;
        if (member->second->Io(operation, row * chunk_ + offset, data, n)) {
            SetStatus(PlexStatus::kFailed);
            return Error(kTagMemberFailed, Codes::kPlexFailed);
        }
        count -= n;
        data += n * kSectorSize;
        first += n;
    }
    return Error();
}

}  // namespace Fdisk::DM
