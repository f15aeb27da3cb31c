/*
 * Turns a request on one sub-disk into requests on member disks. Io wraps its buffer as a single
 * piece and hands it to IoVector, which locates the first and last sector and then walks the
 * extents between them. Extents whose member sectors are as large as volume sectors get one
 * vectored request; for larger ones Transfer splits each piece and sends partial member sectors
 * through TransferPartial. The first failure ends the walk. The extent vector is the plex's own,
 * so the positions count the extents of its other sub-disks too, and a failure flag set here stays
 * there for later requests.
 */
#include "fdisk/ver2/dm/sub_disk_union.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/dm/message.h"
#include "fdisk/ver2/dm/types.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM {

namespace {
constexpr uint64_t kTagBeyondEnd = 0x6B0E52A7D3190001ull;
constexpr uint64_t kTagRangeOverflows = 0x6B0E52A7D3190002ull;
constexpr uint64_t kTagExtentFailed = 0x6B0E52A7D3190003ull;
constexpr uint64_t kTagNoDisk = 0x6B0E52A7D3190004ull;
constexpr uint64_t kTagExtentFailsNow = 0x6B0E52A7D3190005ull;

// equal_range compares an extent with a sub-disk number in both orders, hence the two overloads.
// The search needs the vector sorted by sub-disk.
struct BySubDisk {
    bool operator()(const Extent& extent, uint32_t subDisk) const {
        return extent.subDisk < subDisk;
    }
    bool operator()(uint32_t subDisk, const Extent& extent) const {
        return subDisk < extent.subDisk;
    }
};
}  // namespace

SubDiskUnion::SubDiskUnion(ExtentVector* extents, const DiskMap* disks, uint32_t subDisk,
                           MessageSubject* receiver)
    : SubIO(receiver), extents_(extents), disks_(disks), subDisk_(subDisk) {}

// With extents of 100 and 50 sectors, sector 120 passes the first, becomes 20 and gives offset 20
// in the second. An empty extent is never the answer, since no sector is below length 0.
SubDiskUnion::Position SubDiskUnion::Locate(uint64_t sector) const {
    const auto [begin, end] =
        std::equal_range(extents_->begin(), extents_->end(), subDisk_, BySubDisk());
    for (auto it = begin; it != end; ++it) {
        const uint64_t length = it->VolumeLength();
        if (sector < length)
            return {sector, static_cast<uint32_t>(it - extents_->begin())};
        sector -= length;
    }
    throw Error(kTagBeyondEnd, Codes::kBeyondSubDisk);
}

Error SubDiskUnion::Io(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    const IoPiece whole{buffer, count};
    return IoVector(operation, first, &whole, 1);
}

Error SubDiskUnion::IoVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                             size_t count) {
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        // Tested before adding, so the sum cannot wrap.
        if (pieces[i].count > UINT64_MAX - total)
            throw Error(kTagRangeOverflows, Codes::kBeyondSubDisk);
        total += pieces[i].count;
    }
    if (total == 0)
        return Error();
    // Compares the last sector, not the end behind it. The subtraction needs the return above for
    // a total of 0.
    if (total - 1 > UINT64_MAX - first)
        throw Error(kTagRangeOverflows, Codes::kBeyondSubDisk);
    const Position from = Locate(first);
    // Locating the last sector now makes a request that runs past the end throw before any disk is
    // asked.
    const Position to = Locate(first + total - 1);
    // The place reached in the pieces: the piece, and its sectors already moved.
    size_t piece = 0;
    uint64_t within = 0;
    std::vector<IoPiece> share;
    uint64_t offset = from.offset;
    for (uint32_t index = from.index; index <= to.index && total != 0; ++index) {
        Extent& extent = (*extents_)[index];
        if (extent.length == 0)  // holds no sector of the request
            continue;
        // An extent that had failed earlier is refused without a message; only a fresh failure
        // goes through MarkFailed.
        if (extent.IsFailed())
            return Error(kTagExtentFailed, Codes::kExtentFailed);
        const auto disk = disks_->find(extent.diskId);
        if (disk == disks_->end() || disk->second == nullptr)
            return Error(kTagNoDisk, Codes::kNoDisk);
        // A request for 30 sectors from 90 on extents of 100 and 50 takes min(30, 10) = 10 here,
        // then 20 from the second extent.
        const uint64_t n = std::min(total, extent.VolumeLength() - offset);
        // The pieces' share of this extent, cut where the extent ends.
        share.clear();
        for (uint64_t left = n; left != 0;) {
            // This is 0 for a piece without sectors; the step at the loop's end then moves on to
            // the next piece.
            const uint64_t take = std::min(left, pieces[piece].count - within);
            if (take != 0)
                share.push_back(
                    {static_cast<uint8_t*>(pieces[piece].buffer) + within * kSectorSize, take});
            left -= take;
            within += take;
            if (within == pieces[piece].count)
                ++piece, within = 0;
        }
        Error failure;
        if (extent.scale == 1) {
            failure = disk->second->IoOpVector(operation, extent.start + offset, share.data(),
                                               share.size());
        } else {  // member sectors larger than volume sectors: piece by piece
            uint64_t at = offset;
            for (const IoPiece& part : share) {
                failure = Transfer(extent, *disk->second, operation, at,
                                   static_cast<uint8_t*>(part.buffer), part.count);
                if (failure)
                    break;
                at += part.count;
            }
        }
        if (failure) {
            MarkFailed(extent, failure);
            return Error(kTagExtentFailsNow, Codes::kExtentFailed);
        }
        // Only the first extent can be entered in its middle.
        offset = 0;
        total -= n;
    }
    return Error();
}

