// Test support: a test volume on an image file of the test's sandbox, mounted through
// OpenFileSystemDriver with the test driver's recognition entry in the ext2 slot, behind a
// counting device. The volume may start inside the image (first sector), as a partition does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file/dir.h"
#include "file/driver_hold.h"
#include "file/open_file_system_driver.h"
#include "file/testing/counting_disk.h"
#include "file/testing/image_device.h"
#include "file/testing/test_driver.h"
#include "tests/support/sandbox.h"

namespace FileTesting {

struct MountOptions {
    Syntax syntax = Syntax::kPosix;
    uint64_t firstSector = 0;
    uint64_t sectors = 16384;  // 8 MiB of 512-byte sectors
    uint32_t clusterSectors = 8;
    std::string label = "TESTVOL";
    uint32_t sectorSize = 512;
};

class MountedTestVolume {
public:
    explicit MountedTestVolume(const TestSupport::Sandbox& box, MountOptions options = {},
                               const std::string& imageName = "volume.img");
    ~MountedTestVolume();

    [[nodiscard]] FileSystemDriver& driver() const { return hold_->get(); }
    [[nodiscard]] TestVolume& volume() const { return *VolumeOf(&driver()); }
    [[nodiscard]] CountingDisk& device() const { return *counting_; }
    [[nodiscard]] const std::string& image_path() const { return imagePath_; }
    [[nodiscard]] const MountOptions& options() const { return options_; }
    // A new reference on the root, owned by the caller.
    [[nodiscard]] std::unique_ptr<rio_dir> Root() const {
        return std::unique_ptr<rio_dir>(driver().OpenRoot());
    }

private:
    MountOptions options_;
    std::string imagePath_;
    std::unique_ptr<Fdisk::ImageFileDisk> image_;
    std::unique_ptr<CountingDisk> counting_;
    ScopedRecognitionEntry entry_;
    std::unique_ptr<DriverHold> hold_;
};

}  // namespace FileTesting
