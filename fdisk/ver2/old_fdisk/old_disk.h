// Fdisk::Old::Disk: the model's disk standing for one disk of the older disk layer. Its sector
// device is a pass-through view of that disk; locking and unlocking need nothing here, because
// the older layer guards its own devices.
#pragma once

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/old_fdisk/older_disk.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Old {

class Disk : public Fdisk::Disk {
public:
    // Takes the older disk's serial id as its id (reserved while the disk lives, so that no
    // disk a driver builds gets the same id from the model's counter) and the older disk's
    // sector size, geometry ("AdvancedLocus"), controller address ("HDInterfaceHost", "...Bus",
    // "...Target", "HDInterfaceType") and "DiskNumber"; logs the disk. The older disk is not
    // owned.
    explicit Disk(OlderDisk* disk);
    ~Disk() override;

    // Nothing to tell apart here: visitors see no visit for the bridged disk.
    void Accept(DiskVisitor& visitor) override {}
    SimpleDisk* GetSimpleDisk() override { return &device_; }
    // Both answer success and do nothing else.
    [[nodiscard]] Error Lock() override { return Error(); }
    [[nodiscard]] Error Unlock() override { return Error(); }

    OlderDisk* GetOlderDisk() const { return disk_; }

private:
    OlderDisk* disk_;
    SimpleDiskRestricted device_;
};

}  // namespace Fdisk::Old
