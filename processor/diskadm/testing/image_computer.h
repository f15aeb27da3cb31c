// Test support: the disk-administration layer started over an emulated computer whose disks are
// sfdisk images (or loop devices over them) that the test describes; or over the local computer
// of a sandbox whose only disks are loop devices over those images, found by the layer's own
// scan. The layer is shut down at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include "disk_admin/device/device_table.h"
#include "disk_admin/testing/loop_device.h"
#include "tests/support/sandbox.h"

class da_computer;
class device_environment;
class holder;
class stddisk;

namespace DaProcessorTesting {

// The text as UTF-8, for comparisons with the tools' output.
inline std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct ImageDisk {
    std::string script;  // the sfdisk script of the table
    uint64_t bytes = 8ull << 20;
    uint32_t sectorSize = 512;
    uint8_t bios = 0x80;
    uint32_t bus = 3;  // the interface type and address the layer reads as ids 224-227
    uint32_t host = 0;
    uint32_t busNumber = 0;
    uint32_t target = 0;
    bool loop = false;  // read through a loop device (needed for 4096-byte sectors)
    // Fills the image (through the loop device when there is one) after its table is written and
    // before the layer reads it.
    std::function<void(const TestSupport::Sandbox& box, const std::string& image)> fill;
};

// Which computer the layer runs over.
enum class ComputerKind {
    kEmulated,  // the disks' images (or loop devices) as an emulated computer's disks
    // The sandbox's local computer: every disk a loop device (its `loop` and BIOS fields aside)
    // that the layer's scan finds in the sandbox's /proc/partitions and /dev.
    kLocal,
};

class ImageComputer {
public:
    explicit ImageComputer(const std::vector<ImageDisk>& disks, uint32_t flags = 0x100,
                           ComputerKind kind = ComputerKind::kEmulated);
    ~ImageComputer();

    [[nodiscard]] stddisk* Disk(uint32_t n) const;  // 1-based
    [[nodiscard]] holder* Partition(uint32_t disk, uint32_t number) const;
    [[nodiscard]] uint32_t PartitionId(uint32_t disk, uint32_t number) const;
    [[nodiscard]] const std::string& Image(uint32_t n) const { return images_.at(n - 1); }
    // The loop device of disk n, or null.
    [[nodiscard]] const DaTesting::LoopDevice* Loop(uint32_t n) const {
        return loops_.at(n - 1).get();
    }

    TestSupport::Sandbox box;

private:
    void StartLocal(const std::vector<ImageDisk>& disks);

    std::unique_ptr<TestSupport::ScopedRoot> root_;
    std::vector<std::unique_ptr<DaTesting::LoopDevice>> loops_;
    std::vector<std::string> images_;
    da_computer* computer_ = nullptr;
    ComputerKind kind_;
    // The local computer's device environment and scan settings, in place while the layer runs.
    std::unique_ptr<device_environment> environment_;
    device_environment* previousEnvironment_ = nullptr;
    scan_settings settings_;
};

}  // namespace DaProcessorTesting
