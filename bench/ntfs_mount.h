// Benchmark support: an NTFS image mounted through the program's NTFS driver, by record number.
#pragma once

#include <memory>
#include <string>

#include "bench/file_disk.h"
#include "file/filesys/ntfs/ntfs_driver.h"

namespace Bench {

// The image as a device and the driver over all of it; the program stops when either fails.
struct MountedNtfs {
    MountedNtfs(const std::string& image, const char* program) {
        Fdisk::Error error;
        device = Fdisk::ImageFileDisk::Open(image, error);
        Check(device != nullptr, program, "opening the image");
        driver.reset(
            ntfs::NTFSDriver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr));
        Check(driver != nullptr, program, "mounting");
    }
    ntfs::NTFSDriver& ntfs() { return static_cast<ntfs::NTFSDriver&>(*driver); }

    std::unique_ptr<Fdisk::ImageFileDisk> device;
    std::unique_ptr<FileSystemDriver> driver;  // dropped first: it writes through the device
};

}  // namespace Bench
