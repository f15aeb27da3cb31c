// The drives of removable media in the Linux namespace. Floppies and other removable block
// devices (memory sticks) are read and written by the program's own drivers on the open device
// node (GenericHandler, FloppyHandler, RemovableHandler); CD-ROMs are mounted read-only by the
// kernel (UDF, else ISO 9660, nosuid and nodev) on a temporary directory below /mnt and served
// as POSIX directories (CDROMHandler).
//
// A media handler's driver runs on a device of its own that forwards to the handler until the
// handler goes: objects of the driver still open when the letter is released (or the device
// disappears) then get failed transfers instead of a deleted handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/mutex.h"
#include "fdisk/ver2/simple_disk.h"
#include "file/file_system_driver.h"
#include "file/mount/mount_manager.h"

namespace MediaDrives {

class GenericHandler : public MountManager::DriveHandler, public Fdisk::SimpleDisk {
public:
    struct Link;

    explicit GenericHandler(std::string path);
    ~GenericHandler() override;

    [[nodiscard]] rio_dir* open_directory(const UString& path) override;
    // Flushes a held driver.
    [[nodiscard]] Common::Error dismount() override;

    // The program's drivers (FAT, NTFS, ext2) over the sectors from `first`, the boot sector
    // given; a new driver or null.
    [[nodiscard]] virtual FileSystemDriver* open_file_system(uint64_t first, uint64_t count,
                                                             const uint8_t* bootSector);
    // Whether the medium was changed since the last question.
    [[nodiscard]] virtual bool media_changed() = 0;
    // Runs after each device open.
    virtual void prepare_device() {}
    // Reads (2) and writes (3) on the device node at sectors of the handler's sector size.
    [[nodiscard]] virtual Fdisk::Error device_io(int32_t operation, uint64_t first, void* buffer,
                                                 uint64_t count);
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;

    [[nodiscard]] const std::string& path() const { return path_; }
    // Why the last probe found no driver for the medium (VolumeRefusals::Reason: empty when no
    // driver knows its file system); empty after a probe that found one.
    [[nodiscard]] Common::Error last_refusal() const {
        Common::MutexLock lock(&mutex_);
        return refusal_;
    }

protected:
    // The driver of the sectors from `first` on the handler's own forwarding device; the mutex
    // is held.
    [[nodiscard]] FileSystemDriver* probe(uint64_t first, uint64_t count, const uint8_t* boot);
    // Closes the device and lets the driver go; called by the destructors of the kinds.
    void close_handler();
    [[nodiscard]] int descriptor() const { return fd_; }

    // Guards the driver and the device's opening; taken before the driver's locks.
    mutable Common::Mutex mutex_;

private:
    // The transfer mutex (io_mutex_) is held.
    void close_device();

    // Guards the descriptor, its mode and the sector size through a transfer. It is taken after
    // the driver's locks (a driver's transfer on another thread arrives holding them), so
    // transfers never wait for the handler's mutex while a directory opening holds it.
    Common::Mutex io_mutex_;

    int fd_ = -1;
    std::string path_;
    FileSystemDriver* driver_ = nullptr;
    std::shared_ptr<Link> link_;
    Common::Error refusal_;
    int raw_ = -2;
    bool writable_ = false;
};

class RemovableHandler : public GenericHandler {
public:
    using GenericHandler::GenericHandler;
    ~RemovableHandler() override;

    [[nodiscard]] uint32_t kind() override;
    [[nodiscard]] FileSystemDriver* open_file_system(uint64_t first, uint64_t count,
                                                     const uint8_t* bootSector) override;
    [[nodiscard]] bool media_changed() override;
    void prepare_device() override;
};

class FloppyHandler : public GenericHandler {
public:
    explicit FloppyHandler(std::string path);
    ~FloppyHandler() override;

    [[nodiscard]] uint32_t kind() override;
    [[nodiscard]] FileSystemDriver* open_file_system(uint64_t first, uint64_t count,
                                                     const uint8_t* bootSector) override;
    [[nodiscard]] bool media_changed() override;

private:
    std::string node_;
};

class CDROMHandler : public MountManager::DriveHandler {
public:
    explicit CDROMHandler(std::string path);
    ~CDROMHandler() override;

    [[nodiscard]] rio_dir* open_directory(const UString& path) override;
    [[nodiscard]] uint32_t kind() override;
    [[nodiscard]] Common::Error dismount() override;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] bool writer() const { return writer_; }
    [[nodiscard]] const std::string& vendor() const { return vendor_; }
    [[nodiscard]] const std::string& product() const { return product_; }
    [[nodiscard]] std::string mount_point();

private:
    [[nodiscard]] bool media_changed_locked();
    // Unmounts; false when the kernel refused.
    [[nodiscard]] bool unmount_locked();

    Common::Mutex mutex_;
    std::string path_;
    bool writer_ = false;
    std::string vendor_;
    std::string product_;
    std::string mount_point_;
    int state_ = 0;  // 0 not mounted, 1 mounted, 2 medium changed while mounted
    int fd_ = -1;
};

// The sector size the kernel reports for a node's descriptor; 512 when the query fails or the
// answer lies outside 512 to 32768.
[[nodiscard]] uint32_t QuerySectorSize(int descriptor);

}  // namespace MediaDrives
