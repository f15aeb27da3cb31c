// Test support: a plain disk over a sparse sector device in memory (fdisk's SparseDisk), of any
// size, with the device's sectors, geometry and request log at hand. Tests and the fuzz target
// build tables on it slot by slot and see every sector the layer writes.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "disk_admin/disk/plain_disk.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace DaTesting {

class SparsePlainDisk : public plain_disk {
public:
    explicit SparsePlainDisk(std::unique_ptr<Fdisk::Testing::SparseDisk> device);

    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    [[nodiscard]] uint64_t sector_offset() const override { return 0; }

    [[nodiscard]] Fdisk::Testing::SparseDisk& Device() { return *device_; }

    // Writes that touch one of these sectors fail every time (0x1003EB), before the device.
    std::set<uint64_t> failingWrites;

private:
    std::unique_ptr<Fdisk::Testing::SparseDisk> device_;
};

}  // namespace DaTesting
