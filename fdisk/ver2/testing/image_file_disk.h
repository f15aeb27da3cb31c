// Test support: a sector device over a regular image file, or over a loop device a test made of
// one. An image has sector size 512 and the size from stat; a loop device reports both through
// the block-device requests. The geometry is synthesised: 255 heads, 63 sectors per track and the
// highest cylinder that the last sector lies in, as the disk layer does where the device gives
// none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Testing {

class ImageFileDisk : public SimpleDisk {
public:
    static constexpr uint32_t kSectorSize = 512;

    // Opens the image or loop device for reading and writing; null with error set when that
    // fails or the file holds less than one sector.
    static std::unique_ptr<ImageFileDisk> Open(const std::string& path, Error& error);
    ~ImageFileDisk() override;

    // Reads and writes whole sectors inside the image; a range past the last sector fails with
    // EINVAL and transfers nothing. Re-reading the partition table has nothing to do here.
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;

private:
    explicit ImageFileDisk(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace Fdisk::Testing
