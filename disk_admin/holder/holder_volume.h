// holder_volume: a volume's handler as the holder that keeps it sees it: a sector disk with a
// counted reference (the holder holds one), the id of the holder it is linked to, and the handler
// itself. Every volume handler (vol_handler) is one; the holders need nothing else of the
// handlers, so that they do not depend on the volume kinds.
#pragma once

#include <cstdint>

#include "disk_admin/disk/smart_op_disk.h"

class vol_handler;

class holder_volume : public smart_op_disk {
public:
    // The counted reference: add_ref adds one, release drops one and deletes the handler with
    // the last.
    void add_ref() { ++refcount_; }
    void release();
    [[nodiscard]] uint32_t refcount() const { return refcount_; }

    // The id of the holder that keeps the volume, given when the holder takes it.
    virtual void set_volume_link(uint32_t value) { volume_link_ = value; }
    [[nodiscard]] uint32_t volume_link() const { return volume_link_; }

    // The handler that this is.
    [[nodiscard]] virtual vol_handler* handler() = 0;

protected:
    holder_volume() = default;

private:
    uint32_t volume_link_ = 0;
    uint32_t refcount_ = 1;
};
