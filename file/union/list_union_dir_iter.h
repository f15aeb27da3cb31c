// The iterator and the identifier of a union directory. Both stand on one member (a node of the
// union's list) and wrap that member's own iterator or identifier; both hold a count on the list,
// so they stay usable after the union that made them is gone.
#pragma once

#include <cstdint>

#include "common/file/dir.h"
#include "file/union/union_dir_list.h"

// What the iterator and the identifier share: the member they stand on and the list.
class list_union_dir_object {
public:
    [[nodiscard]] union_dir_list::node* position() const noexcept { return position_; }
    [[nodiscard]] union_dir_list* list() const noexcept { return list_; }
    // The member directory at the position, or null.
    [[nodiscard]] rio_dir* member() const noexcept {
        return position_ != nullptr ? position_->directory : nullptr;
    }

    list_union_dir_object(const list_union_dir_object&) = delete;
    list_union_dir_object& operator=(const list_union_dir_object&) = delete;

protected:
    // Takes a count on the list.
    list_union_dir_object(union_dir_list* list, union_dir_list::node* position) noexcept;
    ~list_union_dir_object();

    union_dir_list::node* position_;
    union_dir_list* list_;
};

// Lists the members one after the other, each in its own order; a name held by two members is
// listed twice. The entry queries are the current member iterator's, 0 (false, null) when there
// is none.
class list_union_dir_iter : public i_dir::iterator, public list_union_dir_object {
public:
    // Stands before the first member; next() moves onto the first entry.
    explicit list_union_dir_iter(union_dir_list* list) noexcept;
    ~list_union_dir_iter() override;

    void next() override;
    // A union identifier over the member iterator's identifier; null when that gives none.
    [[nodiscard]] file_identifier* identifier() override;
    [[nodiscard]] const char16_t* name() override;
    [[nodiscard]] const char16_t* alt_name() override;
    [[nodiscard]] const char16_t* display_name() override;
    [[nodiscard]] int64_t size() override;
    [[nodiscard]] int64_t allocated_size() override;
    [[nodiscard]] uint32_t type() override;
    [[nodiscard]] int64_t modification_time() override;
    [[nodiscard]] int64_t change_time() override;
    [[nodiscard]] int64_t creation_time() override;
    [[nodiscard]] int64_t access_time() override;
    [[nodiscard]] uint32_t attributes() override;
    [[nodiscard]] uint32_t mode() override;
    [[nodiscard]] bool hidden() override;
    [[nodiscard]] uint32_t owner() override;
    [[nodiscard]] uint32_t group() override;
    [[nodiscard]] uint32_t query_u32() override;
    [[nodiscard]] uint32_t link_count() override;
    [[nodiscard]] uint32_t device_major() override;
    [[nodiscard]] uint32_t device_minor() override;
    [[nodiscard]] bool query_bool() override;
    [[nodiscard]] uint64_t query_u64() override;
    [[nodiscard]] const char16_t* link_target() override;

    // The member's iterator, or null.
    [[nodiscard]] i_dir::iterator* current() const noexcept { return current_; }

private:
    i_dir::iterator* current_ = nullptr;  // owned
};

// An entry of one member: the member's own identifier and the node it came from.
class list_union_dir_id : public file_identifier, public list_union_dir_object {
public:
    // Takes over inner and a count on the list.
    list_union_dir_id(union_dir_list* list, union_dir_list::node* position,
                      file_identifier* inner) noexcept;
    ~list_union_dir_id() override;

    [[nodiscard]] file_identifier* clone() const override;

    [[nodiscard]] const file_identifier* inner() const noexcept { return inner_; }

private:
    file_identifier* inner_;  // owned
};
