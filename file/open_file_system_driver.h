// Recognising the file system on a volume: OpenFileSystemDriver offers the volume to the
// recognition entries of the FAT, NTFS and ext2 drivers, in that order, and answers the first
// driver made. Each entry constructs its driver on (device, first sector, sector count, the
// volume's first sector or null, when the entry reads it itself) and answers null when the
// volume holds no such file system; a driver made has a count of 0.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "fdisk/ver2/simple_disk.h"
#include "file/file_system_driver.h"
#include "platform/hook_slot.h"

// What a driver that refuses a volume says of it, in the number field kRefusalField of the first
// record of its error: 0 (no field) when the volume is not its file system at all, another kind
// when it is and the driver will not take it.
enum class RefusalKind : uint64_t {
    kNotThisFileSystem = 0,
    kNeedsRecovery = 1,  // a journal holds transactions not yet replayed
    kUnsupported = 2,    // a version, feature or layout the driver does not handle
    kDamaged = 3,        // its boot sector or superblock fails a check
    kUnreadable = 4,     // the device failed to read it
};
inline constexpr char kRefusalField[] = "refusal";

// The error with its refusal kind set; the kind an error carries.
[[nodiscard]] Common::Error MarkRefusal(const Common::Error& error, RefusalKind kind) noexcept;
[[nodiscard]] RefusalKind RefusalKindOf(const Common::Error& error) noexcept;

// An entry answers null when the volume is not its file system or its driver refuses it; the
// driver's reason (the Common::Error its mount raised) goes to *refusal when refusal is not null.
using RecognizeVolume = FileSystemDriver* (*)(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                              uint64_t sectorCount, const void* bootSector,
                                              Common::Error* refusal);

// The entries of the three drivers, each defined in its driver's folder (file/filesys/fat,
// file/filesys/ntfs, file/filesys/ext2).
[[nodiscard]] FileSystemDriver* RecognizeFatVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                                   uint64_t sectorCount, const void* bootSector,
                                                   Common::Error* refusal = nullptr);
[[nodiscard]] FileSystemDriver* RecognizeNtfsVolume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                                    uint64_t sectorCount, const void* bootSector,
                                                    Common::Error* refusal = nullptr);
[[nodiscard]] FileSystemDriver* RecognizeExt2Volume(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                                    uint64_t sectorCount, const void* bootSector,
                                                    Common::Error* refusal = nullptr);

// The places of the entries, in the order they are tried.
enum class RecognitionSlot : uint32_t { kFat = 0, kNtfs = 1, kExt2 = 2 };
inline constexpr uint32_t kRecognitionSlots = 3;

// The slot of the entry tried in a place (at start the driver's own). A null entry is skipped.
// Tests put drivers of their own in a place this way.
[[nodiscard]] Platform::HookSlot<RecognizeVolume>& RecognitionEntrySlot(
    RecognitionSlot slot) noexcept;
// Installs the entry tried in a place; answers the one it replaces.
RecognizeVolume SetRecognitionEntry(RecognitionSlot slot, RecognizeVolume entry) noexcept;

// Installs the entry of a place for the length of a scope.
class ScopedRecognitionEntry : public Platform::ScopedHook<RecognizeVolume> {
public:
    ScopedRecognitionEntry(RecognitionSlot slot, RecognizeVolume entry) noexcept
        : ScopedHook(RecognitionEntrySlot(slot), entry) {}
};

// Why OpenFileSystemDriver answered null: the error of the first sector's read, and by slot the
// refusal of each entry asked (the error it raised, or the one it recorded with its null). An
// entry that declined without a reason, or was not asked, leaves its slot empty.
struct VolumeRefusals {
    Common::Error firstSector;
    Common::Error bySlot[kRecognitionSlots];

    [[nodiscard]] const Common::Error& of(RecognitionSlot slot) const noexcept {
        return bySlot[static_cast<uint32_t>(slot)];
    }
    // The reason to tell the user: the first refusal of a driver that knew the volume for its
    // own (one with a refusal kind), else the first sector's read error (kind kUnreadable),
    // else empty: no driver knows the volume's file system.
    [[nodiscard]] Common::Error Reason() const noexcept;
};

// A new driver for the volume, or null: when the device's sector size is 0 or no power of two,
// when the volume's first sector cannot be read (it is read unless bootSector is given), or when
// no entry recognises the volume. An entry that raises Common::Error counts as not recognising
// it; other exceptions pass through. When refusals is given, it is emptied and then receives the
// reasons above.
[[nodiscard]] FileSystemDriver* OpenFileSystemDriver(Fdisk::SimpleDisk* device,
                                                     uint64_t firstSector, uint64_t sectorCount,
                                                     const void* bootSector = nullptr,
                                                     VolumeRefusals* refusals = nullptr);
