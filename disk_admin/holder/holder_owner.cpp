/*
 * Keeps the two ends of the program-wide computer list, while the links between owners sit in the
 * owners themselves.
 */
#include "disk_admin/holder/holder_owner.h"

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/util/linked_list.h"

namespace {
holder_owner* g_first = nullptr;
holder_owner* g_last = nullptr;
}  // namespace

void holder_owner::link_last_owner() {
    // Inserting after the current last owner appends, so searches meet owners in the order they
    // were linked.
    da_list::link_after<holder_owner, &holder_owner::next_owner_, &holder_owner::prev_owner_>(
        g_first, g_last, this, g_last);
}

void holder_owner::unlink_owner() {
    da_list::unlink<holder_owner, &holder_owner::next_owner_, &holder_owner::prev_owner_>(
        g_first, g_last, this);
}

holder_owner* first_holder_owner() {
    return g_first;
}

holder_owner* last_holder_owner() {
    return g_last;
}

holder_owner* find_holder_owner(uint64_t identifier, holder_owner* owner) {
    // The given owner is returned unsearched and may be null.
    if (identifier == 0)
        return owner;
    for (holder_owner* o = g_first; o != nullptr; o = o->next_owner()) {
        // The default differs_from is true for every identifier but 0, so an owner that does not
        // override it is never found here.
        if (!o->differs_from(identifier))
            return o;
    }
    return nullptr;
}

holder_owner* holder_owner_of(const stddisk& disk) {
    // The cast is unchecked and relies on every disk owner being a holder_owner; null stays null.
    return static_cast<holder_owner*>(disk.owner());
}

holder_owner* local_holder_owner() {
    return static_cast<holder_owner*>(local_disk_owner());
}
