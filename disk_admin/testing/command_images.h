// Test support: an emulated computer over two sfdisk images as the local computer of a layer
// started with the given flags. Disk 1 (BIOS 0x80): primaries 1 (bootable, FAT16), 2 (NTFS
// type), an extended partition 3 with logicals 5 (Linux) and 6 (FAT32 LBA); disk 2 (BIOS 0x81):
// one FAT32 partition. The layer is shut down at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "disk_admin/testing/loop_device.h"
#include "tests/support/sandbox.h"

class da_computer;
class holder;
class stddisk;

namespace DaTesting {

class CommandImages {
public:
    static constexpr uint64_t kImageBytes = 8ull << 20;

    // flags: the da_init flag word. With loop, disk 1 is read through a loop device over its
    // image (for the oracles that want a block device). The journal is empty afterwards. Disk 2
    // has second_bytes (a larger disk leaves whole cylinders free behind its partition). With
    // second_device (a block device of this machine, such as a device-mapper map a test made),
    // disk 2 is that device, labelled as the image would be, and second_bytes is not used. A
    // second_layout (an sfdisk script) replaces disk 2's one FAT32 partition.
    explicit CommandImages(uint32_t flags, bool loop = false, uint64_t second_bytes = kImageBytes,
                           const std::string& second_device = std::string(),
                           const std::string& second_layout = std::string());
    ~CommandImages();

    [[nodiscard]] da_computer* Computer() const { return computer_; }
    [[nodiscard]] uint32_t ComputerId() const;
    // Disk n (1 or 2) of the computer, and its serial id.
    [[nodiscard]] stddisk* Disk(uint32_t n) const;
    [[nodiscard]] uint32_t DiskId(uint32_t n) const;
    // The holder of the disk with the partition number (as sfdisk numbers it), and its id.
    [[nodiscard]] holder* Partition(uint32_t disk, uint32_t number) const;
    [[nodiscard]] uint32_t PartitionId(uint32_t disk, uint32_t number) const;
    // The image file (or the block device) of disk n on this machine.
    [[nodiscard]] std::string Image(uint32_t n) const { return images_.at(n - 1); }
    // The loop device of disk 1, or null.
    [[nodiscard]] const LoopDevice* Loop() const { return loop_.get(); }
    // Copies of both images, and whether the images are `cmp`-identical to them.
    void KeepCopies() const;
    [[nodiscard]] bool SameAsCopies() const;

    TestSupport::Sandbox box;

private:
    std::unique_ptr<TestSupport::ScopedRoot> root_;
    std::unique_ptr<LoopDevice> loop_;
    std::vector<std::string> images_;
    da_computer* computer_ = nullptr;
};

// The journal as (command, argument) pairs.
[[nodiscard]] std::vector<std::pair<uint32_t, uint64_t>> JournalEntries();

}  // namespace DaTesting
