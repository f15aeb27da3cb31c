// Fdisk::DiskMissing: a member disk of a dynamic-disk group that the group's database lists but
// that is not present. Its sector device refuses every request with 0x1003F1, so nothing is ever
// read from or written to a disk that is not there; locking it succeeds, as there is nothing to
// claim.
#pragma once

#include "fdisk/ver2/disk.h"

namespace Fdisk {

class DiskMissing : public Disk {
public:
    DiskMissing() = default;

    void Accept(DiskVisitor& visitor) override { visitor.Visit(*this); }
    SimpleDisk* GetSimpleDisk() override { return &device_; }
    [[nodiscard]] Error Lock() override { return Error(); }
    [[nodiscard]] Error Unlock() override { return Error(); }

private:
    SimpleDiskRestricted device_{nullptr, kViewNoIo};
};

}  // namespace Fdisk
