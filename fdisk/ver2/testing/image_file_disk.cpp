/*
 * Serves sector requests from a file descriptor. Open finds the size and sector size, stores them
 * with a made-up geometry in the base class and hands the descriptor to the object, whose
 * destructor closes it. IoOp has CheckRequest refuse bad requests, then transfers until all bytes
 * have moved.
 */
#include "fdisk/ver2/testing/image_file_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fdisk/ver2/testing/io_range.h"

namespace Fdisk::Testing {

namespace {
constexpr uint64_t kTagShort = 0x7E57000000000102ull;
constexpr uint8_t kSectorsPerTrack = 63;
constexpr uint8_t kHighestHead = 254;
}  // namespace

std::unique_ptr<ImageFileDisk> ImageFileDisk::Open(const std::string& path, Error& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = Common::Error::System(errno);
        return nullptr;
    }
    struct stat st {};
    int failure = 0;
    uint64_t bytes = 0;
    int sectorSize = kSectorSize;
    if (::fstat(fd, &st) != 0) {
        failure = errno;
    } else if (S_ISREG(st.st_mode)) {
        bytes = static_cast<uint64_t>(st.st_size);
    } else if (!S_ISBLK(st.st_mode)) {
        failure = EINVAL;
    } else if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ::ioctl(fd, BLKSSZGET, &sectorSize) != 0) {
        failure = errno;
    }
    // At least one whole sector is needed, or the subtraction for the last sector below would wrap
    // around.
    if (failure == 0 && (sectorSize <= 0 || bytes < static_cast<uint64_t>(sectorSize)))
        failure = EINVAL;
    if (failure != 0) {
        // The code was saved from errno earlier, since closing may change errno.
        error = Common::Error::System(failure);
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ImageFileDisk> disk(new ImageFileDisk(fd));
    const uint64_t last = bytes / static_cast<uint32_t>(sectorSize) - 1;
    disk->SetSectorSize(static_cast<uint32_t>(sectorSize));
    disk->SetLastSector(last);
    // For a 1 GiB image the last sector is 2097151; divided by 255 heads that is 8224, and by 63
    // sectors 130, the highest cylinder.
    disk->SetGeometry(
        {kSectorsPerTrack, kHighestHead, (last / (kHighestHead + 1u)) / kSectorsPerTrack});
    error = Error();
    return disk;
}

ImageFileDisk::~ImageFileDisk() {
    ::close(fd_);
}

Error ImageFileDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    uint64_t bytes = 0;
    const Error refused = CheckRequest(*this, operation, first, count, bytes);
    if (refused || operation == kRereadPartitionTable)
        return refused;
    auto* data = static_cast<uint8_t*>(buffer);
    off_t offset = static_cast<off_t>(first * GetSectorSize());
    while (bytes > 0) {
        const ssize_t done = operation == kRead ? ::pread(fd_, data, bytes, offset)
                                                : ::pwrite(fd_, data, bytes, offset);
        if (done < 0) {
            // An interrupted call moved nothing, so the same piece is tried again.
            if (errno == EINTR)
                continue;
            return Error(Common::Error::System(errno));
        }
        // No progress, for example when the file was shortened after Open; without this return the
        // loop would never end.
        if (done == 0)
            return Error(kTagShort, Codes::kIoRefused);
        data += done;
        offset += done;
        bytes -= static_cast<uint64_t>(done);
    }
    return Error();
}

}  // namespace Fdisk::Testing
