// VolumeMountManager: the drive-letter namespace over the hard-disk volumes of the disk-
// administration layer. It is the current volume mounter while it lives: the local computer
// asks it for a volume handler per partition, binds the handler with the partition's letter and
// asks it for the free letters. Its handler, VolHandler, is both the partition's sector device
// (a vol_handler the operation manager can take for exclusive use) and the drive of its letter,
// whose directories are opened through the program's own file-system drivers.
//
// A handler's driver reads and writes through a device of its own that forwards to the handler
// until the handler lets the driver go (detach, rebinding, close_file_system, destruction);
// objects of that driver still open afterwards get failed transfers, never a gone handler or
// the volume the handler is bound to next.
//
// Locks, always taken in this order: the manager's table lock, a handler's mutex, the driver's
// locks, the driver device's mutex, the handler's range lock (held shared through a transfer of the
// handler, with its retries, and exclusively while the range changes), the handler's transfer mutex
// (held only around a transfer to the bound disk).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "common/rwlock.h"
#include "disk_admin/computer/volume_mounter_hook.h"
#include "disk_admin/volume/vol_handler.h"
#include "file/file_system_driver.h"
#include "file/mount/mount_manager.h"

class VolumeMountManager : public MountManager, public volume_mounter_hook {
public:
    class VolHandler;

    // All letters free; becomes the current volume mounter.
    VolumeMountManager();
    // Stops being the current volume mounter.
    ~VolumeMountManager() override;

    void release_letters() override { release_all_letters(); }
    [[nodiscard]] vol_handler* create_vol_handler() override;
    [[nodiscard]] uint32_t free_letters() override { return MountManager::free_letters(); }

    // Moves the drive at `from` to `to` ('A' to 'Z'); a `to` outside the letters takes the
    // drive's letter away. Answers whether something changed.
    bool change_letter(char16_t from, char16_t to);
    // The letters whose drive is removable or a CD-ROM, bit 0 for A:.
    [[nodiscard]] uint32_t media_letters();

    // The current volume mounter when it is a VolumeMountManager, else null.
    [[nodiscard]] static VolumeMountManager* current();
};

class VolumeMountManager::VolHandler : public vol_handler, public MountManager::DriveHandler {
public:
    // What the device of the handler's driver forwards through (see above).
    struct DriverLink;

    // Taken and unbound.
    VolHandler();
    ~VolHandler() override;

    // vol_handler
    // The transfer with its retries, under a shared hold of the range lock: the sector size,
    // first sector and serial id the retries and the I/O-error question read stay those of
    // the range the transfer began on.
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;
    [[nodiscard]] uint64_t device_handle() const override;
    [[nodiscard]] uint32_t disk_number() const override { return volume_link(); }
    // Passes the transfer to the bound disk at the volume's place; a transfer that does not lie
    // within the volume is refused.
    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    [[nodiscard]] bool is_mountable() const override { return true; }
    // The volume's label as its file system tells it (UTF-8), read once per binding, null when
    // it has none or no driver accepts the volume. The text stays until the next binding.
    [[nodiscard]] const char* name_text() const override;
    // The root of the volume's file system: the namespace's own while the volume is not taken;
    // once it is taken, in the locked modes (4 and 6) the root of a driver of the caller's own
    // whose writes are refused (the backup of a locked volume reads it), in the shared modes
    // null.
    [[nodiscard]] std::unique_ptr<rio_dir> open_file_system(uint32_t mode) override;
    [[nodiscard]] uint32_t detach() override;
    [[nodiscard]] uint32_t handler_class() const override { return 4; }
    // The class, and the dismountable bit while mounts of the system keep the volume.
    [[nodiscard]] uint32_t lock_question_word() const override;
    void set_volume_id(const uint8_t* id) override;
    [[nodiscard]] std::unique_ptr<uint8_t[]> get_volume_id() const override;
    [[nodiscard]] uint8_t letter() const override;
    [[nodiscard]] std::unique_ptr<char16_t[]> letter_text() const override;
    [[nodiscard]] bool write_count(uint64_t* count) const override;
    // Fails while files of the program's driver or a mount of the system hold the volume.
    [[nodiscard]] bool lock_volume() override;
    void set_letter(uint8_t letter) override;
    // Unmounts the system's mounts of the volume (a busy one fails the close and stays), then
    // drops the driver of a taken volume.
    [[nodiscard]] bool close_file_system() override;
    [[nodiscard]] uint64_t unlock_volume(uint32_t flags) override;
    [[nodiscard]] bool attach(smart_op_disk* disk, uint64_t first, uint64_t size,
                              uint8_t letter) override;

