/*
 * Builds a mounted volume from the bottom up: image file, format, counting device, driver, and
 * last the hold through which the driver is reached. A step that fails throws.
 */
#include "file/testing/mounted_test_volume.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace FileTesting {

MountedTestVolume::MountedTestVolume(const TestSupport::Sandbox& box, MountOptions options,
                                     const std::string& imageName)
    : options_(std::move(options)),
      imagePath_(box.File(imageName)),
      entry_(RecognitionSlot::kExt2, &RecognizeTestVolume) {
    // The image also covers the sectors before the volume: a start at 63 with 16384 sectors of 512
    // bytes makes 16447 * 512 = 8420864 bytes.
    image_ = MakeImageDevice(box, imageName,
                             (options_.firstSector + options_.sectors) * options_.sectorSize,
                             options_.sectorSize);
    if (image_ == nullptr) {
        throw std::runtime_error("the image cannot be opened");
    }
    const Fdisk::Error format = FormatTestVolume(
        *image_, options_.firstSector, options_.clusterSectors, options_.syntax, options_.label);
    if (format) {
        throw std::runtime_error("the test volume cannot be formatted");
    }
    // Comes after the formatting, so the header write is not in the counts.
    counting_ = std::make_unique<CountingDisk>(*image_);
    FileSystemDriver* driver =
        OpenFileSystemDriver(counting_.get(), options_.firstSector, options_.sectors);
    if (driver == nullptr) {
        throw std::runtime_error("the test volume is not recognised");
    }
    hold_ = std::make_unique<DriverHold>(*driver);
}

MountedTestVolume::~MountedTestVolume() {
    hold_.reset();
}

}  // namespace FileTesting
