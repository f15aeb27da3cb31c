/*
 * Opens directories on removable media in two ways. The generic handler reads the raw device
 * itself: it takes the boot sector, has a file system driver opened on it, and serves that
 * driver's sector I/O through a link that can be cut, while the removable and floppy handlers add
 * their own change checks and volume search. The CD handler has the kernel mount the disc and
 * lists directories below the mount point. Both notice a changed medium, drop what belonged to the
 * old one and start again on the next open. In the generic handler locks are taken in the order
 * mutex_, link mutex, io_mutex_.
 */
#include "file/mount/media_handlers.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <scsi/scsi_ioctl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/file/file_errors.h"
#include "common/file/file_type.h"
#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/helper/device_inquiry.h"
#include "common/text/utf.h"
#include "common/util/little_endian.h"
#include "disk_admin/device/raw_binding.h"
#include "disk_admin/types/partition_types.h"
#include "file/filesys/ext2/ext2_backup_obj.h"
#include "file/mount/mount_points.h"
#include "file/open_file_system_driver.h"
#include "platform/devices.h"
#include "platform/mounts.h"
#include "platform/path_root.h"

namespace MediaDrives {
namespace {

constexpr uint64_t kTag = 0x4D45444941000001ull;  // site tag of the media handlers' errors
// Marks I/O that arrives after the link was cut, which otherwise carries the same not_ready code
// as a closed device.
constexpr uint64_t kTagCut = 0x4D45444941000002ull;
constexpr uint32_t kMinSector = 512;
constexpr uint32_t kMaxSector = 32768;
constexpr const char* kCdTemplate = "/mnt/cd_XXXXXX";
// Media of other systems never get set-uid programs or device nodes of their own.
constexpr unsigned long kCdFlags = MS_RDONLY | MS_NOSUID | MS_NODEV;
// The floppy driver's disk-changed flag of its drive state.
constexpr unsigned long kDiskChanged = 1ul << FD_DISK_CHANGED_BIT;

// Byte offsets inside an MBR partition entry; the first sector and the sector count are both
// 32-bit little-endian values.
constexpr size_t kEntryStartAt = 8;
constexpr size_t kEntryCountAt = 12;

// One sector buffer aligned to the sector size.
struct SectorBuffer {
    explicit SectorBuffer(uint32_t size)
        : bytes(static_cast<uint8_t*>(std::aligned_alloc(size, size))) {
        if (bytes != nullptr)
            std::memset(bytes, 0, size);
    }
    ~SectorBuffer() { std::free(bytes); }
    SectorBuffer(const SectorBuffer&) = delete;
    SectorBuffer& operator=(const SectorBuffer&) = delete;
    uint8_t* bytes;
};

}  // namespace

// Falls back to 512 when the ioctl fails or the answer lies outside 512 to 32768. A reported 2048
// is kept, while 256 becomes 512, so callers never divide by zero or allocate an absurd buffer.
uint32_t QuerySectorSize(int descriptor) {
    int size = 0;
    if (Platform::Devices::Ioctl(descriptor, BLKSSZGET, &size) != 0)
        return kMinSector;
    if (size < static_cast<int>(kMinSector) || size > static_cast<int>(kMaxSector))
        return kMinSector;
    return static_cast<uint32_t>(size);
}

// ---- the driver's device

struct GenericHandler::Link {
    Common::Mutex mutex;
    GenericHandler* handler = nullptr;

    // Waits for a transfer in progress, because the device holds the same mutex during its I/O.
    // Once this returns, no device on this link touches the handler again.
    void cut() {
        Common::MutexLock lock(&mutex);
        handler = nullptr;
    }
};

namespace {

class LinkedDevice : public Fdisk::SimpleDisk {
public:
    LinkedDevice(const Fdisk::SimpleDisk& geometry, std::shared_ptr<GenericHandler::Link> link)
        : link_(std::move(link)) {
        // The geometry is a snapshot taken when the driver is opened. It stays right because a
        // reopened device, whose sector size may differ, also gets a new driver.
        SetSectorSize(geometry.GetSectorSize());
        SetLastSector(geometry.GetLastSector());
        CopyGeometry(geometry);
    }

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        // Held across the whole transfer, not just the null test, so that the handler cannot be
        // destroyed in between.
        Common::MutexLock lock(&link_->mutex);
        if (link_->handler == nullptr)
            return Fdisk::Error(kTagCut, file_error::not_ready);
        return link_->handler->IoOp(operation, first, buffer, count);
    }

private:
    std::shared_ptr<GenericHandler::Link> link_;
};

}  // namespace

