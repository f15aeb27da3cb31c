/*
 * Turns sector requests into positioned reads and writes on one open file handle. Open checks what
 * the path leads to, works out the sector size and the last sector, and hands out a disk only when
 * all of that succeeded; the transfers rely on those values for their range checks. IoOp moves a
 * plain single buffer itself and passes the rest to IoOpVector, which also decides how a bad
 * request is refused. Both loop until the whole request is done, taking up short transfers where
 * they stopped. The file position is not used, as each call is given its own offset.
 */
#include "fdisk/ver2/image_file_disk.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/sector_range.h"
#include "platform/devices.h"

namespace Fdisk {

namespace {

// The tag tells which check or call failed, since nearly all the refusals here share the code
// kIoRefused.
constexpr uint64_t kTagOpen = 0x1D6A51F0C3B80001ull;
constexpr uint64_t kTagStatus = 0x1D6A51F0C3B80002ull;
constexpr uint64_t kTagNotADisk = 0x1D6A51F0C3B80003ull;
constexpr uint64_t kTagDeviceSize = 0x1D6A51F0C3B80004ull;
constexpr uint64_t kTagDeviceSectorSize = 0x1D6A51F0C3B80005ull;
constexpr uint64_t kTagTooSmall = 0x1D6A51F0C3B80006ull;
constexpr uint64_t kTagBadSectorSize = 0x1D6A51F0C3B80007ull;
constexpr uint64_t kTagBadOperation = 0x1D6A51F0C3B80008ull;
constexpr uint64_t kTagOutside = 0x1D6A51F0C3B80009ull;
constexpr uint64_t kTagRead = 0x1D6A51F0C3B8000Aull;
constexpr uint64_t kTagWrite = 0x1D6A51F0C3B8000Bull;
constexpr uint64_t kTagEndOfFile = 0x1D6A51F0C3B8000Cull;

// One call moves at most this much, well inside what pread and pwrite take.
constexpr uint64_t kLargestCall = 1ull << 30;

// A refusal of the device with the C library's error number as its cause.
Error DeviceFailure(uint64_t tag, int errorNumber) {
    Error error(tag, Codes::kIoRefused);
    error.SetSystemCause(errorNumber);
    return error;
}

// A power of two has a single bit set, so taking away 1 clears it: 4096 & 4095 is 0, while 768 &
// 767 leaves 512.
bool IsPowerOfTwo(uint64_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// What a transfer call that moved nothing means: no error when it was interrupted (it is made
// again), else the failure. A call that moves 0 bytes met the image's end (cut short after it
// was opened).
Error CallFailure(ssize_t done, int32_t operation) {
    // A call that returns 0 does not set errno, so a fixed EIO stands in for it.
    if (done == 0)
        return DeviceFailure(kTagEndOfFile, EIO);
    // The callers take the empty error as the sign to repeat the call from the same place. errno
    // must still be that of the transfer, so no other call may come between the two.
    if (errno == EINTR)
        return Error();
    return DeviceFailure(operation == SimpleDisk::kRead ? kTagRead : kTagWrite, errno);
}

}  // namespace

std::unique_ptr<ImageFileDisk> ImageFileDisk::Open(std::string_view path, Error& error,
                                                   uint32_t sectorSize) {
    error = Error();
    // Checked before the path is opened, so a bad size is refused for a block device too, although
    // its own size would replace the one asked for.
    if (sectorSize != 512 && sectorSize != 4096) {
        error = DeviceFailure(kTagBadSectorSize, EINVAL);
        return nullptr;
    }
    const int handle = Platform::Devices::Open(path, O_RDWR);
    if (handle < 0) {
        error = DeviceFailure(kTagOpen, errno);
        return nullptr;
    }
    // The disk owns the handle from here on, so every later return of null closes it through the
    // destructor. It starts as an image file, and the block-device branch below corrects that.
    std::unique_ptr<ImageFileDisk> disk(new ImageFileDisk(handle, std::string(path), false));
    struct stat status {};
    uint64_t bytes = 0;
    if (Platform::Devices::Fstat(handle, &status) != 0) {
        error = DeviceFailure(kTagStatus, errno);
    } else if (S_ISREG(status.st_mode)) {
        bytes = static_cast<uint64_t>(status.st_size);
        disk->identity_ = {static_cast<uint64_t>(status.st_dev),
                           static_cast<uint64_t>(status.st_ino)};
    } else if (!S_ISBLK(status.st_mode)) {
        error = DeviceFailure(kTagNotADisk, EINVAL);
    } else {
        disk->blockDevice_ = true;
        // st_rdev is the number of the device itself; st_dev would name the file system that holds
        // the node.
        disk->identity_ = {static_cast<uint64_t>(status.st_rdev), 0};
        int reported = 0;
        if (Platform::Devices::Ioctl(handle, BLKGETSIZE64, &bytes) != 0) {
            error = DeviceFailure(kTagDeviceSize, errno);
        } else if (Platform::Devices::Ioctl(handle, BLKSSZGET, &reported) != 0) {
            error = DeviceFailure(kTagDeviceSectorSize, errno);
        } else if (reported < 512 || !IsPowerOfTwo(static_cast<uint32_t>(reported))) {
            // The int must be checked before it is used as a divisor and a sector size. A report
            // of 768 is refused here because it is no power of two.
            error = DeviceFailure(kTagDeviceSectorSize, EINVAL);
        } else {
            sectorSize = static_cast<uint32_t>(reported);
        }
    }
    // Without this check, a device of less than one sector would make the subtraction below wrap
    // round to a huge last sector.
    if (!error && bytes < sectorSize)
        error = DeviceFailure(kTagTooSmall, EINVAL);
    if (error)
        return nullptr;
    // The division drops a partial sector at the end: 8192 * 4096 + 100 bytes in 4096-byte sectors
    // give 8191 as the last one.
    const uint64_t last = bytes / sectorSize - 1;
    disk->SetSectorSize(sectorSize);
    disk->SetLastSector(last);
    // A cylinder holds 255 * 63 = 16065 sectors, so a last sector of 16064 still lies in cylinder
    // 0 and 16065 lies in cylinder 1.
    disk->SetGeometry(AdvancedLocus(kSectorsPerTrack, kHighestHead, last).GetGeometry());
    return disk;
}

ImageFileDisk::~ImageFileDisk() {
    Platform::Devices::Close(handle_);
}

Error ImageFileDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    uint64_t bytes = 0;
    // SectorRangeFits also sets bytes, the length that the loop below counts down.
    if ((operation != kRead && operation != kWrite) ||
        !SectorRangeFits(first, count, GetLastSector(), GetSectorSize(), bytes) ||
        bytes > kLargestCall) {
        // IoOpVector refuses what is invalid, answers the re-read request and splits what is too
        // large for one call.
        const IoPiece whole{buffer, count};
        return IoOpVector(operation, first, &whole, 1);
    }
    // One buffer of at most one call's bytes, the transfer of nearly every cached run: moved
    // without building a vector.
    auto* at = static_cast<uint8_t*>(buffer);
    auto offset = static_cast<off_t>(first * GetSectorSize());
    while (bytes > 0) {
        const ssize_t done = operation == kRead
                                 ? Platform::Devices::Pread(handle_, at, bytes, offset)
                                 : Platform::Devices::Pwrite(handle_, at, bytes, offset);
        if (done <= 0) {
            const Error failure = CallFailure(done, operation);
            if (failure)
                return failure;
            continue;
        }
        at += done;
        offset += done;
        bytes -= static_cast<uint64_t>(done);
    }
    return Error();
}

Error ImageFileDisk::IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                size_t count) {
    // Answered before the operation check, which would refuse it as not implemented.
    if (operation == kRereadPartitionTable)
        return Error();
    if (operation != kRead && operation != kWrite)
        return Error(kTagBadOperation, Codes::kNotImplemented);
    uint64_t sectors = 0;
    for (size_t i = 0; i < count; ++i) {
        // Tests before adding, so that counts such as 2 and UINT64_MAX cannot wrap to a small sum
        // that passes the range check. The total is checked before the first transfer, so a
        // refused request moves nothing.
        if (pieces[i].count > UINT64_MAX - sectors)
            return DeviceFailure(kTagOutside, EINVAL);
        sectors += pieces[i].count;
    }
    uint64_t bytes = 0;
    if (!SectorRangeFits(first, sectors, GetLastSector(), GetSectorSize(), bytes))
        return DeviceFailure(kTagOutside, EINVAL);
    const uint64_t sectorSize = GetSectorSize();
    uint64_t offset = first * sectorSize;
    // The place reached: the piece, and the bytes of it already moved.
    size_t piece = 0;
    uint64_t within = 0;
    // The buffers of one call live on the stack (no allocation on every transfer); a request of
    // more pieces takes more calls.
    constexpr size_t kBuffersPerCall = 64;
    // The system refuses a vectored call with more than IOV_MAX buffers.
    static_assert(kBuffersPerCall <= IOV_MAX);
    struct iovec vector[kBuffersPerCall];
    while (bytes > 0) {
        // The next call's buffers, from the place reached, within what one call moves.
        size_t buffers = 0;
        uint64_t length = 0;
        for (size_t i = piece; i < count && buffers < kBuffersPerCall && length < kLargestCall;
             ++i) {
            // Only the piece where the last call stopped has bytes to skip; those after it start
            // at their beginning.
            const uint64_t skip = i == piece ? within : 0;
            const uint64_t n = std::min(pieces[i].count * sectorSize - skip, kLargestCall - length);
            // An empty piece takes no place in the vector.
            if (n == 0)
                continue;
            vector[buffers++] = {static_cast<uint8_t*>(pieces[i].buffer) + skip, n};
            length += n;
        }
        const off_t at = static_cast<off_t>(offset);
        ssize_t done = 0;
        if (buffers == 1) {  // one buffer: a plain transfer
            done =
                operation == kRead
                    ? Platform::Devices::Pread(handle_, vector[0].iov_base, vector[0].iov_len, at)
                    : Platform::Devices::Pwrite(handle_, vector[0].iov_base, vector[0].iov_len, at);
        } else {
            const int used = static_cast<int>(buffers);
            done = operation == kRead ? Platform::Devices::Preadv(handle_, vector, used, at)
                                      : Platform::Devices::Pwritev(handle_, vector, used, at);
        }
        if (done <= 0) {
            const Error failure = CallFailure(done, operation);
            if (failure)
                return failure;
            // The place has not moved, so the next round builds the same buffers again.
            continue;
        }
        offset += static_cast<uint64_t>(done);
        bytes -= static_cast<uint64_t>(done);
        // Steps the place on by what the call moved.
        uint64_t moved = static_cast<uint64_t>(done);
        while (moved > 0) {
            // With pieces of 5, 0 and 17 sectors of 512 bytes, a call that moved 3000 bytes uses
            // up the first 2560, passes the empty piece with nothing left in it, and stops 440
            // bytes into the third. The next call starts there.
            const uint64_t left = pieces[piece].count * sectorSize - within;
            if (moved < left) {
                within += moved;
                break;
            }
            moved -= left;
            ++piece;
            within = 0;
        }
    }
    return Error();
}

}  // namespace Fdisk
