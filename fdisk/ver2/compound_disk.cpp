/*
 * Forwards sector requests on a multi-disk volume to its mapper. The constructor turns the unique
 * mapper pointer into a shared handle and records size and geometry; IoOp checks the handle and
 * the sector size before it calls the mapper, and turns a thrown refusal into a returned Error.
 */
#include "fdisk/ver2/compound_disk.h"

#include <new>

#include "fdisk/ver2/dm/types.h"
#include "fdisk/ver2/profile.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagNoHandle = 0x64A2D7F03B1C0001ull;
constexpr uint64_t kTagOtherSectorSize = 0x64A2D7F03B1C0002ull;
constexpr uint64_t kTagNoMapper = 0x64A2D7F03B1C0003ull;

std::shared_ptr<DM::DeviceMapper> Share(DM::DeviceMapperPtr& mapper) {
    try {
        // Takes the mapper only once the handle exists; on failure it stays with the caller.
        return std::shared_ptr<DM::DeviceMapper>(std::move(mapper));
    } catch (const std::bad_alloc&) {
        throw Error(kTagNoHandle, Codes::kOutOfMemory);
    }
}
}  // namespace

CompoundDisk::CompoundDisk(DM::DeviceMapperPtr&& mapper, uint64_t lastSector, uint32_t sectorSize,
                           const Geometry& geometry)
    : mapper_(Share(mapper)) {
    SetLastSector(lastSector);
    SetSectorSize(sectorSize);
    SetGeometry(geometry);
}

Error CompoundDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    const Profile::CheckPoint checkPoint(__FILE__, __LINE__, "IoOp");
    if (mapper_ == nullptr)  // built from an empty pointer
        return Error(kTagNoMapper, Codes::kIoRefused);
    // The numbers are handed on without conversion, so with 4096-byte sectors a request for sector
    // 1 would reach byte 512 instead of byte 4096.
    if (GetSectorSize() != DM::kSectorSize)
        return Error(kTagOtherSectorSize, Codes::kNotImplemented);
    try {
        return mapper_->GetPlextor().GetIO().Io(operation, first, buffer, count);
    } catch (const Common::Error& refused) {
        return Error(refused);
    }
}

}  // namespace Fdisk
