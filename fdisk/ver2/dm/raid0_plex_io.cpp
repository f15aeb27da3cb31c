#include "fdisk/ver2/dm/raid0_plex_io.h"

#include <algorithm>
#include <vector>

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
    if (count == 0)
        return Error();
    if (count - 1 > UINT64_MAX - first)
        return Error(kTagCannotMap, Codes::kPlexFailed);
    const uint64_t members = subDisks_->size();
    if (members == 0 || chunk_ == 0)
        return Error(kTagCannotMap, Codes::kPlexFailed);
    const uint64_t head = first % chunk_;  // where the request starts in its first chunk
    const uint64_t firstChunk = first / chunk_;
    // The chunks the request touches, the first and last perhaps in part.
    const uint64_t chunks = (head + count - 1) / chunk_ + 1;
    const uint64_t touched = std::min(chunks, members);
    // Every member the request reaches must be there before anything moves.
    std::vector<DeviceMapperIO*> ios(touched);
    for (uint64_t j = 0; j < touched; ++j) {
        const auto member = subDisks_->find(static_cast<uint32_t>((firstChunk + j) % members));
        if (member == subDisks_->end())
            return Error(kTagNoMember, Codes::kPlexFailed);
        ios[j] = member->second.get();
    }
    auto* data = static_cast<uint8_t*>(buffer);
    // Piece i of the request (its part of chunk firstChunk + i) in the request's buffer.
    auto piece = [&](uint64_t i) -> IoPiece {
        const uint64_t from = i == 0 ? 0 : chunk_ - head + (i - 1) * chunk_;
        const uint64_t to = std::min(count, chunk_ - head + i * chunk_);
        return {data + from * kSectorSize, to - from};
    };
    // The chunks of one member that the request touches lie side by side on the member (rows
    // follow each other), so each member gets them as one request: the pieces of member j are
    // j, j + N, j + 2N, ... of the request.
    std::vector<IoPiece> pieces;
    pieces.reserve(static_cast<size_t>(chunks / touched + 1));
    for (uint64_t j = 0; j < touched; ++j) {
        pieces.clear();
        for (uint64_t i = j; i < chunks; i += members) {
            const IoPiece next = piece(i);
            // With one member the pieces also follow each other in the buffer.
            if (!pieces.empty() &&
                static_cast<uint8_t*>(pieces.back().buffer) + pieces.back().count * kSectorSize ==
                    next.buffer) {
                pieces.back().count += next.count;
            } else {
                pieces.push_back(next);
            }
        }
        const uint64_t row = (firstChunk + j) / members;
        const uint64_t start = row * chunk_ + (j == 0 ? head : 0);
        if (ios[j]->IoVector(operation, start, pieces.data(), pieces.size())) {
            SetStatus(PlexStatus::kFailed);
            return Error(kTagMemberFailed, Codes::kPlexFailed);
        }
    }
    return Error();
}

}  // namespace Fdisk::DM
