#include "fdisk/ver2/dm/raid_parity_base.h"

#include <algorithm>
#include <cstring>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/xor_block.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM {

namespace {
constexpr uint64_t kTagCannotMap = 0x2F6B8E41C95D0001ull;
constexpr uint64_t kTagWriteOnFailedPlex = 0x2F6B8E41C95D0002ull;
constexpr uint64_t kTagRebuildReadFails = 0x2F6B8E41C95D0003ull;
constexpr uint64_t kTagReadFails = 0x2F6B8E41C95D0004ull;
constexpr uint64_t kTagTwoMembersFailed = 0x2F6B8E41C95D0005ull;
constexpr uint64_t kTagFlushFailed = 0x2F6B8E41C95D0006ull;
constexpr uint64_t kTagSecondWriteFails = 0x2F6B8E41C95D0007ull;
constexpr uint64_t kTagRecalculateCannotMap = 0x2F6B8E41C95D0008ull;
constexpr uint64_t kTagOldContentUnreadable = 0x2F6B8E41C95D0009ull;

constexpr int32_t kRead = SimpleDisk::kRead;
constexpr int32_t kWrite = SimpleDisk::kWrite;
// The stripe cache is one aligned buffer, whose size is a 32-bit count.
constexpr uint64_t kMaxStripeBytes = UINT32_MAX - kSectorSize;
}  // namespace

RaidParityBase::RaidParityBase(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks,
                               uint32_t plexId, std::unique_ptr<ChunkIndex> chunkIndex)
    : PlexIO(vars, plexId),
      subDisks_(subDisks),
      chunk_(vars.GetDefault(Keys::ChunkSize, kDefaultChunkSize)),
      layout_(vars.GetDefault(Keys::LayoutName, LayoutType::kLeftAsymmetric)),
      chunkIndex_(std::move(chunkIndex)) {}

RaidParityBase::~RaidParityBase() = default;

RaidParityBase::Shape RaidParityBase::GetShape() const {
    const uint64_t members = subDisks_->size();
    if (members < 2 || chunk_ == 0 || !chunkIndex_->Defines(layout_))
        return {};
    // The map is sorted and its keys unique: members 0 to N - 1 when the first is 0 and the
    // last N - 1.
    if (subDisks_->begin()->first != 0 || subDisks_->rbegin()->first != members - 1)
        return {};
    if (chunk_ > kMaxStripeBytes / kSectorSize / members)
        return {};
    return {static_cast<uint32_t>(members), static_cast<uint32_t>(members - 1)};
}

uint64_t RaidParityBase::GetStripeDataSectors() const {
    return uint64_t{GetShape().data} * chunk_;
}

ChunkResult RaidParityBase::Locate(const Shape& shape, uint64_t sector) {
    return chunkIndex_->Compute(layout_, sector / chunk_, shape.data, shape.members);
}

DeviceMapperIO& RaidParityBase::Member(uint32_t m) const {
    return *subDisks_->at(m);
}

uint8_t* RaidParityBase::Scratch() {
    if (!scratch_)
        scratch_ = std::make_unique<AlignedBuffer>(chunk_ * kSectorSize, kSectorSize);
    return scratch_->GetData();
}

Error RaidParityBase::Io(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (operation != kRead && operation != kWrite)
        return Error();
    if (count == 0)
        return Error();
    Common::MutexLock lock(requests_);
    const Shape shape = GetShape();
    if (shape.members == 0)
        return Error(kTagCannotMap, Codes::kPlexFailed);
    auto* data = static_cast<uint8_t*>(buffer);
    if (operation == kRead)
        return Read(shape, first, data, count);
    return Write(shape, first, data, count);
}

Error RaidParityBase::Read(const Shape& shape, uint64_t first, uint8_t* buffer, uint64_t count) {
    while (count != 0) {
        const uint64_t offset = first % chunk_;
        const uint64_t n = std::min(count, chunk_ - offset);
        const ChunkResult at = Locate(shape, first);
        const uint64_t memberSector = at.stripe * chunk_ + offset;
        if (Member(at.dataIndex).Io(kRead, memberSector, buffer, n)) {
            SetStatus(PlexStatus::kDegraded);
            if (ReconstructRead(shape, memberSector, buffer, n, at)) {
                SetStatus(PlexStatus::kFailed);
                return Error(kTagReadFails, Codes::kPlexFailed);
            }
        }
        count -= n;
        buffer += n * kSectorSize;
        first += n;
    }
    return Error();
}

Error RaidParityBase::ReconstructRead(const Shape& shape, uint64_t memberSector, uint8_t* buffer,
                                      uint64_t count, const ChunkResult& at) {
    // The missing chunk is the XOR of the same sectors of every other member, parity included.
    uint8_t* scratch = Scratch();
    const size_t bytes = count * kSectorSize;
    std::memset(buffer, 0, bytes);
    for (uint32_t m = 0; m < shape.members; ++m) {
        if (m == at.dataIndex)
            continue;
        if (Member(m).Io(kRead, memberSector, scratch, count)) {
            SetStatus(PlexStatus::kFailed);
            return Error(kTagRebuildReadFails, Codes::kPlexFailed);
        }
        XorInto(buffer, scratch, bytes);
    }
    return Error();
}