// ---- GenericHandler

GenericHandler::GenericHandler(std::string path) : path_(std::move(path)) {
    SetSectorSize(kMinSector);
    // The device's size is never asked: the drivers size the volume from its boot sector.
    SetLastSector(~uint64_t{1});
}

GenericHandler::~GenericHandler() {
    close_handler();
    if (raw_ >= 0)
        release_raw_device(raw_);
}

// The order matters: the driver is released while the link and descriptor still work, so a last
// write can reach the medium; then the link is cut, and only then is the device closed. A second
// call finds nothing left to do, which lets both derived and base destructors call it.
void GenericHandler::close_handler() {
    Common::MutexLock lock(&mutex_);
    if (driver_ != nullptr) {
        FileSystemDriver* driver = driver_;
        driver_ = nullptr;
        driver->Release();
    }
    if (link_ != nullptr) {
        link_->cut();
        link_.reset();
    }
    Common::MutexLock io(&io_mutex_);
    close_device();
}

void GenericHandler::close_device() {
    if (fd_ >= 0)
        Platform::Devices::Close(fd_);
    fd_ = -1;
}

Fdisk::Error GenericHandler::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    return device_io(operation, first, buffer, count);
}

// On success the driver owns the device, hence the flag and the release() of the unique_ptr; on
// failure the device is freed here and the previous link stays as it was. refusal_ is overwritten
// by each attempt, so after several probes it tells about the last one.
FileSystemDriver* GenericHandler::probe(uint64_t first, uint64_t count, const uint8_t* boot) {
    auto link = std::make_shared<Link>();
    link->handler = this;
    auto device = std::make_unique<LinkedDevice>(*this, link);
    VolumeRefusals refusals;
    FileSystemDriver* driver = OpenFileSystemDriver(device.get(), first, count, boot, &refusals);
    refusal_ = refusals.Reason();
    if (driver == nullptr)
        return nullptr;
    driver->device_flags |= FileSystemDriver::kOwnsDevice;
    (void)device.release();
    if (link_ != nullptr)
        link_->cut();
    link_ = std::move(link);
    return driver;
}

FileSystemDriver* GenericHandler::open_file_system(uint64_t first, uint64_t count,
                                                   const uint8_t* bootSector) {
    return probe(first, count, bootSector);
}

rio_dir* GenericHandler::open_directory(const UString& path) {
    Common::MutexLock lock(&mutex_);
    bool closed = false;
    {
        // Only the check is made under io_mutex_. It must be free again before a driver is
        // released or a sector is read below, since device_io takes it.
        Common::MutexLock io(&io_mutex_);
        if (fd_ >= 0 && media_changed())
            close_device();
        closed = fd_ < 0;
    }
    if (closed) {
        // The descriptor is still closed at this point, so anything the old driver tries to write
        // while being released fails with not_ready instead of landing on the new medium. If the
        // driver is still in use, the open fails and a later call tries again.
        if (driver_ != nullptr) {
            // Objects of the old medium's driver are still open.
            if (driver_->GetCount() >= 2)
                return nullptr;
            FileSystemDriver* driver = driver_;
            driver_ = nullptr;
            driver->Release();
            if (link_ != nullptr) {
                link_->cut();
                link_.reset();
            }
        }
        // Binding is tried only while raw_ holds -2, since the result replaces that value; the
        // destructor releases it only when it is not negative.
        if (raw_ == -2) {
            std::string node = path_;
            raw_ = bind_raw_device(node);
        }
        Common::MutexLock io(&io_mutex_);
        // Each reopened device starts read-only; device_io switches to a writable descriptor at
        // the first write.
        writable_ = false;
        fd_ = Platform::Devices::Open(path_, O_RDONLY);
        if (fd_ < 0)
            return nullptr;
        prepare_device();
        SetSectorSize(QuerySectorSize(fd_));
    }
    // Also reached with an open device when an earlier attempt found no file system, so the probe
    // is repeated without reopening.
    if (driver_ == nullptr) {
        SectorBuffer sector(GetSectorSize());
        if (sector.bytes == nullptr || !device_io(kRead, 0, sector.bytes, 1).IsEmpty())
            return nullptr;
        FileSystemDriver* driver = open_file_system(0, GetLastSector() + 1, sector.bytes);
        if (driver == nullptr)
            return nullptr;
        driver->AddRef();
        driver_ = driver;
    }
    try {
        return driver_->OpenDirectory(path);
    } catch (const Common::Error&) {
        return nullptr;
    }
}

