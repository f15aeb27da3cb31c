#include "fdisk/ver2/testing/image_file_disk.h"

#include <fcntl.h>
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
    if (::fstat(fd, &st) != 0) {
        failure = errno;
    } else if (!S_ISREG(st.st_mode) || st.st_size < kSectorSize) {
        failure = EINVAL;
    }
    if (failure != 0) {
        error = Common::Error::System(failure);
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ImageFileDisk> disk(new ImageFileDisk(fd));
    const uint64_t sectors = static_cast<uint64_t>(st.st_size) / kSectorSize;
    disk->SetSectorSize(kSectorSize);
    disk->SetLastSector(sectors - 1);
    disk->SetGeometry(kSectorsPerTrack, kHighestHead,
                      sectors / (uint64_t{kSectorsPerTrack} * (kHighestHead + 1u)));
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
            if (errno == EINTR)
                continue;
            return Error(Common::Error::System(errno));
        }
        if (done == 0)
            return Error(kTagShort, Codes::kIoRefused);
        data += done;
        offset += done;
        bytes -= static_cast<uint64_t>(done);
    }
    return Error();
}

}  // namespace Fdisk::Testing