StripeCache& RaidParityBase::Cache(const Shape& shape) {
    if (!cache_ || cache_->GetMembers() != shape.members)
        cache_ = std::make_unique<StripeCache>(shape.members, chunk_);
    return *cache_;
}

Error RaidParityBase::Write(const Shape& shape, uint64_t first, const uint8_t* buffer,
                            uint64_t count) {
    if (GetStatus() == PlexStatus::kFailed)
        return Error(kTagWriteOnFailedPlex, Codes::kPlexFailed);
    StripeCache& cache = Cache(shape);
    try {
        while (count != 0) {
            const uint64_t offset = first % chunk_;
            const uint64_t n = std::min(count, chunk_ - offset);
            const ChunkResult at = Locate(shape, first);
            if (Error failure = SelectStripe(at.stripe))
                return failure;
            const auto from = static_cast<uint32_t>(offset);
            const auto sectors = static_cast<uint32_t>(n);
            std::memcpy(cache.Slot(at.dataIndex, from), buffer, n * kSectorSize);
            cache.SetDirty(at.dataIndex, from, sectors);
            // The slots now hold data the member does not have yet.
            cache.SetLoaded(at.dataIndex, from, sectors, false);
            cache.SetPending(true);
            count -= n;
            buffer += n * kSectorSize;
            first += n;
        }
        return Flush();
    } catch (...) {
        // A member refused a request beyond its end: the request has failed, and its data must
        // not be flushed later with some other request.
        cache.Reset(cache.GetStripe());
        throw;
    }
}

Error RaidParityBase::SelectStripe(uint64_t stripe) {
    if (cache_->GetStripe() == stripe)
        return Error();
    Error result = Flush();
    cache_->Reset(stripe);
    return result;
}

uint32_t RaidParityBase::ParityOfCachedStripe() {
    const uint32_t members = cache_->GetMembers();
    return chunkIndex_->Compute(layout_, cache_->GetStripe() * (members - 1), members - 1, members)
        .parityIndex;
}

Error RaidParityBase::Flush() {
    StripeCache& cache = *cache_;
    // Nothing written into the cache since the last flush that succeeded: the members hold it.
    if (!cache.HasPending())
        return Error();
    const uint32_t members = cache.GetMembers();
    const uint32_t chunk = cache.GetChunk();
    std::vector<bool> rows(chunk);
    for (uint32_t i = 0; i < chunk; ++i) {
        for (uint32_t m = 0; m < members && !rows[i]; ++m)
            rows[i] = cache.IsDirty(m, i);
    }
    const uint32_t parity = ParityOfCachedStripe();
    for (uint32_t m = 0; m < members; ++m) {
        if (m != parity && LoadMember(m, rows))
            SetStatus(PlexStatus::kDegraded);
    }
    // Two members lost: the stripe's data cannot be kept.
    if (cache.CountFailed() >= 2) {
        SetStatus(PlexStatus::kFailed);
        return Error(kTagTwoMembersFailed, Codes::kPlexFailed);
    }
    if (cache.CountFailed() == 1 && !cache.HasFailed(parity)) {
        // A data member cannot be read: its content on disk comes from the old parity, so that
        // the new parity covers it (and holds the member's new data, which it cannot take).
        const uint32_t lost = cache.FirstFailed();
        if (Error failure = LoadMember(parity, rows)) {
            SetStatus(PlexStatus::kFailed);
            return failure;
        }
        if (Error failure = RebuildFailedMember(lost, parity, rows)) {
            SetStatus(PlexStatus::kFailed);
            return failure;
        }
    }
    ComputeParity(parity, rows);
    // A member that fails to write is skipped from then on; its data live in the parity. The
    // status says whether the stripe is still whole.
    for (uint32_t m = 0; m < members; ++m)
        (void)WriteMember(m);
    if (GetStatus() == PlexStatus::kFailed)
        return Error(kTagFlushFailed, Codes::kPlexFailed);
    cache.SetPending(false);
    return Error();
}

Error RaidParityBase::LoadMember(uint32_t m, const std::vector<bool>& rows) {
    StripeCache& cache = *cache_;
    const uint64_t base = cache.GetStripe() * cache.GetChunk();
    Error result;
    ForEachRun(
        cache.GetChunk(), [&](uint32_t i) { return rows[i] && !cache.IsDirty(m, i); },
        [&](uint32_t a, uint32_t b) {
            result = Member(m).Io(kRead, base + a, cache.Slot(m, a), b - a);
            if (result)
                return false;
            cache.SetLoaded(m, a, b - a);
            return true;
        });
    if (result)
        cache.SetFailed(m);
    return result;
}

