/*
 * Builds and destroys holders and answers what follows from a holder's slot in its parent table.
 * Type, active state and hide code are not stored: each call goes through own_entry, so a move by
 * set_place shows at once. The volume is the one counted resource: a copy or an attach brings a
 * reference in, and a later attach or the destructor gives it back.
 */
#include "disk_admin/holder/holder.h"

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder_references.h"
#include "disk_admin/holder/holder_volume.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/user_holder_data.h"
#include "fdisk/ver2/simple_disk.h"

holder::holder(stddisk* disk, uint64_t start, uint64_t size, uint8_t index, table_holder* parent)
    : listed_holder(this, start, size), index_(index), parent_(parent), disk_(disk) {}

// With no parent, own_entry gives null, so the copy answers 0 for type and hide code and is never
// active.
holder::holder(plain_copy_t, const holder& other)
    : listed_holder(this, other.start(), other.size()), index_(other.index_), disk_(other.disk_) {}

holder::holder(stddisk* disk, const holder& other, table_holder* parent)
    : listed_holder(this, other.start(), other.size()),
      index_(other.index_),
      parent_(parent),
      disk_(disk),
      flags_(other.flags_) {
    // Both holders release the volume when destroyed, so the copy needs a reference of its own.
    if (other.volume_ != nullptr && other.disk_ == disk) {
        volume_ = other.volume_;
        volume_->add_ref();
    }
}

std::unique_ptr<Fdisk::SimpleDisk> holder::open_own_device() const {
    return nullptr;
}

holder::~holder() {
    // Derived parts are already destroyed here, so virtual calls on this object reach holder's
    // versions; id(), for one, gives 0.
    da_forget_holder(this);
    if (volume_ != nullptr)
        volume_->release();
}

partition_entry* holder::own_entry() const {
    return parent_ != nullptr ? &parent_->entry(index_) : nullptr;
}

uint32_t holder::type() const {
    // The entry comes first, so a table inside another table reports its own type byte; only a
    // table without a parent gets as far as the disk's type.
    if (const partition_entry* entry = own_entry())
        return entry->type();
    if (is_table() && disk_ != nullptr)
        return disk_->disk_type();
    return 0;
}

uint32_t holder::extents(const holder_extent** array) const {
    if (array != nullptr)
        *array = nullptr;
    return 0;
}

const char* holder::label_text() const {
    return volume_ != nullptr ? volume_->name_text() : nullptr;
}

bool holder::is_active() const {
    const partition_entry* entry = own_entry();
    return entry != nullptr && is_primary() && entry->is_active_flagged();
}

uint32_t holder::hide_code() const {
    const partition_entry* entry = own_entry();
    return entry != nullptr ? entry->hide_code : 0;
}

// Exactly one level below the root: a root table has no parent and fails the first test, and a
// partition in a nested table fails the second.
bool holder::is_primary() const {
    return parent_ != nullptr && parent_->parent() == nullptr;
}

void holder::set_user_data(user_holder_data* object) {
    delete object;
}

vol_handler* holder::volume() const {
    return volume_ != nullptr ? volume_->handler() : nullptr;
}

void holder::attach_volume(bool apply, holder_volume* handler, uint32_t word) {
    attach_volume_handler(*this, handler);
    // Stored even when the handler is the one already held.
    volume_word_ = word;
}

void attach_volume_handler(holder& target, holder_volume* handler) {
    if (target.volume_ == handler) {
        // The holder holds one reference already; the one handed over is not needed.
        if (handler != nullptr)
            handler->release();
        return;
    }
    if (target.volume_ != nullptr)
        target.volume_->release();
    // The two handlers differ here, so releasing the old one above cannot drop the reference just
    // taken over.
    target.volume_ = handler;
    if (handler != nullptr)
        handler->set_volume_link(target.id());
}

bool ranges_overlap(uint64_t start1, uint64_t size1, uint64_t start2, uint64_t size2) {
    // Needed because an empty range inside another would pass the test below: 150 with size 0
    // against 100 to 200 gives 150 < 200 and 100 < 150.
    if (size1 == 0 || size2 == 0)
        return false;
    // An end past the last sector number reaches the end.
    const uint64_t end1 = start1 + size1 < start1 ? UINT64_MAX : start1 + size1;
    const uint64_t end2 = start2 + size2 < start2 ? UINT64_MAX : start2 + size2;
    // Ends are exclusive, so neighbours do not meet: 100 with size 50 ends at 150, and 150 < 150
    // fails for a range starting there.
    return start1 < end2 && start2 < end1;
}
