// Test support: a plain disk over an image file (or a scripted node) of the test's root, opened
// as the image-file sector device. Its stop check asks whether the node is still there; its
// number, sector offset and question word are the test's to choose, and it counts the stop
// checks and duplicate-signature calls it gets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "disk_admin/disk/plain_disk.h"
#include "fdisk/ver2/image_file_disk.h"

namespace DaTesting {

class ImageDisk : public plain_disk {
public:
    // Null when the image cannot be opened.
    static std::unique_ptr<ImageDisk> Open(std::string_view path, uint32_t sectorSize = 512);
    // An image file or loop device by its path on this machine (not through the path root).
    static std::unique_ptr<ImageDisk> OpenHost(const std::string& hostPath,
                                               uint32_t sectorSize = 512);

    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    [[nodiscard]] bool is_gone() override;
    [[nodiscard]] uint64_t sector_offset() const override { return offset; }
    [[nodiscard]] uint32_t question_word() const override { return word; }
    [[nodiscard]] uint32_t disk_number() const override { return number; }
    void on_duplicate_signature() override { ++duplicateCalls; }
    [[nodiscard]] bool try_exclusive_open(const char16_t* open_files, bool owned) override;
    void on_hold_released() override { ++holdReleases; }

    [[nodiscard]] Fdisk::ImageFileDisk& Image() { return *image_; }

    uint64_t offset = 0;
    uint32_t word = 0;
    uint32_t number = 0;
    // try_exclusive_open fails this many times before it succeeds.
    uint32_t busyOpens = 0;
    uint32_t exclusiveOpens = 0;
    uint32_t holdReleases = 0;
    uint32_t goneChecks = 0;
    uint32_t duplicateCalls = 0;

private:
    explicit ImageDisk(std::unique_ptr<Fdisk::ImageFileDisk> image);
    std::unique_ptr<Fdisk::ImageFileDisk> image_;
};

}  // namespace DaTesting
