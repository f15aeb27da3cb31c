/*
 * Opens a block device or an image file as a disk and moves sectors between it and the caller's
 * memory. Opening settles the sector size, the last sector and a first geometry; attach_record
 * then ties the disk to its device-table record, through which later calls find the path again.
 * Reads and writes enter through device_io, which picks a way by descriptor and buffer alignment,
 * and all of them end in move. Between begin_unsynced_writes and end_unsynced_writes the writes
 * take a second descriptor, and only the flush at the end tells whether they reached the disk.
 */
#include "disk_admin/local/local_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/helper/device_inquiry.h"
#include "common/text/utf.h"
#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/device/bios_table.h"
#include "disk_admin/device/change_message.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/device/device_record.h"
#include "disk_admin/device/device_scan.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/device/linux_requests.h"
#include "disk_admin/device/raw_binding.h"
#include "disk_admin/disk/da_lock.h"
#include "disk_admin/disk/shared_sector_buffer.h"
#include "disk_admin/disk/transfer_errors.h"
#include "disk_admin/local/mbr_geometry_guess.h"
#include "disk_admin/local/stale_partitions.h"
#include "platform/devices.h"

namespace {

// One code per failing step, so that an error tells where a transfer stopped. kUnsupported has two
// uses: an unknown operation and a table re-read that left stale partitions.
constexpr uint32_t kDirectIncomplete = 0xFDDB6D29;
constexpr uint32_t kBounceAllocation = 0xFDDB6D35;
constexpr uint32_t kBouncedIncomplete = 0xFDDB6D60;
constexpr uint32_t kPageBounceAllocation = 0xFDDB6D6C;
constexpr uint32_t kHeadReadBeforeWrite = 0xFDDB6D75;
constexpr uint32_t kHeadWrite = 0xFDDB6D7A;
constexpr uint32_t kHeadRead = 0xFDDB6D7E;
constexpr uint32_t kMiddleWrite = 0xFDDB6D94;
constexpr uint32_t kMiddleRead = 0xFDDB6D98;
constexpr uint32_t kTailReadBeforeWrite = 0xFDDB6DA5;
constexpr uint32_t kTailWrite = 0xFDDB6DA9;
constexpr uint32_t kTailRead = 0xFDDB6DAD;
constexpr uint32_t kAnnounceNoRecord = 0xFDDB6DCD;
constexpr uint32_t kReopenNoRecord = 0xFDDB6DD5;
constexpr uint32_t kReopenFailed = 0xFDDB6DD7;
constexpr uint32_t kUnsupported = 0xFDDB6E03;
constexpr uint32_t kUnsyncedOutsideDisk = 0xFDDB6E10;
constexpr uint32_t kUnsyncedFlush = 0xFDDB6E11;

Fdisk::Error failure(uint32_t low) {
    return Fdisk::Error(disk_u::kTagHigh | low, da_codes::kCancelled);
}

}  // namespace

// The caller owns the returned disk. When open fails, the unique_ptr deletes the object, and its
// destructor closes what was already opened.
disk_u* local_disk_open(const std::string& path) {
    std::unique_ptr<disk_u> disk(new disk_u());
    if (!disk->open(path)) {
        return nullptr;
    }
    return disk.release();
}

