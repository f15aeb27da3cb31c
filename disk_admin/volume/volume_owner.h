// volume_owner: a computer as its volumes see it: a walker owner that takes new disks into its
// list, makes the handlers of its partitions' volumes, hands out a counted reference to a volume's
// handler by the platform's number, keeps a second list of disks (the composite volumes' disks),
// and may stand for a computer of the disk model. Every computer (da_computer) is one, and so is
// every disk owner.
#pragma once

#include <cstdint>
#include <list>

#include "disk_admin/walker/walker_owner.h"

namespace Fdisk {
class LocalComputer;
}  // namespace Fdisk

class stddisk;
class vol_handler;

class volume_owner : public walker_owner {
public:
    // Puts a disk that belongs to no computer at the end of the list and makes this its computer.
    virtual void append_disk(stddisk* disk) = 0;
    // A new handler for a partition's volume, or null (then the partition has none).
    [[nodiscard]] virtual vol_handler* create_volume_handler() { return nullptr; }
    // A counted reference to the handler of the platform's volume with the number (the caller
    // releases it), or null.
    [[nodiscard]] virtual vol_handler* volume_handler(uint32_t number) { return nullptr; }
    // The disk model's computer that stands for this one, made on first use; null for a computer
    // that has none. Throws the model's error when it cannot be made.
    [[nodiscard]] virtual Fdisk::LocalComputer* model_computer() { return nullptr; }

    // A second list of disks, owned by the computer and deleted with it.
    [[nodiscard]] std::list<stddisk*>& spare_disks() { return spare_disks_; }

protected:
    explicit volume_owner(uint32_t computer_id) : walker_owner(computer_id) {}
    ~volume_owner() override = default;

private:
    std::list<stddisk*> spare_disks_;
};

// The owner of the disk (its computer), or null for a disk of none.
[[nodiscard]] inline volume_owner* volume_owner_of(const stddisk& disk) {
    return static_cast<volume_owner*>(holder_owner_of(disk));
}
// The same owner seen as a volume owner (every holder owner is one); null for null.
[[nodiscard]] inline volume_owner* volume_owner_of(holder_owner* owner) {
    return static_cast<volume_owner*>(owner);
}