    // MountManager::DriveHandler
    [[nodiscard]] rio_dir* open_directory(const UString& path) override;
    [[nodiscard]] uint32_t kind() override { return file_type_posix_dir; }
    [[nodiscard]] uint32_t drive_volume_link() override { return volume_link(); }
    // Flushes an open driver of a volume that is not taken; answers the flush's failure.
    [[nodiscard]] Common::Error dismount() override;
    // The disk-administration layer counts the handler: the table never deletes it.
    [[nodiscard]] bool owned_by_table() const override { return false; }
    void letter_released() override;

    // Whether the volume is taken for exclusive use.
    [[nodiscard]] bool taken() const;
    // Whether a file-system driver is open on the volume.
    [[nodiscard]] bool driver_open() const;
    // The last flush failure of lock_volume (no code when it succeeded).
    [[nodiscard]] Common::Error last_flush_error() const;

    // Moves the handler to a letter (0 for none); the caller holds the manager's table lock
    // exclusively.
    void move_letter_locked(VolumeMountManager* manager, char16_t letter);

protected:
    // Unbinds, sets the range under an exclusive hold of the range lock, then attaches: a
    // transfer or a driver opening on another thread sees either no disk or the new disk with
    // its range, never the new range over the old disk.
    [[nodiscard]] bool bind_range(smart_op_disk& disk, uint64_t first, uint64_t size,
                                  uint8_t letter) override;

    // For handlers that serve some volumes otherwise (kernel mounts): the handler's mutex, and
    // what it guards, read or changed with it held.
    [[nodiscard]] Common::Mutex& handler_mutex() const noexcept { return mutex_; }
    [[nodiscard]] bool taken_locked() const noexcept { return taken_; }
    [[nodiscard]] smart_op_disk* bound_disk_locked() const noexcept { return disk_; }
    [[nodiscard]] bool driver_held_locked() const noexcept { return driver_ != nullptr; }
    // The device node path of the bound disk of the local computer, or empty; the mutex is held.
    [[nodiscard]] std::string disk_path_locked() const;
    // Opens the driver when none is; the mutex is held. Null when no driver accepts the volume.
    FileSystemDriver* driver_locked();
    // Why the last opening of a driver of the volume found none (VolumeRefusals::Reason: empty
    // when no driver knows its file system); empty after one that found a driver.
    [[nodiscard]] Common::Error last_refusal() const {
        Common::MutexLock lock(&mutex_);
        return refusal_;
    }

private:
    // Sets the letter in the current manager's table (takes the table lock, then the mutex).
    void set_letter_unit(char16_t letter);
    // Drops the driver; the mutex is held.
    void drop_driver();
    // The mount points of the system's mounts of the bound volume; the mutex is held.
    [[nodiscard]] std::vector<std::string> system_mounts_locked() const;
    // A new driver of the volume (count 0) on a device of its own with a new link, or null;
    // the mutex is held.
    FileSystemDriver* open_driver_locked(bool read_only, std::shared_ptr<DriverLink>& link);
    // A new read-only driver of the volume (count 0), or null; the mutex is held.
    FileSystemDriver* read_only_driver_locked();
    // The root of a new read-only driver of the volume, or null; the mutex is held.
    rio_dir* read_only_root_locked();

    mutable Common::Mutex mutex_;
    // Guards the range (geometry, first sector, serial id) against transfers in progress.
    Common::ReadWriteLock range_lock_;
    // Guards disk_ while a transfer passes it on.
    mutable Common::Mutex io_mutex_;
    FileSystemDriver* driver_ = nullptr;
    // What the driver's device forwards through, while driver_ is set.
    std::shared_ptr<DriverLink> driver_link_;
    Common::Error refusal_;
    // The links of the read-only drivers of open_file_system, cut when the binding goes.
    std::vector<std::shared_ptr<DriverLink>> read_only_links_;
    smart_op_disk* disk_ = nullptr;
    bool taken_ = true;
    char16_t letter_ = 0;
    uint64_t write_count_ = 0;
    // The label of name_text, once read for the binding.
    std::string label_;
    bool label_read_ = false;
    std::array<uint8_t, 16> volume_id_{};
    bool id_set_ = false;
    Common::Error flush_error_;
    // The mount points of the system's mounts that made the last lock fail.
    std::vector<std::string> system_mounts_;
};