// Only flushes the driver, whose error is passed on. The driver and the descriptor stay open for
// further use.
Common::Error GenericHandler::dismount() {
    Common::MutexLock lock(&mutex_);
    if (driver_ == nullptr)
        return {};
    try {
        driver_->Flush();
    } catch (const Common::Error& failure) {
        return failure;
    }
    return {};
}

Fdisk::Error GenericHandler::device_io(int32_t operation, uint64_t first, void* buffer,
                                       uint64_t count) {
    Common::MutexLock lock(&io_mutex_);
    if (operation != kRead && operation != kWrite)
        return Fdisk::Error(kTag, file_error::not_supported);
    if (fd_ < 0)
        return Fdisk::Error(kTag, file_error::not_ready);
    // Checked before every transfer, so a driver of the old medium never reads or writes the new
    // one. After the close, I/O keeps failing with not_ready until open_directory opens the device
    // again.
    if (media_changed()) {
        close_device();
        return Fdisk::Error(kTag, file_error::not_ready);
    }
    if (operation == kWrite && !writable_) {
        // The new descriptor is opened before the old one is closed, so a write-protected medium
        // remains readable after the refused write.
        const int handle = Platform::Devices::Open(path_, O_RDWR);
        if (handle < 0)
            return Fdisk::Error(kTag, file_error::read_only);
        Platform::Devices::Close(fd_);
        fd_ = handle;
        writable_ = true;
    }
    const uint64_t size = GetSectorSize();
    // Divides instead of multiplying, so the test itself cannot overflow. With 512-byte sectors
    // the highest first sector accepted is 18014398509481983, whose byte offset still fits a
    // signed 64-bit value.
    if (count > SIZE_MAX / size || first > static_cast<uint64_t>(INT64_MAX) / size)
        return Fdisk::Error(kTag, file_error::seek);
    const size_t bytes = static_cast<size_t>(count * size);
    const off_t offset = static_cast<off_t>(first * size);
    const ssize_t done = operation == kRead ? Platform::Devices::Pread(fd_, buffer, bytes, offset)
                                            : Platform::Devices::Pwrite(fd_, buffer, bytes, offset);
    // A short transfer counts as a failure; there is no retry for the rest.
    if (done < 0 || static_cast<size_t>(done) != bytes)
        return Fdisk::Error(kTag, operation == kRead ? file_error::read : file_error::write);
    return {};
}

// ---- RemovableHandler

RemovableHandler::~RemovableHandler() {
    // Has to happen here and not only in the base: the driver's last I/O calls media_changed(),
    // which no longer resolves to this class once the base destructor runs.
    close_handler();
}

uint32_t RemovableHandler::kind() {
    return file_type_removable_drive;
}

bool RemovableHandler::media_changed() {
    // A failed ioctl returns a negative value and so counts as unchanged.
    return Platform::Devices::Ioctl(descriptor(), CDROM_MEDIA_CHANGED,
                                    reinterpret_cast<void*>(CDSL_CURRENT)) > 0;
}

void RemovableHandler::prepare_device() {
    // So that the medium can be taken out; a drive without a lock refuses, which is fine.
    (void)Platform::Devices::Ioctl(descriptor(), SCSI_IOCTL_DOORUNLOCK, nullptr);
}

