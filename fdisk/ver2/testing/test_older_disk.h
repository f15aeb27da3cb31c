// Test support: a disk of the older disk layer over another sector device (an image file or a
// memory disk), with a serial id of the test's choosing. It reports the device's sector size, last
// sector and geometry and forwards every request.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/old_fdisk/older_disk.h"

namespace Fdisk::Testing {

class TestOlderDisk : public Old::OlderDisk {
public:
    TestOlderDisk(uint32_t serialId, std::unique_ptr<SimpleDisk> device)
        : serialId_(serialId), device_(std::move(device)) {
        SetSectorSize(device_->GetSectorSize());
        SetLastSector(device_->GetLastSector());
        CopyGeometry(*device_);
    }

    uint32_t serial_id() const override { return serialId_; }
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override {
        ++requests;
        return device_->IoOp(operation, first, buffer, count);
    }

    SimpleDisk& Device() { return *device_; }
    int requests = 0;

private:
    uint32_t serialId_;
    std::unique_ptr<SimpleDisk> device_;
};

}  // namespace Fdisk::Testing
