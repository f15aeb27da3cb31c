/*
 * Gives sector-level access to one disk and works out where its private-region metadata lies.
 * Reads and writes go to the device of the model disk, one sector per call, and exchange
 * Ldm::kSectorSize bytes with the caller. Without a model disk or device, transfers are refused,
 * the size is 0 and GetDiskId falls back to the stored id. ReadPrivHeadCopy builds on
 * PrivHeadLocation and ReadSector, so it depends on the region and location fields already set in
 * the object.
 */
#include <cstring>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_objects.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

namespace {

constexpr uint64_t kDiskTag = 0x4C444D44534B0001ull;
constexpr uint32_t kTransferBuffer = 2048;

}  // namespace

LdmDisk::LdmDisk(LdmContext& owner, Disk* modelDisk) : context(&owner), disk(modelDisk) {}

// Builds an entry for a disk known from its database record alone; the host and group fields come
// from the group, and disk stays null.
LdmDisk::LdmDisk(LdmContext& owner, LdmDiskGroup& diskGroup, const LdmRecord& diskRecord,
                 uint32_t id)
    : context(&owner),
      disk(nullptr),
      ownId(id),
      objectId(diskRecord.id),
      displayName(diskRecord.name),
      type(kLdmDiskMissing),
      diskGuid(diskRecord.disk.guidText),
      hostGuid(diskGroup.hostGuid),
      groupGuid(diskGroup.groupGuid),
      groupName(diskGroup.name) {}

uint32_t LdmDisk::GetDiskId() const {
    return disk != nullptr ? disk->GetId() : ownId;
}

uint64_t LdmDisk::SectorCount() const {
    SimpleDisk* device = disk != nullptr ? disk->GetSimpleDisk() : nullptr;
    // GetLastSector is inclusive: a last sector of 32767 means 32768 sectors.
    return device == nullptr ? 0 : device->GetLastSector() + 1;
}

Error LdmDisk::ReadSector(uint64_t sector, uint8_t* out) const {
    SimpleDisk* device = disk != nullptr ? disk->GetSimpleDisk() : nullptr;
    if (device == nullptr)
        return Error(kDiskTag + 1, Codes::kIoRefused);
    // A device sector is transferred whole, so the buffer grows to the device's sector size when
    // that exceeds 2048.
    AlignedBuffer buffer(std::max(kTransferBuffer, device->GetSectorSize()), 512);
    const Error error = device->IoOp(SimpleDisk::kRead, sector, buffer.GetData(), 1);
    if (!error.IsEmpty())
        return error;
    std::memcpy(out, buffer.GetData(), Ldm::kSectorSize);
    return Error();
}

Error LdmDisk::WriteSector(uint64_t sector, const uint8_t* in) const {
    SimpleDisk* device = disk != nullptr ? disk->GetSimpleDisk() : nullptr;
    if (device == nullptr)
        return Error(kDiskTag + 2, Codes::kIoRefused);
    AlignedBuffer buffer(std::max(kTransferBuffer, device->GetSectorSize()), 512);
    // Clears what the copy below leaves unset, so that the rest of a larger device sector is
    // written as zeros.
    std::memset(buffer.GetData(), 0, buffer.GetSize());
    std::memcpy(buffer.GetData(), in, Ldm::kSectorSize);
    return device->IoOp(SimpleDisk::kWrite, sector, buffer.GetData(), 1);
}

void LdmDisk::Lock() const {
    if (disk != nullptr)
        // The model's disks (the layer's own and a missing one) claim nothing here and always
        // answer success
        (void)disk->Lock();
}

void LdmDisk::Unlock() const {
    if (disk != nullptr)
        // The model's disks (the layer's own and a missing one) release nothing here and always
        // answer success
        (void)disk->Unlock();
}

// Returns 0 when there is no location to give, which ReadPrivHeadCopy turns into an error. On GPT
// the copies are counted back from the end of the private region: with start 34 and size 2048,
// index 1 gives sector 2081.
uint64_t LdmDisk::PrivHeadLocation(uint32_t index) const {
    if (gpt) {
        const uint64_t end = privateStart + privateSize;
        if (privateSize == 0)
            return 0;
        return index == 1
                   ? end - 1
                   : (privateSize > Ldm::kGptSecondPrivHeadBack ? end - Ldm::kGptSecondPrivHeadBack
                                                                : 0);
    }
    return index <= 1 ? privHeadLocations[index] : Ldm::kMbrPrivHeadSector;
}

Error LdmDisk::ReadPrivHeadCopy(uint32_t index, Ldm::PrivHead& out) const {
    const uint64_t location = PrivHeadLocation(index);
    if (location == 0) {
        LdmLog("ERROR RETRIVE PRIVHEAD LOCATION");
        return Error(kDiskTag + 3, Ldm::Codes::kPrivHeadIo);
    }
    // The device's own error is replaced by kPrivHeadIo. The bytes are handed on as read, with no
    // signature check here.
    if (!ReadSector(location, out.Bytes().data()).IsEmpty())
        return Error(kDiskTag + 4, Ldm::Codes::kPrivHeadIo);
    return Error();
}

std::vector<uint64_t> LdmDisk::MetadataSectors() const {
    std::vector<uint64_t> sectors;
    // On MBR disks this PRIVHEAD lies outside the private region, so the loop below would miss it.
    if (!gpt)
        sectors.push_back(Ldm::kMbrPrivHeadSector);
    for (uint64_t s = 0; s < privateSize; ++s)
        sectors.push_back(privateStart + s);
    return sectors;
}

void LdmDisk::TraceType() const {
    // Indexed by type, so the order must follow the type values, and the bound 9 below must match
    // the number of entries.
    static const char* const kNames[] = {
        "    ** Disk Type: Unknown (Undeterminated)",
        "    ** Disk Type: Not initialized (no MBR)",
        "    ** Disk Type: Basic",
        "    ** Disk Type: Dynamic",
        "    ** Disk Type: Dynamic Foreign",
        "    ** Disk Type: Dynamic Missing",
        "    ** Disk Type: Dynamic Stalled",
        "    ** Disk Type: Dynamic VERITAS VxVM (Incompatible)",
        "    ** Disk Type: Dynamic Database corrupted",
    };
    LdmLog("%s", type < 9 ? kNames[type] : "    ** Disk Type: !!INVALID!! Internal Error");
}

void LdmDisk::TraceRegions(const LdmRegionList& regions, bool partitionalArea) {
    LdmLog("%s", partitionalArea ? "        - - - - Partitional Area"
                                 : "        - - - - Free Spaces Area");
    for (const LdmRegion& r : regions)
        LdmLog("        start=%08llx, size=%08llx", (unsigned long long)r.start,
               (unsigned long long)r.length);
}

}  // namespace Fdisk