FileSystemDriver* RemovableHandler::open_file_system(uint64_t first, uint64_t count,
                                                     const uint8_t* bootSector) {
    // A medium may hold one file system without a partition table, so sector 0 is first tried as a
    // boot sector and only then read as an MBR.
    if (FileSystemDriver* whole = probe(first, count, bootSector))
        return whole;
    SectorBuffer record(GetSectorSize());
    if (record.bytes == nullptr || GetSectorSize() < 512)
        return nullptr;
    std::memcpy(record.bytes, bootSector, GetSectorSize());
    uint64_t start = 0;
    const uint8_t* entry = FindMbrPrimaryEntry(record.bytes, 0);
    if (entry == nullptr) {
        // No primary: the first logical partition of the first extended one.
        const uint8_t* extended = FindMbrPrimaryEntry(record.bytes, 1);
        if (extended == nullptr)
            return nullptr;
        // Taken out before the next read reuses the record buffer.
        start = little_endian::GetLe32(extended + kEntryStartAt);
        if (!device_io(kRead, start, record.bytes, 1).IsEmpty())
            return nullptr;
        entry = FindMbrPrimaryEntry(record.bytes, 0);
        if (entry == nullptr)
            return nullptr;
    }
    // A logical partition's start is relative to the sector its table was read from: an extended
    // partition at 2048 with an entry starting at 63 gives 2111. For a primary one, start is still
    // 0 and the entry's value is absolute.
    start += little_endian::GetLe32(entry + kEntryStartAt);
    const uint64_t sectors = little_endian::GetLe32(entry + kEntryCountAt);
    SectorBuffer boot(GetSectorSize());
    if (boot.bytes == nullptr || !device_io(kRead, start, boot.bytes, 1).IsEmpty())
        return nullptr;
    return probe(start, sectors, boot.bytes);
}

// ---- FloppyHandler

FloppyHandler::FloppyHandler(std::string path) : GenericHandler(path), node_(std::move(path)) {}

FloppyHandler::~FloppyHandler() {
    close_handler();
}

uint32_t FloppyHandler::kind() {
    return file_type_floppy_drive;
}

bool FloppyHandler::media_changed() {
    floppy_drive_struct state{};
    return Platform::Devices::Ioctl(descriptor(), FDPOLLDRVSTAT, &state) == 0 &&
           (state.flags & kDiskChanged) != 0;
}

// After a successful probe the drive is set to the geometry in the boot sector. Nothing past that
// point can refuse the volume: implausible values or failed ioctls just return the driver.
FileSystemDriver* FloppyHandler::open_file_system(uint64_t first, uint64_t count,
                                                  const uint8_t* bootSector) {
    FileSystemDriver* driver = probe(first, count, bootSector);
    if (driver == nullptr)
        return nullptr;
    const uint32_t sectors = little_endian::GetLe16(bootSector + 24);
    const uint32_t heads = little_endian::GetLe16(bootSector + 26);
    if (sectors < 1 || sectors > 63 || heads < 1 || heads > 2)
        return driver;
    floppy_struct current{};
    if (Platform::Devices::Ioctl(descriptor(), FDGETPRM, &current) != 0)
        return driver;
    // The 16-bit total is 0 when the count is kept in the 32-bit field instead.
    uint32_t total = little_endian::GetLe16(bootSector + 19);
    if (total == 0)
        total = little_endian::GetLe32(bootSector + 32);
    floppy_struct wanted = current;
    wanted.sect = sectors;
    wanted.head = heads;
    // Rounds up to whole tracks: 2880 sectors with 18 per track and 2 heads give 2879 / 18 / 2 =
    // 79, plus 1 is 80. A total of 0 yields one track.
    wanted.track = (total == 0 ? 0 : (total - 1) / sectors / heads) + 1;
    wanted.size = wanted.sect * wanted.head * wanted.track;
    if (std::memcmp(&wanted, &current, sizeof(wanted)) != 0) {
        const int handle = Platform::Devices::Open(node_, O_RDONLY | O_NONBLOCK);
        if (handle >= 0) {
            // Best effort: a drive that keeps its format is read with it.
            (void)Platform::Devices::Ioctl(handle, FDSETPRM, &wanted);
            Platform::Devices::Close(handle);
        }
    }
    return driver;
}

// ---- CDROMHandler