// Works with two descriptors: a read-only probe that tells an image file from a device and gets
// the size, then the one kept for I/O. The probe has to come first, because io_flags leaves
// O_DIRECT out for image files and reads image_file_ for that.
bool disk_u::open(const std::string& path) {
    const device_environment& environment = device_environment::instance();
    if (environment.page_size() > 0) {
        page_size_ = static_cast<uint64_t>(environment.page_size());
    }
    const int probe = Platform::Devices::Open(path, O_RDONLY | O_SYNC);
    if (probe < 0) {
        return false;
    }
    struct stat status {};
    uint64_t count = 0;
    if (Platform::Devices::Fstat(probe, &status) == 0 && S_ISREG(status.st_mode)) {
        // A disk image: 512-byte sectors counted from the file's size.
        image_file_ = true;
        count = static_cast<uint64_t>(status.st_size) / 512;
    } else {
        unsigned long sectors = 0;
        // BLKGETSIZE counts in units of 512 bytes whatever the device's sector size is; the count
        // is converted below once that size is known.
        if (Platform::Devices::Ioctl(probe, BLKGETSIZE, &sectors) == 0) {
            count = sectors;
        }
    }
    Platform::Devices::Close(probe);
    // Also reached when the size request failed, since count then kept its 0.
    if (count == 0) {
        return false;
    }
    fd_ = open_device_for_io(path);
    if (fd_ < 0) {
        return false;
    }
    uint32_t sector_size = 512;
    int answer = 0;
    // Only a size above 512 and up to 32768 replaces the default. With 4096-byte sectors the count
    // is divided by 8, so 8000 units become 1000 sectors.
    if (!image_file_ && Platform::Devices::Ioctl(fd_, BLKSSZGET, &answer) == 0 && answer > 512 &&
        answer <= 32768) {
        sector_size = static_cast<uint32_t>(answer);
        count /= sector_size / 512;
    }
    // The division can bring a tiny count down to 0 (7 units at 4096 bytes), and count - 1 below
    // would then wrap around.
    if (count == 0 || !set_sector_size(sector_size)) {
        return false;
    }
    SetLastSector(count - 1);
    // An image has no drive to ask, so it gets 63 sectors per track and highest head 254, which is
    // 255 heads.
    if (image_file_) {
        SetGeometry(Fdisk::Geometry{63, 254, 0});
    }
    hd_geometry geometry{};
    if (!image_file_ && Platform::Devices::Ioctl(fd_, HDIO_GETGEO, &geometry) == 0 &&
        geometry.sectors != 0) {
        // Starts from the current geometry so that only the two values the driver reports change.
        // The driver gives a number of heads, the geometry wants the highest head: 16 heads become
        // 15.
        Fdisk::Geometry value = GetGeometry();
        value.sectorsPerTrack = geometry.sectors;
        value.maxHead = static_cast<uint8_t>(geometry.heads - 1);
        SetGeometry(value);
    }
    auto identity = std::make_unique<uint8_t[]>(512);
    std::memset(identity.get(), 0, 512);
    if (!image_file_ && Platform::Devices::Ioctl(fd_, HDIO_GET_IDENTITY, identity.get()) == 0) {
        // The model text is stored as 16-bit words, the first character in the high byte.
        char model[40];
        // Bytes 54 to 93 are words 27 to 46 of the ATA identify data. The 40 characters have no
        // terminating zero, so the length is passed along.
        for (size_t i = 0; i < sizeof(model); i += 2) {
            model[i] = static_cast<char>(identity[54 + i + 1]);
            model[i + 1] = static_cast<char>(identity[54 + i]);
        }
        set_display_name(model, sizeof(model));
        identity_ = std::move(identity);
    }
    recompute_cylinders(*this);
    // Usable from now on: the layer's walks skip disks that are not present.
    set_present(true);
    return true;
}

