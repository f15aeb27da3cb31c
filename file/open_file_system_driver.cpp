#include "file/open_file_system_driver.h"

#include <cstdlib>
#include <memory>

#include "file/device_transfer.h"

namespace {

Platform::HookSlot<RecognizeVolume> gEntries[kRecognitionSlots] = {
    Platform::HookSlot<RecognizeVolume>(&RecognizeFatVolume),
    Platform::HookSlot<RecognizeVolume>(&RecognizeNtfsVolume),
    Platform::HookSlot<RecognizeVolume>(&RecognizeExt2Volume),
};

struct FreeMemory {
    void operator()(void* memory) const noexcept { std::free(memory); }
};

}  // namespace

Platform::HookSlot<RecognizeVolume>& RecognitionEntrySlot(RecognitionSlot slot) noexcept {
    return gEntries[static_cast<uint32_t>(slot)];
}

RecognizeVolume SetRecognitionEntry(RecognitionSlot slot, RecognizeVolume entry) noexcept {
    return RecognitionEntrySlot(slot).Set(entry);
}

Common::Error MarkRefusal(const Common::Error& error, RefusalKind kind) noexcept {
    return error.WithNumberField(kRefusalField, static_cast<uint64_t>(kind));
}

RefusalKind RefusalKindOf(const Common::Error& error) noexcept {
    return static_cast<RefusalKind>(error.GetNumberField(kRefusalField));
}

Common::Error VolumeRefusals::Reason() const noexcept {
    for (const Common::Error& refusal : bySlot) {
        if (refusal && RefusalKindOf(refusal) != RefusalKind::kNotThisFileSystem) {
            return refusal;
        }
    }
    if (firstSector) {
        return MarkRefusal(firstSector, RefusalKind::kUnreadable);
    }
    return Common::Error();
}

FileSystemDriver* OpenFileSystemDriver(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                       uint64_t sectorCount, const void* bootSector,
                                       VolumeRefusals* refusals) {
    VolumeRefusals ignored;
    VolumeRefusals& reasons = refusals != nullptr ? *refusals : ignored;
    reasons = VolumeRefusals();
    if (device == nullptr || !IsUsableSectorSize(device->GetSectorSize())) {
        return nullptr;
    }
    std::unique_ptr<void, FreeMemory> sector;
    if (bootSector == nullptr) {
        const uint32_t size = device->GetSectorSize();
        sector.reset(std::aligned_alloc(size, size));
        if (sector == nullptr) {
            return nullptr;
        }
        reasons.firstSector =
            DeviceTransfer(device, Fdisk::SimpleDisk::kRead, firstSector, sector.get(), 1);
        if (reasons.firstSector) {
            return nullptr;
        }
        bootSector = sector.get();
    }
    for (uint32_t slot = 0; slot < kRecognitionSlots; ++slot) {
        const RecognizeVolume entry = gEntries[slot].Get();
        if (entry == nullptr) {
            continue;
        }
        try {
            if (FileSystemDriver* driver =
                    entry(device, firstSector, sectorCount, bootSector, &reasons.bySlot[slot])) {
                return driver;
            }
        } catch (const Common::Error& failure) {
            // Not this driver's volume.
            reasons.bySlot[slot] = failure;
        }
    }
    return nullptr;
}