// With scale 8 and extent start 2, 15 sectors from offset 3 become a head of 5 in member sector 2,
// one whole member sector 3, and a tail of 2 in member sector 4.
Error SubDiskUnion::Transfer(const Extent& extent, SimpleDisk& disk, int32_t operation,
                             uint64_t offset, uint8_t* buffer, uint64_t count) {
    const uint64_t scale = extent.scale;
    uint64_t memberSector = extent.start + offset / scale;
    if (scale == 1)
        return disk.IoOp(operation, memberSector, buffer, count);
    const uint64_t within = offset % scale;
    const bool transfers = operation == SimpleDisk::kRead || operation == SimpleDisk::kWrite;
    if (!transfers)  // other operations move no data: whole member sectors suffice
        return disk.IoOp(operation, memberSector, buffer, count / scale);
    // A member sector holds several volume sectors: whole member sectors go straight to the
    // disk, a head or tail that covers only part of one goes through a bounce buffer.
    if (within != 0) {
        // The minimum covers a request that ends in the same member sector: 2 sectors from 5 give
        // n = 2, and nothing is left for the steps below.
        const uint64_t n = std::min(count, scale - within);
        const Error failure =
            TransferPartial(extent, disk, operation, memberSector, within, buffer, n);
        if (failure)
            return failure;
        buffer += n * kSectorSize;
        count -= n;
        ++memberSector;
    }
    const uint64_t whole = count / scale;
    if (whole != 0) {
        const Error failure = disk.IoOp(operation, memberSector, buffer, whole);
        if (failure)
            return failure;
        buffer += whole * scale * kSectorSize;
        count -= whole * scale;
        memberSector += whole;
    }
    if (count != 0)
        return TransferPartial(extent, disk, operation, memberSector, 0, buffer, count);
    return Error();
}

Error SubDiskUnion::TransferPartial(const Extent& extent, SimpleDisk& disk, int32_t operation,
                                    uint64_t memberSector, uint64_t within, uint8_t* buffer,
                                    uint64_t count) {
    const uint32_t memberBytes = extent.scale * kSectorSize;
    AlignedBuffer bounce(memberBytes, kSectorSize);
    uint8_t* part = bounce.GetData() + within * kSectorSize;
    const size_t bytes = count * kSectorSize;
    if (operation == SimpleDisk::kRead) {
        const Error failure = disk.IoOp(SimpleDisk::kRead, memberSector, bounce.GetData(), 1);
        if (!failure)
            std::memcpy(buffer, part, bytes);
        return failure;
    }
    // Held from the read to the write. Otherwise another partial write to the same member sector
    // could land in between and be overwritten with the old content read here.
    Common::MutexLock lock(partialWrites_);
    const Error failure = disk.IoOp(SimpleDisk::kRead, memberSector, bounce.GetData(), 1);
    if (failure)
        return failure;
    // Replaces only the request's sectors; the others go back as they were read.
    std::memcpy(part, buffer, bytes);
    return disk.IoOp(SimpleDisk::kWrite, memberSector, bounce.GetData(), 1);
}

// The flag is set first, so the message built from the extent already shows it as failed.
void SubDiskUnion::MarkFailed(Extent& extent, const Error& error) {
    extent.SetFailed();
    if (GetReceiver() != nullptr)
        GetReceiver()->Notify(std::make_unique<SubDiskErrorMessage>(extent, error));
}

}  // namespace Fdisk::DM
