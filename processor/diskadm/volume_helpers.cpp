/*
 * Turns file-system codes and partition-type bytes into display text, and opens the root directory
 * of a partition for the layer. The texts build on one another: the combined text takes the code's
 * name and adds the type's text when the two disagree. An opening tries the mounted volume's
 * handler first, unless the flags forbid it, then a driver shared through VolumeDriverCache by
 * partition id, and only then makes a new driver and caches it. Static initialisation installs the
 * opener.
 */
#include "processor/diskadm/volume_helpers.h"

#include <unicode/unistr.h>

#include <cstring>
#include <memory>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/volume_root.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/types/partition_types.h"
#include "file/file_system_driver.h"
#include "file/mount/volume_mount_manager.h"
#include "file/open_file_system_driver.h"
#include "file/volume_driver_cache.h"
#include "processor/nls/catalog_text.h"
#include "processor/nls/converter.h"
#include "processor/nls/number_format.h"
#include "processor/variant/variant.h"

namespace DaProcessor {

namespace {

constexpr uint32_t kFat16Code = 9;
constexpr uint32_t kMsgUnknown = 2281;
constexpr uint32_t kMsgFsAndPartition = 823;
// The names' messages by file-system code 0 to 11 (code 9 is FAT16 here).
constexpr uint32_t kFsMessages[] = {909, 911, 912, 907, 902, 901, 913, 910, 906, 904, 905, 908};
constexpr uint32_t kMsgFat12 = 903;

bool IsLbaType(uint32_t type) {
    return type == 0x0C || type == 0x0E || type == 0x0F;
}

Processor::String Message(uint32_t number) {
    return Processor::String(Processor::CatalogText(number));
}

}  // namespace

Processor::String FileSystemName(uint32_t code, uint32_t selector) {
    // Code 9 stands for both FAT16 and FAT12, and only the selector tells them apart: 12 gives
    // FAT12, while 16 or 0 falls through to the table's FAT16.
    if (code == kFat16Code && selector == 12)
        return Message(kMsgFat12);
    if (code < std::size(kFsMessages))
        return Message(kFsMessages[code]);
    return Message(kMsgUnknown);
}

void PartitionTypeText(Processor::String& out, uint32_t type) {
    const std::unique_ptr<Processor::NumberFormat> hex(
        Processor::NumberFormat::Create(Processor::kFormatHex));
    icu::UnicodeString digits;
    (void)hex->Format(digits, Processor::Variant(type), 0);
    Processor::String text(u"0x");
    text.append(digits);
    Processor::String name;
    if (const char* listed = partition_type_name(type); listed != nullptr) {
        // The table's names are 8-bit text; at most 1024 characters of one are shown.
        char16_t buffer[1024];
        Processor::ConverterFast converter;
        const auto length = static_cast<int32_t>(std::strlen(listed));
        // The string below is built from the returned unit count, so the buffer needs no
        // terminator.
        const int32_t units =
            converter.ToUnicode(buffer, 1024, listed, length < 1024 ? length : 1024);
        name = Processor::String(buffer, units);
    } else {
        name = Message(kMsgUnknown);
    }
    if (!name.isEmpty())
        text.append(u" (").append(name).append(u')');
    out = text;
}

int32_t PartitionTypeFsText(Processor::String& out, uint32_t type, uint32_t fsCode,
                            const Processor::String* given) {
    // The name is copied before out is written, so given may point to out itself.
    const Processor::String name =
        given != nullptr && !given->isEmpty() ? *given : FileSystemName(fsCode, 16);
    // Type 0x0E with code 9 gives "FAT16 (LBA)"; 0x0C with code 0 fails here, but its type implies
    // a file system, so the next branch reports the disagreement.
    if (da_fs_matches_partition_type(fsCode, type) || type == 0xBC) {
        Processor::String text(name);
        if (IsLbaType(type))
            text.append(u" (LBA)");
        out = text;
    } else if (fsCode != 0 || da_fs_from_partition_type(type) != 0) {
        Processor::String typeText;
        PartitionTypeText(typeText, type);
        const Processor::Variant arguments[] = {Processor::Variant(name),
                                                Processor::Variant(typeText)};
        out = Processor::CatalogMessage(kMsgFsAndPartition, arguments, 2);
    } else {
        PartitionTypeText(out, type);
    }
    return out.length();
}

rio_dir* OpenPartitionRoot(uint32_t partitionId, uint32_t flags, Common::Error* reason) {
    Common::Error ignored;
    Common::Error& why = reason != nullptr ? *reason : ignored;
    why = Common::Error();
    holder* h = da_find_holder(partitionId);
    if (h == nullptr)
        return nullptr;
    if ((flags & kVolumeRootOwnDriver) == 0) {
        if (auto* mounted = dynamic_cast<VolumeMountManager::VolHandler*>(h->volume())) {
            rio_dir* root = mounted->open_directory(u"/");
            if (root == nullptr)
                why = mounted->last_refusal();
            return root;
        }
    }
    // A pass normally ends in a return; only a lost race to cache the driver repeats it, and Find
    // can then pick up the winner's.
    for (;;) {
        if (FileSystemDriver* cached = VolumeDriverCache::Find(partitionId)) {
            // An unusable driver stays cached and gives null with an empty reason, instead of a
            // second driver being opened beside it. Find's reference must be released on both
            // paths; a root handed out keeps the driver alive by itself.
            rio_dir* root = cached->unusable ? nullptr : cached->OpenRoot();
            cached->Release();
            return root;
        }
        FileSystemDriver* driver = nullptr;
        VolumeRefusals refusals;
        if (std::unique_ptr<Fdisk::SimpleDisk> own = h->open_own_device()) {
            // A partition image: the whole device is the volume, and the driver deletes it.
            driver =
                OpenFileSystemDriver(own.get(), 0, own->GetLastSector() + 1, nullptr, &refusals);
            // Until a driver exists own holds the device, so a refusal frees it on return. After
            // that the flag hands it to the driver, and this must come before Insert: deleting the
            // driver after a lost race has to take the device too.
            if (driver == nullptr) {
                why = refusals.Reason();
                return nullptr;
            }
            (void)own.release();
            driver->device_flags |= FileSystemDriver::kOwnsDevice;
        } else {
            stddisk* disk = h->disk();
            if (disk == nullptr)
                return nullptr;
            driver = OpenFileSystemDriver(disk, h->start(), h->size(), nullptr, &refusals);
            if (driver == nullptr) {
                why = refusals.Reason();
                return nullptr;
            }
            driver->device_flags |= FileSystemDriver::kReportChange;
        }
        if (VolumeDriverCache::Insert(partitionId, *driver))
            return driver->OpenRoot();
        // Another thread cached a driver for the partition meanwhile: use that one.
        delete driver;
    }
}

namespace {

// The layer opens partitions' roots through this opener from start on.
struct InstallOpener {
    InstallOpener() { (void)da_set_volume_root_opener(&OpenPartitionRoot); }
};
const InstallOpener gInstallOpener;

}  // namespace

}  // namespace DaProcessor
