#include "file/mount/linux_mixed_vol_handler.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/text/utf.h"
#include "fdisk/ver2/content_service.h"
#include "file/mount/mount_points.h"
#include "file/mount/temporary_devices.h"
#include "platform/devices.h"
#include "platform/mounts.h"
#include "platform/path_root.h"

namespace {

// The detection answers this while the content layer has no detection of its own.
constexpr uint32_t kNotSupported = 0x1003E9;
constexpr const char* kMountTemplate = "/mnt/volume_XXXXXX";
// Volumes of foreign systems never get set-uid programs or device nodes of their own.
constexpr unsigned long kForeignFlags = MS_NOSUID | MS_NODEV;

bool not_mounted(int error) {
    return error == ENOENT || error == EINVAL;
}

}  // namespace

LinuxMixedVolHandler::~LinuxMixedVolHandler() {
    Common::MutexLock lock(&handler_mutex());
    // Nobody is left to tell of a failed unmount.
    (void)unmount_locked();
}

const char* LinuxMixedVolHandler::kernel_name(int32_t code) noexcept {
    switch (code) {
        case kReiserFs:
            return "reiserfs";
        case kJfs:
            return "jfs";
        case kExt3:
            return "ext3";
        case kExt2:
            return "ext2";
        case kXfs:
            return "xfs";
        default:
            return nullptr;
    }
}

bool LinuxMixedVolHandler::lock_volume() {
    Common::MutexLock lock(&handler_mutex());
    if (!unmount_locked())
        return false;
    return VolHandler::lock_volume();
}

bool LinuxMixedVolHandler::close_file_system() {
    Common::MutexLock lock(&handler_mutex());
    if (!unmount_locked() || !VolHandler::close_file_system())
        return false;
    opened_ = false;
    return true;
}

uint32_t LinuxMixedVolHandler::detach() {
    {
        Common::MutexLock lock(&handler_mutex());
        // The handler lets go of the volume either way; one the kernel keeps stays mounted.
        (void)unmount_locked();
        opened_ = false;
        detected_ = false;
        factory_ = false;
        code_ = kNone;
    }
    return VolHandler::detach();
}

Common::Error LinuxMixedVolHandler::dismount() {
    {
        Common::MutexLock lock(&handler_mutex());
        // The kernel keeps its own cache of a mounted volume.
        if (kernel_mounted_)
            return {};
    }
    return VolHandler::dismount();
}

rio_dir* LinuxMixedVolHandler::open_directory(const UString& path) {
    Common::MutexLock lock(&handler_mutex());
    if (taken_locked() || bound_disk_locked() == nullptr)
        return nullptr;
    detect_locked();
    if (!driver_held_locked() && !opened_) {
        switch (code_) {
            case kExt3:
            case kExt2:
                if (!kernel_mount_locked(kernel_name(code_)) && driver_locked() != nullptr)
                    opened_ = true;
                break;
            case kNtfs:
            case kFat16:
            case kFat32:
                // Served by the program's drivers; the kernel never mounts them.
                if (driver_locked() != nullptr)
                    opened_ = true;
                break;
            default:
                if (factory_) {
                    if (driver_locked() != nullptr)
                        opened_ = true;
                } else if (kernel_name(code_) != nullptr)
                    // The outcome is kept in opened_, tested next.
                    (void)kernel_mount_locked(kernel_name(code_));
                break;
        }
    }
    if (!opened_ && !driver_held_locked())
        return nullptr;
    if (kernel_mounted_)
        return MountPoints::DirectoryBelow(mount_point_, path);
    return VolHandler::open_directory(path);
}

void LinuxMixedVolHandler::detect_locked() {
    if (detected_)
        return;
    detected_ = true;
    smart_op_disk* disk = bound_disk_locked();
    PartitionParameters record;
    record.disk = disk;
    record.sectorSize = disk->GetSectorSize();
    record.start = sector_offset();
    record.sectorCount = GetLastSector() + 1;
    // The detection's candidate set: which codes the caller serves.
    record.candidateTypes = kCandidateTypes;
    const Common::Error error = Fdisk::RunDetectEntry(record);
    if (error.GetCode() == kNotSupported) {
        // No detection in the content layer yet: the driver factory decides (FAT, NTFS,
        // ext2/ext3 through the program's drivers).
        code_ = kNone;
        factory_ = true;
        return;
    }
    code_ = error.IsEmpty() ? record.fsType : kNone;
}

bool LinuxMixedVolHandler::kernel_mount_locked(const char* type) {
    disk_device_ = disk_path_locked();
    if (disk_device_.empty() || type == nullptr)
        return false;
    mount_point_ = MountPoints::Make(kMountTemplate);
    if (mount_point_.empty())
        return false;
    // The block layer counts partitions in bytes; the volume's sectors are its disk's.
    const uint64_t sectorBytes = bound_disk_locked()->GetSectorSize();
    const TemporaryDevices::Device device = TemporaryDevices::Create(
        disk_device_, sector_offset() * sectorBytes, (GetLastSector() + 1) * sectorBytes);
    partition_device_ = device.path;
    index_ = device.index;
    if (partition_device_.empty()) {
        MountPoints::Remove(mount_point_);
        mount_point_.clear();
        return false;
    }
    // The kernel makes the node a moment later; about 150 ms of patience.
    struct stat status {};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (Platform::Devices::Stat(partition_device_, &status) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
    }
    if (Platform::Mounts::Mount(partition_device_, mount_point_, type, kForeignFlags, "") == 0) {
        kernel_mounted_ = true;
        opened_ = true;
        return true;
    }
    (void)TemporaryDevices::Remove(disk_device_, index_);
    MountPoints::Remove(mount_point_);
    mount_point_.clear();
    partition_device_.clear();
    return false;
}

bool LinuxMixedVolHandler::unmount_locked() {
    if (!kernel_mounted_ || !opened_)
        return true;
    if (Platform::Mounts::Unmount(mount_point_, 0) != 0 && !not_mounted(errno))
        return false;
    opened_ = false;
    kernel_mounted_ = false;
    MountPoints::Remove(mount_point_);
    mount_point_.clear();
    (void)TemporaryDevices::Remove(disk_device_, index_);
    partition_device_.clear();
    return true;
}

bool LinuxMixedVolHandler::kernel_mounted() const {
    Common::MutexLock lock(&handler_mutex());
    return kernel_mounted_;
}

std::string LinuxMixedVolHandler::mount_point() const {
    Common::MutexLock lock(&handler_mutex());
    return mount_point_;
}

std::string LinuxMixedVolHandler::partition_device() const {
    Common::MutexLock lock(&handler_mutex());
    return partition_device_;
}

int32_t LinuxMixedVolHandler::detected_code() const {
    Common::MutexLock lock(&handler_mutex());
    return code_;
}
