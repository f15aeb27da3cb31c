/*
 * Wraps an opened image in a plain disk. The factories return null when the open fails, so the
 * constructor can count on a device and copies its sector size, last sector and geometry once.
 * Transfers then go to that device unchanged, while the exclusive open answers from a counter the
 * test sets.
 */
#include "disk_admin/testing/image_disk.h"

#include <sys/stat.h>

#include "fdisk/ver2/testing/open_image.h"
#include "platform/devices.h"

namespace DaTesting {

std::unique_ptr<ImageDisk> ImageDisk::Open(std::string_view path, uint32_t sectorSize) {
    Fdisk::Error error;
    auto image = Fdisk::ImageFileDisk::Open(path, error, sectorSize);
    if (!image)
        return nullptr;
    // make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<ImageDisk>(new ImageDisk(std::move(image)));
}

std::unique_ptr<ImageDisk> ImageDisk::OpenHost(const std::string& hostPath, uint32_t sectorSize) {
    Fdisk::Error error;
    auto image = Fdisk::Testing::OpenImage(hostPath, error, sectorSize);
    if (!image)
        return nullptr;
    return std::unique_ptr<ImageDisk>(new ImageDisk(std::move(image)));
}

ImageDisk::ImageDisk(std::unique_ptr<Fdisk::ImageFileDisk> image) : image_(std::move(image)) {
    (void)set_sector_size(image_->GetSectorSize());
    SetLastSector(image_->GetLastSector());
    SetGeometry(image_->GetGeometry());
    set_present(true);
}

Fdisk::Error ImageDisk::device_io(int32_t operation, uint64_t sector, void* buffer,
                                  uint64_t count) {
    return image_->IoOp(operation, sector, buffer, count);
}

bool ImageDisk::is_gone() {
    ++goneChecks;
    struct stat status {};
    return Platform::Devices::Stat(image_->GetPath(), &status) != 0;
}

bool ImageDisk::try_exclusive_open(const char16_t*, bool) {
    ++exclusiveOpens;
    // With busyOpens at 2, three calls answer false, false, true, and exclusiveOpens ends at 3
    // because failed tries count too.
    if (busyOpens == 0)
        return true;
    --busyOpens;
    return false;
}

}  // namespace DaTesting
