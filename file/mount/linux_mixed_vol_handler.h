// LinuxMixedVolHandler: the volume handler of the Linux namespace. It decides per volume who
// reads it: the program's own drivers (FAT, NTFS, and ext2/ext3 when the kernel will not mount
// them) or the kernel (ext2, ext3, ReiserFS, JFS, XFS). For a kernel mount it adds a temporary
// partition of the disk's node over the volume's bytes (TemporaryDevices), mounts it nosuid and
// nodev below the path root's /mnt and serves the drive's directories as POSIX directories
// below the mount point. Taking the volume unmounts it and deletes the temporary partition.
#pragma once

#include <cstdint>
#include <string>

#include "fdisk/ver2/partition_parameters.h"
#include "file/mount/volume_mount_manager.h"

class LinuxMixedVolHandler : public VolumeMountManager::VolHandler {
public:
    // The disk-administration file-system codes the handler tells apart.
    enum FsCode : int32_t {
        kNone = 0,
        kReiser4 = ::FS_TYPE_REISER4,
        kReiserFs = ::FS_TYPE_REISERFS,
        kJfs = ::FS_TYPE_JFS,
        kExt3 = ::FS_TYPE_EXT3,
        kExt2 = ::FS_TYPE_EXT2,
        kXfs = ::FS_TYPE_XFS,
        kNtfs = ::FS_TYPE_NTFS,
        kHpfs = ::FS_TYPE_HPFS,
        kFat16 = ::FS_TYPE_FAT16,
        kFat32 = ::FS_TYPE_FAT32,
        kSwap = ::FS_TYPE_SWAP,
    };
    // The detection record's candidate set: the codes the handler serves (2 to 7, 9, 10).
    static constexpr int32_t kCandidateTypes = 1788;

    LinuxMixedVolHandler() = default;
    ~LinuxMixedVolHandler() override;

    [[nodiscard]] bool lock_volume() override;
    [[nodiscard]] bool close_file_system() override;
    [[nodiscard]] uint32_t detach() override;
    [[nodiscard]] rio_dir* open_directory(const UString& path) override;
    [[nodiscard]] Common::Error dismount() override;

    // The kernel's file-system name of a code ("ext2", "xfs", ...), null when it has none.
    [[nodiscard]] static const char* kernel_name(int32_t code) noexcept;

    // For tests: whether the volume is kernel-mounted, where, and the code detected.
    [[nodiscard]] bool kernel_mounted() const;
    [[nodiscard]] std::string mount_point() const;
    [[nodiscard]] std::string partition_device() const;
    [[nodiscard]] int32_t detected_code() const;

private:
    // The mutex is held in all of these.
    void detect_locked();
    [[nodiscard]] bool kernel_mount_locked(const char* type);
    // Unmounts a kernel mount; false when the kernel refused (the volume is busy).
    [[nodiscard]] bool unmount_locked();

    bool kernel_mounted_ = false;
    bool opened_ = false;
    std::string mount_point_;
    std::string partition_device_;
    std::string disk_device_;
    bool detected_ = false;
    int32_t code_ = kNone;
    // The detection had no answer: the driver factory decides what opens.
    bool factory_ = false;
    uint32_t index_ = 0;
};
