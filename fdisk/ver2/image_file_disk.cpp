#include "fdisk/ver2/image_file_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/sector_range.h"
#include "platform/devices.h"

namespace Fdisk {

namespace {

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

bool IsPowerOfTwo(uint64_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

std::unique_ptr<ImageFileDisk> ImageFileDisk::Open(std::string_view path, Error& error,
                                                   uint32_t sectorSize) {
    error = Error();
    if (sectorSize != 512 && sectorSize != 4096) {
        error = DeviceFailure(kTagBadSectorSize, EINVAL);
        return nullptr;
    }
    const int handle = Platform::Devices::Open(path, O_RDWR);
    if (handle < 0) {
        error = DeviceFailure(kTagOpen, errno);
        return nullptr;
    }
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
        disk->identity_ = {static_cast<uint64_t>(status.st_rdev), 0};
        int reported = 0;
        if (Platform::Devices::Ioctl(handle, BLKGETSIZE64, &bytes) != 0) {
            error = DeviceFailure(kTagDeviceSize, errno);
        } else if (Platform::Devices::Ioctl(handle, BLKSSZGET, &reported) != 0) {
            error = DeviceFailure(kTagDeviceSectorSize, errno);
        } else if (reported < 512 || !IsPowerOfTwo(static_cast<uint32_t>(reported))) {
            error = DeviceFailure(kTagDeviceSectorSize, EINVAL);
        } else {
            sectorSize = static_cast<uint32_t>(reported);
        }
    }
    if (!error && bytes < sectorSize)
        error = DeviceFailure(kTagTooSmall, EINVAL);
    if (error)
        return nullptr;
    const uint64_t last = bytes / sectorSize - 1;
    disk->SetSectorSize(sectorSize);
    disk->SetLastSector(last);
    disk->SetGeometry(AdvancedLocus(kSectorsPerTrack, kHighestHead, last).GetGeometry());
    return disk;
}

ImageFileDisk::~ImageFileDisk() {
    Platform::Devices::Close(handle_);
}

Error ImageFileDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (operation == kRereadPartitionTable)
        return Error();
    if (operation != kRead && operation != kWrite)
        return Error(kTagBadOperation, Codes::kNotImplemented);
    uint64_t bytes = 0;
    if (!SectorRangeFits(first, count, GetLastSector(), GetSectorSize(), bytes))
        return DeviceFailure(kTagOutside, EINVAL);
    auto* data = static_cast<uint8_t*>(buffer);
    uint64_t offset = first * GetSectorSize();
    while (bytes > 0) {
        const size_t length = static_cast<size_t>(std::min(bytes, kLargestCall));
        const off_t at = static_cast<off_t>(offset);
        const ssize_t done = operation == kRead
                                 ? Platform::Devices::Pread(handle_, data, length, at)
                                 : Platform::Devices::Pwrite(handle_, data, length, at);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return DeviceFailure(operation == kRead ? kTagRead : kTagWrite, errno);
        }
        // The image ended early (cut short after it was opened).
        if (done == 0)
            return DeviceFailure(kTagEndOfFile, EIO);
        data += done;
        offset += static_cast<uint64_t>(done);
        bytes -= static_cast<uint64_t>(done);
    }
    return Error();
}

}  // namespace Fdisk