Error RaidParityBase::RebuildFailedMember(uint32_t lost, uint32_t parity,
                                          const std::vector<bool>& rows) {
    StripeCache& cache = *cache_;
    const uint32_t chunk = cache.GetChunk();
    const uint64_t base = cache.GetStripe() * chunk;
    uint8_t* scratch = Scratch();
    // The parity member's slots of the touched rows hold its content on disk. XORing in every
    // other data member's content on disk leaves the lost member's.
    for (uint32_t m = 0; m < cache.GetMembers(); ++m) {
        if (m == parity || m == lost)
            continue;
        // Slots that hold data still to be written: the member's content on disk is read anew.
        // Without it the lost member's content cannot be told, and a parity built on a guess
        // would corrupt it.
        const bool read = ForEachRun(
            chunk, [&](uint32_t i) { return rows[i] && !cache.IsLoaded(m, i); },
            [&](uint32_t a, uint32_t b) {
                return !Member(m).Io(kRead, base + a, scratch + uint64_t{a} * kSectorSize, b - a);
            });
        if (!read) {
            cache.SetFailed(m);
            return Error(kTagOldContentUnreadable, Codes::kPlexFailed);
        }
        for (uint32_t i = 0; i < chunk; ++i) {
            if (!rows[i])
                continue;
            const uint8_t* content =
                cache.IsLoaded(m, i) ? cache.Slot(m, i) : scratch + uint64_t{i} * kSectorSize;
            XorInto(cache.Slot(parity, i), content, kSectorSize);
        }
    }
    // The lost member's new data stay in its slots; its other sectors of the touched rows get
    // their content on disk, which the new parity must cover as well.
    ForEachRun(
        chunk, [&](uint32_t i) { return rows[i] && !cache.IsDirty(lost, i); },
        [&](uint32_t a, uint32_t b) {
            std::memcpy(cache.Slot(lost, a), cache.Slot(parity, a), uint64_t{b - a} * kSectorSize);
            cache.SetLoaded(lost, a, b - a);
            return true;
        });
    cache.SetLoaded(parity, 0, chunk, false);
    return Error();
}

void RaidParityBase::ComputeParity(uint32_t parity, const std::vector<bool>& rows) {
    StripeCache& cache = *cache_;
    ForEachRun(
        cache.GetChunk(), [&](uint32_t i) { return rows[i]; },
        [&](uint32_t a, uint32_t b) {
            const uint64_t bytes = uint64_t{b - a} * kSectorSize;
            // The first data chunk is copied, the others XORed into it: one pass fewer than
            // XORing every chunk into zeros.
            uint8_t* to = cache.Slot(parity, a);
            bool first = true;
            for (uint32_t m = 0; m < cache.GetMembers(); ++m) {
                if (m == parity)
                    continue;
                if (first) {
                    std::memcpy(to, cache.Slot(m, a), bytes);
                } else {
                    XorInto(to, cache.Slot(m, a), bytes);
                }
                first = false;
            }
            cache.SetDirty(parity, a, b - a);
            cache.SetLoaded(parity, a, b - a, false);
            return true;
        });
}

Error RaidParityBase::WriteMember(uint32_t m) {
    StripeCache& cache = *cache_;
    if (cache.HasFailed(m))
        return Error();
    const uint64_t base = cache.GetStripe() * cache.GetChunk();
    Error result;
    ForEachRun(
        cache.GetChunk(), [&](uint32_t i) { return cache.IsDirty(m, i); },
        [&](uint32_t a, uint32_t b) {
            result = Member(m).Io(kWrite, base + a, cache.Slot(m, a), b - a);
            if (result)
                return false;
            cache.SetLoaded(m, a, b - a);  // the member now holds what the slots hold
            return true;
        });
    if (!result)
        return Error();
    cache.SetFailed(m);
    if (cache.CountFailed() == 1) {
        SetStatus(PlexStatus::kDegraded);
        return result;
    }
    SetStatus(PlexStatus::kFailed);
    return Error(kTagSecondWriteFails, Codes::kPlexFailed);
}

Error RaidParityBase::RecalculateStripe(uint64_t sector) {
    Common::MutexLock lock(requests_);
    const Shape shape = GetShape();
    if (shape.members == 0)
        return Error(kTagRecalculateCannotMap, Codes::kPlexFailed);
    StripeCache& cache = Cache(shape);
    const ChunkResult at = Locate(shape, sector);
    try {
        if (Error failure = SelectStripe(at.stripe))
            return failure;
        // The parity follows what the data members hold on disk. Data in the cache that a
        // failed flush left behind were reported as not written and must not reach the parity.
        cache.Reset(at.stripe);
        const std::vector<bool> all(chunk_, true);
        for (uint32_t m = 0; m < shape.members; ++m) {
            if (m == at.parityIndex)
                continue;
            if (Error failure = LoadMember(m, all))
                return failure;
        }
        ComputeParity(at.parityIndex, all);
        return WriteMember(at.parityIndex);
    } catch (...) {
        cache.Reset(cache.GetStripe());
        throw;
    }
}

}  // namespace Fdisk::DM
