/*
 * Serves volume roots to the relocation code from test images or test functions. The opener hook
 * is a plain function without an object, so it finds the current instance through a file-level
 * pointer set in the constructor and cleared in the destructor. An image is opened as a disk and
 * given to a file-system driver; an unknown handle or a failed open gives null.
 */
#include "dirizu_zudivezed/testing/test_volumes.h"

#include <gtest/gtest.h>

#include "file/open_file_system_driver.h"
#include "tests/support/sandbox.h"

namespace RelocTesting {

namespace {

TestVolumes* installed = nullptr;

}  // namespace

TestVolumes::TestVolumes() : opener_(&TestVolumes::Open) {
    installed = this;
}

TestVolumes::~TestVolumes() {
    installed = nullptr;
}

void TestVolumes::AddImage(uint32_t handle, const std::string& imagePath) {
    images_[handle] = imagePath;
}

void TestVolumes::AddRoot(uint32_t handle, std::function<rio_dir*()> open) {
    roots_[handle] = std::move(open);
}

rio_dir* TestVolumes::Open(uint32_t volume, uint32_t flag) {
    EXPECT_EQ(flag, 0u);
    return installed == nullptr ? nullptr : installed->OpenVolume(volume);
}

rio_dir* TestVolumes::OpenVolume(uint32_t volume) {
    // A handle registered both ways is served by its function, not by its image.
    if (const auto root = roots_.find(volume); root != roots_.end()) {
        return root->second();
    }
    const auto image = images_.find(volume);
    if (image == images_.end()) {
        return nullptr;
    }
    TestSupport::ScopedRoot hostRoot("/");
    Fdisk::Error error;
    std::unique_ptr<Fdisk::ImageFileDisk> device = Fdisk::ImageFileDisk::Open(image->second, error);
    if (device == nullptr) {
        return nullptr;
    }
    // The count is the last sector plus one: a last sector of 2047 gives 2048 sectors.
    FileSystemDriver* driver = OpenFileSystemDriver(device.get(), 0, device->GetLastSector() + 1);
    if (driver == nullptr) {
        return nullptr;
    }
    devices_.push_back(std::move(device));
    // The root holds the driver; the driver goes (writing back what it holds) with the last
    // object made from it.
    return driver->OpenRoot();
}

}  // namespace RelocTesting