CDROMHandler::CDROMHandler(std::string path) : path_(std::move(path)) {
    writer_ = IsRecordableDrive(path_);
    Common::scsi_inquiry_buffer inquiry{};
    if (Common::scsi_inquiry(path_.c_str(), inquiry)) {
        const uint8_t* data = inquiry.data;
        // The inquiry fields have fixed widths and no terminator, so padding stays in the strings.
        // Both stay empty when the inquiry fails.
        vendor_.assign(reinterpret_cast<const char*>(data + 8), 8);
        product_.assign(reinterpret_cast<const char*>(data + 16), 16);
    }
}

CDROMHandler::~CDROMHandler() {
    // Nobody is left to tell of a failed unmount.
    (void)dismount();
    Common::MutexLock lock(&mutex_);
    // The directory is removed only when nothing is mounted on it; after a failed unmount it is
    // left in place.
    if (state_ == 0 && !mount_point_.empty())
        MountPoints::Remove(mount_point_);
}

uint32_t CDROMHandler::kind() {
    return file_type_cdrom_drive;
}

std::string CDROMHandler::mount_point() {
    Common::MutexLock lock(&mutex_);
    return mount_point_;
}

// The caller holds mutex_, as for unmount_locked. A closed descriptor or a failed ioctl counts as
// unchanged.
bool CDROMHandler::media_changed_locked() {
    return fd_ >= 0 && Platform::Devices::Ioctl(fd_, CDROM_MEDIA_CHANGED,
                                                reinterpret_cast<void*>(CDSL_CURRENT)) > 0;
}

bool CDROMHandler::unmount_locked() {
    if (Platform::Mounts::Unmount(mount_point_, MNT_FORCE | MNT_DETACH) == 0)
        return true;
    // A path that is gone or is not a mount point leaves nothing to unmount, so it counts as
    // success.
    return errno == ENOENT || errno == EINVAL;
}

rio_dir* CDROMHandler::open_directory(const UString& path) {
    Common::MutexLock lock(&mutex_);
    // Runs a small state machine: 0 is not mounted, 1 is mounted, 2 is waiting for an unmount. A
    // disc swapped while mounted goes 1, 2, 0 and is mounted afresh in the same call. If the
    // unmount fails, state 2 remains and the next call begins with it.
    for (;;) {
        if (state_ == 0) {
            if (mount_point_.empty()) {
                mount_point_ = MountPoints::Make(kCdTemplate);
                if (mount_point_.empty())
                    return nullptr;
            }
            if (fd_ >= 0 && media_changed_locked()) {
                Platform::Devices::Close(fd_);
                fd_ = -1;
            }
            if (fd_ < 0) {
                fd_ = Platform::Devices::Open(path_, O_RDONLY | O_NONBLOCK);
                if (fd_ < 0)
                    return nullptr;
                // Best effort: a drive without these options has nothing to clear.
                (void)Platform::Devices::Ioctl(fd_, CDROM_CLEAR_OPTIONS,
                                               reinterpret_cast<void*>(CDO_AUTO_CLOSE | CDO_LOCK));
                (void)media_changed_locked();
            }
            // UDF comes first because a bridge disc carries both file systems and would also mount
            // as ISO 9660. If both fail, the descriptor and mount point are kept for the next
            // attempt.
            if (Platform::Mounts::Mount(path_, mount_point_, "udf", kCdFlags, "utf8") != 0 &&
                Platform::Mounts::Mount(path_, mount_point_, "iso9660", kCdFlags, "utf8") != 0)
                return nullptr;
            state_ = 1;
        }
        if (state_ == 1) {
            if (!media_changed_locked())
                break;
            state_ = 2;
        }
        if (state_ == 2) {
            if (!unmount_locked())
                return nullptr;
            if (fd_ >= 0)
                Platform::Devices::Close(fd_);
            fd_ = -1;
            state_ = 0;
        }
    }
    return MountPoints::DirectoryBelow(mount_point_, path);
}

// Always returns an empty error; a failed unmount shows only as state 2, which a later open or
// dismount tries again. The mount point directory is kept for reuse.
Common::Error CDROMHandler::dismount() {
    Common::MutexLock lock(&mutex_);
    if (state_ != 0)
        state_ = unmount_locked() ? 0 : 2;
    if (fd_ >= 0)
        Platform::Devices::Close(fd_);
    fd_ = -1;
    return {};
}

}  // namespace MediaDrives
