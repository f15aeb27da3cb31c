// walker_owner: a computer as the holder refresh sees it: a holder owner that also records
// whether some disk of it may get a new partition. Every computer (da_computer) is one, and so is
// every disk owner.
#pragma once

#include <cstdint>

#include "disk_admin/holder/holder_owner.h"

class stddisk;

class walker_owner : public holder_owner {
public:
    // Some disk of the computer may get a new partition (set by the holder refresh).
    [[nodiscard]] bool can_create_somewhere() const { return can_create_somewhere_; }
    void set_can_create_somewhere(bool on) { can_create_somewhere_ = on; }

protected:
    explicit walker_owner(uint32_t computer_id) : holder_owner(computer_id) {}
    ~walker_owner() override = default;

private:
    bool can_create_somewhere_ = false;
};

// The owner of the disk (its computer), or null for a disk of none.
[[nodiscard]] inline walker_owner* walker_owner_of(const stddisk& disk) {
    return static_cast<walker_owner*>(holder_owner_of(disk));
}
