// Test support: a disk provider for the emulated computer over image files (or loop devices) of
// the boot medium's paths, opened as the image-file sector device for every request. Each disk
// has its record; a disk can be made to fail opening, or to fail chosen writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "disk_admin/computer/emulated_computer.h"

namespace DaTesting {

class ImageProvider : public da_disk_provider {
public:
    struct Disk {
        std::string path;       // a path of the boot medium (through the path root)
        bool hostPath = false;  // path is this machine's (a loop device the test made)
        emulated_disk_record record;
        uint32_t sectorSize = 512;
        bool fails = false;
    };
    // The writes a disk fails (0x1003EB) before its image is reached: those that touch one of
    // the sectors, and every write from the from-th on (1-based, counted in writes; 0 for none),
    // the layer's retries of it included.
    struct FailingWrites {
        std::set<uint64_t> sectors;
        uint32_t from = 0;
        std::atomic<uint32_t> writes = 0;
    };

    [[nodiscard]] uint32_t disk_count() override { return static_cast<uint32_t>(disks.size()); }
    [[nodiscard]] std::shared_ptr<Fdisk::SimpleDisk> open_disk(uint32_t number) override;
    [[nodiscard]] Fdisk::Error disk_info(uint32_t number, emulated_disk_record* record) override;

    std::vector<Disk> disks;
    // By disk number (from 1).
    std::map<uint32_t, FailingWrites> failingWrites;
    // Counted from every thread that reads or writes (the resizer's worker threads among them).
    std::atomic<uint32_t> opens = 0;
};

// A record with the BIOS number, the address and the name (cut to its 64 bytes, unterminated
// when it fills them).
emulated_disk_record MakeRecord(uint8_t bios, uint32_t bus, uint32_t major, uint32_t minor,
                                uint32_t unit, const std::string& name);

}  // namespace DaTesting
