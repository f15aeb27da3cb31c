/*
 * Walks the members of a union directory as one sequence and wraps each member's own identifier
 * together with the list node it came from. The iterator keeps one member iterator at a time, and
 * its entry queries forward to that. Advancing uses up the current member iterator first, then
 * moves along the list's nodes. An iterator and the identifiers made from it share the list
 * through counts, not through the iterator, so either may be destroyed first.
 */
#include "file/union/list_union_dir_iter.h"

#include <new>

namespace {

// Passed to set_error along with a code, one value for each method here that records an error of
// its own.
constexpr uint64_t kNextTag = 0x8D17556200000020ull;
constexpr uint64_t kIdentifierTag = 0x8D17556200000021ull;

}  // namespace

// The node gets no count of its own; the count on the list keeps position_ valid. A null list is
// accepted and holds nothing.
list_union_dir_object::list_union_dir_object(union_dir_list* list,
                                             union_dir_list::node* position) noexcept
    : position_(position), list_(list) {
    if (list_ != nullptr) {
        list_->hold();
    }
}

list_union_dir_object::~list_union_dir_object() {
    if (list_ != nullptr) {
        list_->release();
    }
}

// Iterator.

list_union_dir_iter::list_union_dir_iter(union_dir_list* list) noexcept
    : list_union_dir_object(list, nullptr) {}

// This body runs before the base destructor, so the member iterator is gone before the count on
// the list is given back.
list_union_dir_iter::~list_union_dir_iter() {
    delete current_;
}

void list_union_dir_iter::next() {
    // Stands as the result when there is no list or no member; otherwise a member's error replaces
    // it below.
    set_error(kNextTag, file_error::not_found);
    if (current_ != nullptr) {
        current_->next();
        set_error(current_->take_error());
        // After a real failure current_ and position_ stay, so another call asks the same member
        // again instead of skipping it.
        if (last_error().GetCode() != file_error::end_of_file) {
            return;  // on an entry, or a real failure of the member
        }
    }
    // The current member is done (or there was none yet): the following members in turn, until
    // one stands on an entry. A member that cannot list is passed over; the error it left stays
    // when no later member has an entry.
    while (true) {
        // A null position_ means no member was entered yet. With an empty A before B holding
        // "one", the first call enters A, gets end_of_file, comes round again and stops on "one"
        // in B.
        union_dir_list::node* following =
            position_ == nullptr ? (list_ != nullptr ? list_->first() : nullptr) : position_->next;
        if (following == nullptr) {
            return;
        }
        position_ = following;
        delete current_;
        current_ = position_->directory->list();
        // With current_ null the queries give their defaults, and the delete in the next round
        // does nothing.
        if (current_ == nullptr) {
            set_error(position_->directory->take_error());
            continue;
        }
        // A new member iterator is expected to stand on its first entry already; calling next()
        // here would lose that entry.
        set_error(current_->take_error());
        if (last_error().GetCode() != file_error::end_of_file) {
            return;
        }
    }
}

file_identifier* list_union_dir_iter::identifier() {
    if (current_ == nullptr) {
        return nullptr;
    }
    file_identifier* inner = current_->identifier();
    if (inner == nullptr) {
        return nullptr;
    }
    // The wrapper takes over inner only once it is constructed, so a failed allocation leaves
    // inner to be deleted here.
    auto* wrapped = new (std::nothrow) list_union_dir_id(list_, position_, inner);
    if (wrapped == nullptr) {
        delete inner;
        set_error(kIdentifierTag, file_error::out_of_memory);
    }
    return wrapped;
}

// Don't keep the pointer across next(), which may delete the member iterator that gave it.
const char16_t* list_union_dir_iter::name() {
    return current_ != nullptr ? current_->name() : nullptr;
}

const char16_t* list_union_dir_iter::alt_name() {
    return current_ != nullptr ? current_->alt_name() : nullptr;
}

const char16_t* list_union_dir_iter::display_name() {
    return current_ != nullptr ? current_->display_name() : nullptr;
}

int64_t list_union_dir_iter::size() {
    return current_ != nullptr ? current_->size() : 0;
}

int64_t list_union_dir_iter::allocated_size() {
    return current_ != nullptr ? current_->allocated_size() : 0;
}

// A 0 may also be the member's own answer, so check the iterator's error to learn whether it
// stands on an entry.
uint32_t list_union_dir_iter::type() {
    return current_ != nullptr ? current_->type() : 0;
}

int64_t list_union_dir_iter::modification_time() {
    return current_ != nullptr ? current_->modification_time() : 0;
}

int64_t list_union_dir_iter::change_time() {
    return current_ != nullptr ? current_->change_time() : 0;
}

int64_t list_union_dir_iter::creation_time() {
    return current_ != nullptr ? current_->creation_time() : 0;
}

int64_t list_union_dir_iter::access_time() {
    return current_ != nullptr ? current_->access_time() : 0;
}

uint32_t list_union_dir_iter::attributes() {
    return current_ != nullptr ? current_->attributes() : 0;
}

uint32_t list_union_dir_iter::mode() {
    return current_ != nullptr ? current_->mode() : 0;
}

bool list_union_dir_iter::hidden() {
    return current_ != nullptr && current_->hidden();
}

uint32_t list_union_dir_iter::owner() {
    return current_ != nullptr ? current_->owner() : 0;
}

uint32_t list_union_dir_iter::group() {
    return current_ != nullptr ? current_->group() : 0;
}

uint32_t list_union_dir_iter::query_u32() {
    return current_ != nullptr ? current_->query_u32() : 0;
}

uint32_t list_union_dir_iter::link_count() {
    return current_ != nullptr ? current_->link_count() : 0;
}

uint32_t list_union_dir_iter::device_major() {
    return current_ != nullptr ? current_->device_major() : 0;
}

uint32_t list_union_dir_iter::device_minor() {
    return current_ != nullptr ? current_->device_minor() : 0;
}

bool list_union_dir_iter::query_bool() {
    return current_ != nullptr && current_->query_bool();
}

uint64_t list_union_dir_iter::query_u64() {
    return current_ != nullptr ? current_->query_u64() : 0;
}

const char16_t* list_union_dir_iter::link_target() {
    return current_ != nullptr ? current_->link_target() : nullptr;
}

// Identifier.

list_union_dir_id::list_union_dir_id(union_dir_list* list, union_dir_list::node* position,
                                     file_identifier* inner) noexcept
    : list_union_dir_object(list, position), inner_(inner) {}

list_union_dir_id::~list_union_dir_id() {
    delete inner_;
}

file_identifier* list_union_dir_id::clone() const {
    file_identifier* innerCopy = nullptr;
    if (inner_ != nullptr) {
        innerCopy = inner_->clone();
        // Failing as a whole avoids a copy that names a member but no entry; a null inner_ to
        // begin with is copied as null.
        if (innerCopy == nullptr) {
            return nullptr;
        }
    }
    // The copy keeps the same node and takes its own count on the list, so it can outlive the
    // original.
    auto* copy = new (std::nothrow) list_union_dir_id(list_, position_, innerCopy);
    if (copy == nullptr) {
        delete innerCopy;
    }
    return copy;
}
