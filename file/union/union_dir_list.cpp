/*
 * Links directories into a list while its holder count is zero. The last release deletes members
 * and nodes, while abandon deletes the nodes alone; both go through the same node walk.
 */
#include "file/union/union_dir_list.h"

#include <new>

union_dir_list* union_dir_list::create() noexcept {
    return new (std::nothrow) union_dir_list;
}

union_dir_list::~union_dir_list() {
    destroy_nodes(true);
}

bool union_dir_list::append(rio_dir* directory) noexcept {
    if (directory == nullptr || holders_.load(std::memory_order_acquire) != 0) {
        return false;
    }
    auto* added = new (std::nothrow) node;
    if (added == nullptr) {
        return false;
    }
    added->directory = directory;
    added->previous = last_;
    if (last_ != nullptr) {
        last_->next = added;
    } else {
        first_ = added;
    }
    last_ = added;
    return true;
}

void union_dir_list::abandon() noexcept {
    // This also clears first_ and last_, so the destructor's own walk finds nothing and the
    // members survive.
    destroy_nodes(false);
    delete this;
}

void union_dir_list::release() noexcept {
    // fetch_sub returns the count before the drop, so 1 means that this was the last holder.
    if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

void union_dir_list::destroy_nodes(bool withMembers) noexcept {
    node* current = first_;
    first_ = nullptr;
    last_ = nullptr;
    while (current != nullptr) {
        node* following = current->next;
        if (withMembers) {
            delete current->directory;
        }
        delete current;
        current = following;
    }
}
