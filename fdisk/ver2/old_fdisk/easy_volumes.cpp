/*
 * Turns the location of a model volume into pieces and hands them, with a freshly bound handler,
 * to the older layer. FillVolumeGuid finds the portion and sends the visitor to its location; the
 * visitor gathers pieces and, for several, a composite table; AttachEasyVolume checks, binds and
 * files them. The handler's reference travels from new_vol_handler through a guard to the holder,
 * so an early return or an exception on the way gives it back.
 */
#include "fdisk/ver2/old_fdisk/easy_volumes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/old_fdisk/composite_volumes.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/old_fdisk/old_log.h"
#include "fdisk/ver2/old_fdisk/older_disk.h"
#include "fdisk/ver2/portion.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/volume.h"

namespace Fdisk::Old {

namespace {

constexpr uint64_t kTagUnknownPieceDisk = 0x4541535956500001ull;
constexpr uint64_t kTagPieceOutsideDisk = 0x4541535956500002ull;
// The flag bit that a handler's construction sets and the step clears.
constexpr uint32_t kKeptTakenFlag = 2;
constexpr uint32_t kHealthy = 1;
constexpr uint32_t kFailedRedundancy = 2;

// Drops the handler's reference unless a holder took it over.
struct HandlerGuard {
    OlderVolHandler* handler;
    ~HandlerGuard() {
        if (handler != nullptr)
            handler->release_reference();
    }
};

long long AsLog(uint64_t value) {
    return static_cast<long long>(value);
}

}  // namespace

void PortionFillGuid::Visit(GptLocation& location) {
    if (location.GetTypeGuid() == Gpt::kMicrosoftReservedType)
        return;
    Disk& disk = GetDisk(stageId_, computerId_, location.GetDiskId());
    EasyVolumePiece piece;
    piece.diskId = location.GetDiskId();
    // Not caught here, unlike in the visit of a dynamic volume: a failed read of the number ends
    // the step for this partition.
    piece.diskNumber = disk.GetVars().Get(Keys::DiskNumber);
    piece.first = location.GetStart();
    piece.length = location.GetSize();
    // A GPT partition is one contiguous run, so there is one piece and no table.
    AttachEasyVolume(*disk_, location.GetPartitionGuid(), 1, &piece, nullptr);
}

void PortionFillGuid::Visit(LdmLocation& location) {
    if (location.GetState() != kHealthy && location.GetState() != kFailedRedundancy)
        return;
    std::vector<EasyVolumePiece> pieces;
    for (const auto& [index, extent] : location.GetExtents()) {
        // An unknown disk id throws; an extent whose disk has no number (the placeholder of a
        // missing member) drops out.
        Disk& disk = GetDisk(stageId_, computerId_, extent.GetDiskId());
        // The piece is added last, so a failed read of the number leaves no half-filled entry
        // behind.
        try {
            EasyVolumePiece piece;
            piece.diskId = extent.GetDiskId();
            piece.diskNumber = disk.GetVars().Get(Keys::DiskNumber);
            piece.first = extent.GetStart();
            piece.length = extent.GetLength();
            pieces.push_back(piece);
        } catch (const Common::Error&) {
        }
    }
    if (pieces.empty())
        return;
    std::optional<CompositeVolumeTable> table;
    // The pieces that survived decide this, but the table is built from the whole location. A
    // two-way mirror with one member missing has one piece left and binds directly; a three-way
    // one has two pieces and a table of three members.
    if (pieces.size() > 1)
        table.emplace(BuildCompositeTable(location, *disk_));
    AttachEasyVolume(*disk_, location.GetVolumeGuid(), static_cast<uint32_t>(pieces.size()),
                     pieces.data(), table ? &*table : nullptr);
}

void FillVolumeGuid(Volume& volume, EasyVolumeDisk& disk) {
    const NamedVars::VarContainer& vars = volume.GetVars();
    const auto stageId = static_cast<uint32_t>(vars.GetRequired(Keys::StageID));
    const auto computerId = static_cast<uint32_t>(vars.GetRequired(Keys::ComputerID));
    const auto portionId = static_cast<uint32_t>(vars.GetRequired(Keys::PortionID));
    PSPortion& portion = GetPortion(stageId, computerId, portionId);
    PortionFillGuid visitor(&disk, stageId, computerId);
    portion.GetLocation().Accept(visitor);
}

// With more than one piece the table must not be null, since it is dereferenced. Pieces and table
// are borrowed for the call.
void AttachEasyVolume(EasyVolumeDisk& disk, const Common::Guid& guid, uint32_t count,
                      const EasyVolumePiece* pieces, const CompositeVolumeTable* table) {
    if (count == 0)
        return;
    OlderDisk* single = nullptr;
    if (count == 1) {
        const EasyVolumePiece& piece = pieces[0];
        single = disk.find_disk(piece.diskId);
        if (single == nullptr) {
            Log("Easy volume piece on unknown disk %d", static_cast<int>(piece.diskId));
            throw Error(kTagUnknownPieceDisk, Codes::kNoDisk);
        }
        const uint64_t sectors = single->GetLastSector() + 1;
        // The start is tested before the subtraction so that it cannot wrap, and no sum is formed
        // that could overflow. On a disk of 1000 sectors, start 990 with length 20 fails because
        // 10 < 20; start 999 with length 1 passes.
        if (piece.length == 0 || piece.first >= sectors || sectors - piece.first < piece.length) {
            Log("Easy volume piece [%d, %lli, %lli] outside its disk",
                static_cast<int>(piece.diskId), AsLog(piece.first), AsLog(piece.length));
            throw Error(kTagPieceOutsideDisk, Codes::kBeyondWindow);
        }
    }
    // From here on, leaving the function releases the handler unless the guard has been emptied.
    HandlerGuard guard{disk.new_vol_handler()};
    if (guard.handler == nullptr) {
        Log("No volume handler for easy volume");
        return;
    }
    const Common::Guid id = GuidToBigEndian(guid);
    if (count == 1) {
        // The outcome of the attach does not change what follows: the holder stands for the
        // volume either way.
        (void)guard.handler->attach_range(*single, pieces[0].first, pieces[0].length);
        guard.handler->set_volume_id(id.bytes);
    } else {
        disk.bind_composite_volume(*guard.handler, id.bytes, *table);
    }
    guard.handler->clear_flags(kKeptTakenFlag);

    // The handler is fully bound before the lookup, so a holder receives it ready for use. A
    // result of 0 means that no holder matches.
    const uint32_t found = disk.find_easy_volume(id.bytes, count, pieces);
    if (found != 0) {
        // Emptying the guard passes the reference to the holder; otherwise the destructor would
        // release a handler that is in use.
        disk.set_vol_handler(found, std::exchange(guard.handler, nullptr));
        Log("Reassign VolHandler for easy_volume %d", static_cast<int>(found));
        return;
    }
    // The caller's pieces end with its scope, so a new holder gets its own array.
    auto copy = std::make_unique<EasyVolumePiece[]>(count);
    std::copy(pieces, pieces + count, copy.get());
    const uint32_t number =
        disk.add_easy_volume(count, std::move(copy), std::exchange(guard.handler, nullptr));
    Log("Add easy_volume %d", static_cast<int>(number));
}

}  // namespace Fdisk::Old
