// Fdisk::ImageFileDisk: a sector device over a disk image file, or over a block device such as
// a loop device made of one, reached through the device facade (so its path goes through the
// path root). An image file has the sector size its opener asks for (512 or 4096 bytes) and the
// size from its status; a block device reports both through the block-device requests. The
// geometry is synthesised, as for every disk where the device gives none: 255 heads, 63 sectors
// per track and the highest cylinder that the last sector lies in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

class ImageFileDisk : public SimpleDisk {
public:
    static constexpr uint32_t kDefaultSectorSize = 512;
    static constexpr uint8_t kSectorsPerTrack = 63;
    static constexpr uint8_t kHighestHead = 254;

    // Opens the boot-medium path for reading and writing. Null, with error set, when it cannot be
    // opened, is neither a regular file nor a block device, holds less than one sector, or when
    // the sector size asked for an image is neither 512 nor 4096. A block device's own sector
    // size wins over the one asked.
    static std::unique_ptr<ImageFileDisk> Open(std::string_view path, Error& error,
                                               uint32_t sectorSize = kDefaultSectorSize);
    ~ImageFileDisk() override;
    ImageFileDisk(const ImageFileDisk&) = delete;
    ImageFileDisk& operator=(const ImageFileDisk&) = delete;

    // Reads and writes whole sectors inside the device; a range past the last sector is refused
    // and transfers nothing. A transfer that the device cuts short goes on from where it stopped.
    // Re-reading the partition table has nothing to do here.
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;
    // The same for data in several buffers, moved by vectored transfers (as many buffers as one
    // call takes at a time).
    [[nodiscard]] Error IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                   size_t count) override;

    [[nodiscard]] const std::string& GetPath() const { return path_; }
    [[nodiscard]] bool IsBlockDevice() const { return blockDevice_; }
    // What the device is, whatever path opened it: the file's device and inode numbers, or the
    // block device's own number (with inode 0). Two disks opened on one file answer the same.
    [[nodiscard]] std::pair<uint64_t, uint64_t> GetIdentity() const { return identity_; }

private:
    ImageFileDisk(int handle, std::string path, bool blockDevice)
        : handle_(handle), path_(std::move(path)), blockDevice_(blockDevice) {}

    int handle_;
    std::string path_;
    bool blockDevice_;
    std::pair<uint64_t, uint64_t> identity_{0, 0};
};

}  // namespace Fdisk