// Tries read-write first and read-only second; read_write_ records which of them the returned
// descriptor is. Besides open, device_io calls this when the disk has no descriptor. Returns -1
// when both attempts fail.
int disk_u::open_device_for_io(const std::string& path) {
    device_environment& environment = device_environment::instance();
    std::string target = path;
    // Older kernels go through a raw device bound to the node. If the binding fails, the plain
    // path is used and raw_number_ stays -1, which device_io later checks to choose the transfer
    // way.
    if (!environment.is_kernel_2_6()) {
        raw_number_ = bind_raw_device(target);
        if (raw_number_ == -1) {
            target = path;
        }
    }
    const int flags = io_flags();
    read_write_ = true;
    int fd = open_and_probe(target, flags);
    if (fd >= 0 && !image_file_) {
        // A read-only device may still open read-write; its writes would all fail.
        int read_only = 0;
        if (Platform::Devices::Ioctl(fd, BLKROGET, &read_only) == 0 && read_only != 0) {
            Platform::Devices::Close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        read_write_ = false;
        // O_RDONLY is 0 on Linux, so clearing O_RDWR is enough for a read-only open; O_SYNC and
        // O_DIRECT are kept.
        fd = open_and_probe(target, flags & ~O_RDWR);
    }
    if (fd < 0) {
        return -1;
    }
    // Keeps the path that was really opened, which may be the raw node, because
    // begin_unsynced_writes opens it a second time.
    io_path_ = target;
    announce_descriptor(fd);
    return fd;
}

// O_DIRECT bypasses the page cache but demands aligned memory, offsets and lengths. That is why
// open_and_probe allocates an aligned page and transfer_bounced copies through its own buffer.
int disk_u::io_flags() const {
    int flags = O_RDWR | O_SYNC;
    if (device_environment::instance().is_kernel_2_6() && !image_file_) {
        flags |= O_DIRECT;
    }
    return flags;
}

void disk_u::announce_descriptor(int fd) {
    if (!device_environment::instance().is_kernel_2_6()) {
        return;
    }
    const int snapshot = device_scan_settings().snapshot_fd;
    if (snapshot != -1) {
        int descriptor = fd;
        // The snapshot driver only learns of the descriptor; one that does not answer has no
        // snapshot to keep
        (void)Platform::Devices::Ioctl(snapshot, LinuxRequests::kSnapAnnounceDescriptor,
                                       &descriptor);
    }
}

namespace {

// Whether both descriptors have the same device (or the same image file) open.
bool same_node(int a, int b) {
    struct stat first {};
    struct stat second {};
    // Different file types cannot be the same node, and a failed fstat counts as different too.
    if (Platform::Devices::Fstat(a, &first) != 0 || Platform::Devices::Fstat(b, &second) != 0 ||
        (first.st_mode & S_IFMT) != (second.st_mode & S_IFMT)) {
        return false;
    }
    // For a device node st_rdev names the device itself, so two paths to one device match. A file
    // is identified by its file system and inode.
    if (S_ISBLK(first.st_mode) || S_ISCHR(first.st_mode)) {
        return first.st_rdev == second.st_rdev;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

// Opens the disk a second time without O_SYNC, so that single writes need not wait for the medium.
// While write_fd_ is set, move writes through it and still reads through fd_. A false answer
// leaves write_fd_ unset, and writes go on synchronously. Calling it again while the descriptor is
// open changes nothing.
bool disk_u::begin_unsynced_writes() {
    if (write_fd_ >= 0) {
        return true;
    }
    // Needs an open, writable disk that is not bound to a raw device.
    if (fd_ < 0 || !read_write_ || raw_number_ != -1 || io_path_.empty()) {
        return false;
    }
    const int fd = open_and_probe(io_path_, io_flags() & ~O_SYNC);
    if (fd < 0) {
        return false;
    }
    int read_only = 0;
    // The path is looked up anew and may lead to another device by now, so the new descriptor must
    // match fd_. The read-only state is asked again because it can have changed since the first
    // open.
    if (!same_node(fd_, fd) ||
        (!image_file_ && Platform::Devices::Ioctl(fd, BLKROGET, &read_only) == 0 &&
         read_only != 0)) {
        Platform::Devices::Close(fd);
        return false;
    }
    announce_descriptor(fd);
    write_fd_ = fd;
    return true;
}

// Ends the unsynced phase and reports whether its data reached the disk. The exchange takes the
// descriptor out in one step, so a second call finds -1 and succeeds, and the destructor does not
// close it again.
Fdisk::Error disk_u::end_unsynced_writes() {
    const int fd = write_fd_.exchange(-1);
    if (fd < 0) {
        return {};
    }
    // Nothing written through it counts as done before this flush has answered.
    const bool flushed = Platform::Devices::Fdatasync(fd) == 0;
    // Saved before Close, which may overwrite errno; it is used only when the flush failed.
    const int error = errno;
    Platform::Devices::Close(fd);
    if (flushed) {
        return {};
    }
    Fdisk::Error failed(kTagHigh | kUnsyncedFlush, da_codes::kCancelled,
                        "the written sectors could not be flushed to the disk");
    failed.SetCause(Common::Error::System(error));
    return failed;
}

// A descriptor counts as open only when a whole page can be read from offset 0, since a successful
// open does not prove that I/O works with these flags. With 4096-byte pages an image of 2048 bytes
// is therefore refused. The page is aligned because the flags may contain O_DIRECT.
int disk_u::open_and_probe(const std::string& path, int flags) {
    const int fd = Platform::Devices::Open(path, flags);
    if (fd < 0) {
        return -1;
    }
    void* page = std::aligned_alloc(page_size_, page_size_);
    const bool ok = page != nullptr && Platform::Devices::Pread(fd, page, page_size_, 0) ==
                                           static_cast<ssize_t>(page_size_);
    std::free(page);
    if (!ok) {
        Platform::Devices::Close(fd);
        return -1;
    }
    return fd;
}

disk_u::~disk_u() {
    if (const int fd = write_fd_.exchange(-1); fd >= 0) {
        // The writer's own end_unsynced_writes flushed and reported; this only covers a disk
        // dropped without it
        (void)Platform::Devices::Fdatasync(fd);
        Platform::Devices::Close(fd);
    }
    if (fd_ >= 0) {
        Platform::Devices::Close(fd_);
        fd_ = -1;
    }
    // Comes after the close above, so that this disk no longer uses the raw device when its
    // binding is given up.
    release_raw_device(raw_number_);
    // The change listener scans the same table.
    const da_lock_scope lock;
    device_table& table = the_device_table();
    auto found = table.disks().find(device_id_);
    if (device_id_ != 0 && found != table.disks().end()) {
        // The record of a removable device stays in the table after the disk is gone, so its
        // pointer must not go on naming this object. It is cleared only if it still points here.
        if (found->second.disk == this) {
            found->second.disk = nullptr;
        }
        if (!found->second.has(device_record::kRemovable)) {
            table.disks().erase(found);
        }
    }
}

// Looks the record up by device_id_ under the lock and hands it out in the caller's variable. The
// lock ends with the call, so callers do not hold it for their I/O, but what they read may be
// outdated by then.
bool disk_u::find_record(device_record& record) const {
    const da_lock_scope lock;
    return device_table_find(the_device_table(), device_table::kDiskMode, device_id_, record);
}

// Keeps nothing open: it asks DiskUsers::Of once, stores the answer for busy_user_text, and
// returns true when nobody else was found. An image file or a disk without a record counts as
// free. Both arguments are ignored.
bool disk_u::try_exclusive_open(const char16_t*, bool) {
    busy_user_ = {};
    busy_user_name_.clear();
    device_record record;
    if (image_file_ || !find_record(record))
        return true;
    busy_user_ = DiskUsers::Of(record.path);
    (void)utf8_to_utf16(busy_user_name_, busy_user_.name.c_str(), busy_user_.name.size());
    return busy_user_.kind == DiskUsers::User::Kind::kNone;
}

// Depends on the last try_exclusive_open. A named program gives its name, valid until the next
// such call; an unnamed user gives null; no user or this program's own other process gives the
// caller's text back.
const char16_t* disk_u::busy_user_text(const char16_t* open_files) const {
    switch (busy_user_.kind) {
        case DiskUsers::User::Kind::kProgram:
            return busy_user_name_.c_str();
        case DiskUsers::User::Kind::kUnnamed:
            return nullptr;
        default:
            return open_files;
    }
}

// Asks the table and not the device: the disk is gone once no record has its id.
bool disk_u::is_gone() {
    const da_lock_scope lock;
    return the_device_table().disks().count(device_id_) == 0;
}

// Allocates four pages on the first call, 16384 bytes with 4096-byte pages, and keeps them for the
// life of the disk. bounce_storage_ owns the memory and bounce_buffer_ only points to it. Both
// copying transfers share the buffer, so two of them must not run on one disk at the same time.
bool disk_u::ensure_bounce_buffer() {
    if (bounce_buffer_ != nullptr) {
        return true;
    }
    void* storage = std::aligned_alloc(page_size_, 4 * page_size_);
    if (storage == nullptr) {
        return false;
    }
    bounce_storage_ = std::unique_ptr<void, void (*)(void*)>(storage, &std::free);
    bounce_buffer_ = static_cast<uint8_t*>(storage);
    return true;
}

// Runs one operation in a fixed order: announce a write on a virtual device, reopen a missing
// descriptor, then transfer or re-read. An announcement or reopen that finds no record ends the
// call before any data moves.
Fdisk::Error disk_u::device_io(int32_t operation, uint64_t sector, void* buffer, uint64_t count) {
    device_record record;
    if (virtual_) {
        // Only the first write of a run is announced, and any other operation ends the run. The
        // sequence write, write, read, write thus announces twice, at the first and the last
        // write.
        if (operation == kWrite && !write_announced_) {
            if (!find_record(record)) {
                return failure(kAnnounceNoRecord);
            }
            // False when no snapshot driver listens: then none needs to know of the write
            (void)announce_disk_write(record);
            write_announced_ = true;
        } else if (operation != kWrite) {
            write_announced_ = false;
        }
    }
    if (fd_ == -1) {
        if (!find_record(record)) {
            return failure(kReopenNoRecord);
        }
        fd_ = open_device_for_io(record.path);
        if (fd_ == -1) {
            return failure(kReopenFailed);
        }
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (operation == kRead || operation == kWrite) {
        if (count == 0) {
            return {};
        }
        // The unsynced descriptor writes only the disk's own sectors (an image file would grow).
        if (operation == kWrite && write_fd_ >= 0 &&
            (sector > GetLastSector() || count > GetLastSector() - sector + 1)) {
            // The test above subtracts because sector + count could wrap. With last sector 999, a
            // write at 998 may have 2 sectors and one at 999 only 1.
            return failure(kUnsyncedOutsideDisk);
        }
        // A virtual device behind a raw binding gets whole pages at page offsets. In all other
        // cases only the caller's memory address decides whether data is copied.
        if (raw_number_ != -1 && virtual_) {
            return transfer_page_aligned(operation == kWrite, sector, bytes, count);
        }
        return transfer_bounced(operation == kWrite, sector, bytes, count);
    }
    if (operation == kRereadPartitionTable) {
        return reread_table();
    }
    return failure(kUnsupported);
}

// Has the kernel read the partition table again and tells the change listeners. The start and done
// messages enclose the request and need the record for the device numbers; the final volumes
// message goes out even without one.
Fdisk::Error disk_u::reread_table() {
    device_record record;
    const bool found = find_record(record);
    if (found) {
        post_change_message(change_message::kRereadStarts, record.major, record.minor);
    }
    // The disk's writes are synchronous: this only hurries the kernel's buffers before the re-read
    (void)Platform::Devices::Fsync(fd_);
    // A refusal with ENOTTY (a disk image file) or EINVAL (a loop device without partition
    // scanning, a partition's node) says that the kernel keeps no partitions of its own for the
    // node: none can be out of date.
    const bool stale = Platform::Devices::Ioctl(fd_, BLKRRPART, nullptr) != 0 && errno != ENOTTY &&
                       errno != EINVAL;
    // The disk's writes are synchronous: this only hurries the kernel's buffers after the re-read
    (void)Platform::Devices::Fsync(fd_);
    if (found) {
        post_change_message(change_message::kRereadDone, record.major, record.minor);
    }
    bool done = !stale;
    if (stale) {
        // A busy disk keeps its old partitions in the kernel: the letters may no longer match.
        const stale_partitions_report report = stale_partitions_slot().Get();
        // The installed report decides whether the stale state is acceptable. Without a report, or
        // when it answers false, the operation fails.
        done = report != nullptr && report();
    }
    if (found) {
        post_change_message(change_message::kDiskChanged, record.major, record.minor);
    }
    post_change_message(change_message::kVolumesChanged);
    return done ? Fdisk::Error() : failure(kUnsupported);
}

// Moves the last sector by a special request on a descriptor of its own, opened from the record's
// path. Returns the sector size on success and 0 on any failure, including a disk without a
// record, so move can compare the result with the bytes it still needs.
uint32_t disk_u::transfer_last_sector(bool write, uint8_t* buffer) {
    device_record record;
    if (!find_record(record)) {
        return 0;
    }
    // Without O_WRONLY the flags mean read-only, as O_RDONLY is 0.
    const int fd = Platform::Devices::Open(record.path, write ? O_SYNC | O_WRONLY : O_SYNC);
    if (fd < 0) {
        return 0;
    }
    LinuxRequests::blk_user_sector request{0, GetSectorSize(), buffer};
    const int result = Platform::Devices::Ioctl(
        fd, write ? LinuxRequests::kBlkSetLastSect : LinuxRequests::kBlkGetLastSect, &request);
    Platform::Devices::Close(fd);
    return result == 0 ? GetSectorSize() : 0;
}

// Moves bytes at a byte offset and continues after short transfers until all are done. A result of
// 0 or an error is not retried. On false, a part of the data may already have been moved.
bool disk_u::move(bool write, uint64_t offset, uint8_t* buffer, uint64_t bytes) {
    const uint64_t sector_size = GetSectorSize();
    const uint64_t device_end = (GetLastSector() + 1) * sector_size;
    // Read once, so that the test and the choice of descriptor see the same value.
    const int write_fd = write_fd_;
    const int out = write_fd >= 0 ? write_fd : fd_;
    uint64_t done = 0;
    while (done < bytes) {
        const ssize_t moved = write ? Platform::Devices::Pwrite(out, buffer + done, bytes - done,
                                                                static_cast<off_t>(offset + done))
                                    : Platform::Devices::Pread(fd_, buffer + done, bytes - done,
                                                               static_cast<off_t>(offset + done));
        if (moved > 0) {
            done += static_cast<uint64_t>(moved);
            continue;
        }
        // The block layer of some devices cannot reach the last sector by ordinary transfers.
        if (offset + bytes == device_end && bytes - done == sector_size &&
            transfer_last_sector(write, buffer + done) == sector_size) {
            // Reached only when the request ends at the end of the disk and exactly one sector is
            // missing. For the last 8 sectors of 512 bytes that means 3584 bytes moved and 512
            // left.
            return true;
        }
        return false;
    }
    return true;
}

// Uses the caller's memory as it is; transfer_bounced comes here only after checking its
// alignment.
Fdisk::Error disk_u::transfer_direct(bool write, uint64_t sector, uint8_t* buffer, uint64_t count) {
    const uint64_t sector_size = GetSectorSize();
    if (!move(write, sector * sector_size, buffer, count * sector_size)) {
        return failure(kDirectIncomplete);
    }
    return {};
}

// Memory aligned to the sector size is handed to the device directly. Other memory is copied
// through the bounce buffer piece by piece, because O_DIRECT can refuse it.
Fdisk::Error disk_u::transfer_bounced(bool write, uint64_t sector, uint8_t* buffer,
                                      uint64_t count) {
    const uint64_t sector_size = GetSectorSize();
    if (reinterpret_cast<uintptr_t>(buffer) % sector_size == 0) {
        return transfer_direct(write, sector, buffer, count);
    }
    if (!ensure_bounce_buffer()) {
        return failure(kBounceAllocation);
    }
    // With 4096-byte pages and 512-byte sectors a piece is 32 sectors, so 100 sectors go as 32,
    // 32, 32 and 4.
    const uint64_t chunk = std::max<uint64_t>(1, 4 * page_size_ / sector_size);
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(chunk, count - done);
        const uint64_t bytes = n * sector_size;
        uint8_t* caller = buffer + done * sector_size;
        if (write) {
            std::memcpy(bounce_buffer_, caller, bytes);
        }
        if (!move(write, (sector + done) * sector_size, bounce_buffer_, bytes)) {
            // Earlier pieces stay transferred: a failed write may have changed the first part of
            // the range.
            return failure(kBouncedIncomplete);
        }
        if (!write) {
            std::memcpy(caller, bounce_buffer_, bytes);
        }
        done += n;
    }
    return {};
}

// Touches the device only in whole pages at page boundaries and splits the request into head,
// middle and tail. With 8 sectors per page, 20 sectors from sector 5 become a head of 3 (5 to 7),
// a middle of 16 (8 to 23) and a tail of 1 (24).
Fdisk::Error disk_u::transfer_page_aligned(bool write, uint64_t sector, uint8_t* buffer,
                                           uint64_t count) {
    const uint64_t sector_size = GetSectorSize();
    if (!ensure_bounce_buffer()) {
        return failure(kPageBounceAllocation);
    }
    const uint64_t per_page = std::max<uint64_t>(1, page_size_ / sector_size);
    const uint64_t page_bytes = per_page * sector_size;
    // Head: the part of the first page before the request's first page boundary.
    const uint64_t in_page = sector % per_page;
    if (in_page != 0) {
        // The minimum covers a request that ends inside its first page: 2 sectors from sector 5
        // give n = 2, and nothing is left for middle and tail.
        const uint64_t n = std::min(count, per_page - in_page);
        const uint64_t page_offset = (sector - in_page) * sector_size;
        // Read for a write as well, since the whole page is written back and the sectors around
        // the request must keep their contents.
        if (!move(false, page_offset, bounce_buffer_, page_bytes)) {
            return failure(write ? kHeadReadBeforeWrite : kHeadRead);
        }
        if (write) {
            std::memcpy(bounce_buffer_ + in_page * sector_size, buffer, n * sector_size);
            if (!move(true, page_offset, bounce_buffer_, page_bytes)) {
                return failure(kHeadWrite);
            }
        } else {
            std::memcpy(buffer, bounce_buffer_ + in_page * sector_size, n * sector_size);
        }
        sector += n;
        buffer += n * sector_size;
        count -= n;
    }
    // Middle: whole pages, up to the bounce buffer's size at a time.
    const uint64_t chunk =
        per_page * std::max<uint64_t>(1, (4 * page_size_ / sector_size) / per_page);
    while (count >= per_page) {
        // Takes a full chunk or else the remaining whole pages. With chunks of 32 and pages of 8,
        // 60 sectors go as 32 and 24, and 4 remain for the tail.
        const uint64_t n = count >= chunk ? chunk : count - count % per_page;
        const uint64_t bytes = n * sector_size;
        // Whole pages are replaced completely, so no read is needed before the write.
        if (write) {
            std::memcpy(bounce_buffer_, buffer, bytes);
            if (!move(true, sector * sector_size, bounce_buffer_, bytes)) {
                return failure(kMiddleWrite);
            }
        } else {
            if (!move(false, sector * sector_size, bounce_buffer_, bytes)) {
                return failure(kMiddleRead);
            }
            std::memcpy(buffer, bounce_buffer_, bytes);
        }
        sector += n;
        buffer += bytes;
        count -= n;
    }
    // Tail: less than a page.
    if (count > 0) {
        // The sector is on a page boundary here, so the data starts at the beginning of the
        // buffer. A write reads the page first to keep the sectors behind the request.
        if (!move(false, sector * sector_size, bounce_buffer_, page_bytes)) {
            return failure(write ? kTailReadBeforeWrite : kTailRead);
        }
        if (write) {
            std::memcpy(bounce_buffer_, buffer, count * sector_size);
            if (!move(true, sector * sector_size, bounce_buffer_, page_bytes)) {
                return failure(kTailWrite);
            }
        } else {
            std::memcpy(buffer, bounce_buffer_, count * sector_size);
        }
    }
    return {};
}

// Tries the BIOS entry's geometry on the disk and keeps it only if geometry_from_bios_table
// accepts it; otherwise the earlier geometry returns. The last sector is put back in both cases,
// so the size found at opening stays in force.
void apply_bios_entry(plain_disk& disk, uint32_t index, const bios_disk_entry& entry) {
    const Fdisk::Geometry before = disk.GetGeometry();
    const uint64_t last = disk.GetLastSector();
    disk.SetGeometry(
        Fdisk::Geometry{entry.sectors_per_track(), entry.highest_head, entry.highest_cylinder()});
    // The entry is attached before the check and is not taken back if the geometry is rejected.
    if ((entry.flags & (bios_disk_entry::kParametersValid | bios_disk_entry::kValueValid)) != 0) {
        disk.set_bios_entry(&entry);
    }
    if (geometry_from_bios_table(disk)) {
        // BIOS disk numbers start at 0x80, so index 0 becomes 0x80 and index 1 becomes 0x81.
        disk.set_detected_bios(static_cast<uint8_t>(0x80 + index), true);
    } else {
        disk.SetGeometry(before);
    }
    disk.SetLastSector(last);
    recompute_cylinders(disk);
}

// Derives heads and sectors per track from the partition table in sector 0. Another sector size, a
// failed read or a table that gives no answer leaves the geometry as it was.
void disk_u::guess_geometry_from_table() {
    if (GetSectorSize() != 512 || !reserve_shared_sector_buffer(512)) {
        return;
    }
    uint8_t* sector = shared_sector_buffer();
    if (!IoOp(2, 0, sector, 1).IsEmpty()) {
        return;
    }
    uint32_t heads = 0;
    uint32_t sectors = 0;
    if (guess_mbr_geometry(sector, heads, sectors)) {
        Fdisk::Geometry value = GetGeometry();
        value.sectorsPerTrack = static_cast<uint8_t>(sectors);
        value.maxHead = static_cast<uint8_t>(heads - 1);
        SetGeometry(value);
        recompute_cylinders(*this);
    }
}

// Takes the first source that answers: the SCSI inquiry, the name request for an mdp major, then
// the record's description. If none does, a name set by open remains. It can also mark the
// caller's record as removable.
void disk_u::set_model_name(device_record& record) {
    Common::scsi_inquiry_buffer answer{};
    if (Common::scsi_inquiry(record.path.c_str(), answer)) {
        // The top bit of byte 1 is the removable-medium bit of the SCSI inquiry data; it counts
        // only for records that ask for the check.
        if (record.has(device_record::kCheckRemovable) && (answer.data[1] & 0x80) != 0) {
            record.set(device_record::kRemovable);
        }
        // Holds 8 vendor characters, a space and 16 product characters, 25 in all and without a
        // terminating zero.
        char text[25];
        std::memcpy(text, answer.data + 8, 8);
        text[8] = ' ';
        std::memcpy(text + 9, answer.data + 16, 16);
        set_display_name(text, sizeof(text));
        return;
    }
    if (is_mdp_major(record.major)) {
        const int fd = Platform::Devices::Open(record.path, O_RDONLY | O_NONBLOCK);
        if (fd >= 0) {
            char name[65] = {};
            const bool ok = Platform::Devices::Ioctl(fd, LinuxRequests::kMdpName, name) == 0;
            Platform::Devices::Close(fd);
            if (ok) {
                // The length is limited to 64, so a name that fills the buffer without a zero
                // still ends inside it.
                set_display_name(name, strnlen(name, 64));
                return;
            }
        }
    }
    if (!record.description.empty()) {
        set_display_name(record.description.data(), record.description.size());
    }
}

// When false is returned, the caller's variables are left unchanged.
bool disk_u::device_numbers(uint32_t& major, uint32_t& minor) const {
    if (!has_numbers_) {
        return false;
    }
    major = major_;
    minor = minor_;
    return true;
}

// Ties an opened disk to its table record. The id stored here is what find_record, is_gone and the
// destructor use afterwards. The disk must already be open, as sector 0 may be read. The results
// of the BIOS match are written into the caller's record.
void disk_u::attach_record(uint32_t id, device_record& record) {
    device_id_ = id;
    major_ = record.major;
    minor_ = record.minor;
    has_numbers_ = record.major != 0;
    set_name_text(record.display_name);
    set_info_text(record.path);
    // A virtual device is finished here: it gets no bus address, BIOS match, geometry guess or
    // model name.
    if (record.has(device_record::kVirtualDevice)) {
        virtual_ = true;
        return;
    }
    set_device_address(record.bus_kind, record.host, record.channel, record.target);
    device_environment& environment = device_environment::instance();
    if (!environment.bios_table().empty()) {
        if (GetSectorSize() != 512) {
            // Marking the match as done also keeps the guess below from running, which needs
            // 512-byte sectors as well.
            record.bios_match_done = 1;
        } else {
            record.mbr_checksum = mbr_adler32(this);
            record.bios_match_done = 0;
            // Each BIOS disk goes to one device only: a clone with the same sector 0 takes the
            // next equal checksum, or none.
            const int index = environment.claim_bios_entry(record.mbr_checksum, id);
            if (index >= 0) {
                apply_bios_entry(
                    *this, static_cast<uint32_t>(index),
                    bios_table_entry(environment.bios_table(), static_cast<uint32_t>(index)));
                record.bios_match_done = 1;
            }
        }
    }
    if (record.bios_match_done == 0) {
        guess_geometry_from_table();
    }
    // The record's number only fills a gap; one set by a matching BIOS entry takes precedence.
    if (effective_bios_number() == 0 && record.bios_number != 0) {
        set_detected_bios(record.bios_number, true);
    }
    set_model_name(record);
}

// Checksum of the whole sector 0, by which attach_record finds the disk's BIOS entry. A null disk,
// a missing buffer or a failed read gives 0. The sector passes through the shared buffer and
// overwrites what was there.
uint32_t mbr_adler32(stddisk* disk) {
    if (disk == nullptr) {
        return 0;
    }
    (void)disk->detect_scheme_code();
    const uint32_t size = disk->GetSectorSize();
    if (size == 0 || !reserve_shared_sector_buffer(size)) {
        return 0;
    }
    uint8_t* sector = shared_sector_buffer();
    if (!disk->IoOp(2, 0, sector, 1).IsEmpty()) {
        return 0;
    }
    return adler32_of(sector, size);
}
