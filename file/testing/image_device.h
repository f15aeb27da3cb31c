// Test support: a disk image in a test's sandbox, opened as the image-file sector device. The
// device reaches its file through the path root, which points at the sandbox while it opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fdisk/ver2/image_file_disk.h"
#include "tests/support/sandbox.h"

namespace FileTesting {

// Makes a zero-filled image of the size under the name and opens it; fails the test when that
// cannot be done.
[[nodiscard]] std::unique_ptr<Fdisk::ImageFileDisk> MakeImageDevice(
    const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
    uint32_t sectorSize = Fdisk::ImageFileDisk::kDefaultSectorSize);

}  // namespace FileTesting
