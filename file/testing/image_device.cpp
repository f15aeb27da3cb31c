/*
 * Creates an image file in a sandbox and opens it as a sector device while the path root is
 * switched to that sandbox.
 */
#include "file/testing/image_device.h"

#include <gtest/gtest.h>

namespace FileTesting {

std::unique_ptr<Fdisk::ImageFileDisk> MakeImageDevice(const TestSupport::Sandbox& box,
                                                      const std::string& name, uint64_t bytes,
                                                      uint32_t sectorSize) {
    box.MakeImage(name, bytes);
    TestSupport::ScopedRoot root(box.path());
    Fdisk::Error error;
    std::unique_ptr<Fdisk::ImageFileDisk> device =
        Fdisk::ImageFileDisk::Open("/" + name, error, sectorSize);
    // A non-fatal check: the caller still receives the null and has to test for it.
    EXPECT_NE(device, nullptr) << "opening " << name << ": code " << error.GetCode();
    return device;
}

}  // namespace FileTesting
