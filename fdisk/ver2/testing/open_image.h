// Test support: opens an image file or a loop device that a test made, by its path on this
// machine, as the image-file sector device. The device reaches nodes through the path root, so
// the root points at the image's own folder while it opens (and is restored afterwards); the
// disk's path is then "/" and the file's name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fdisk/ver2/image_file_disk.h"

namespace Fdisk::Testing {

std::unique_ptr<ImageFileDisk> OpenImage(const std::string& hostPath, Error& error,
                                         uint32_t sectorSize = ImageFileDisk::kDefaultSectorSize);

}  // namespace Fdisk::Testing
