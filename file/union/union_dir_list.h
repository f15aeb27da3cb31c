// union_dir_list: the shared, ordered list of a union directory's members. Every union, union
// iterator and union identifier that uses the list holds one count on it; members can be appended
// only while nobody holds it. The list owns its member directories: when the last holder lets go,
// it destroys them and itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/file/dir.h"

class union_dir_list {
public:
    struct node {
        node* next = nullptr;
        node* previous = nullptr;
        rio_dir* directory = nullptr;  // owned
    };

    // A new list without members and without holders; null when memory is short.
    [[nodiscard]] static union_dir_list* create() noexcept;

    // Appends a member and takes it over. Refused (false, the directory stays with the caller)
    // once the list is held, and when memory is short.
    [[nodiscard]] bool append(rio_dir* directory) noexcept;
    // Destroys a list that nobody holds without destroying its members: they go back to whoever
    // appended them.
    void abandon() noexcept;

    void hold() noexcept { holders_.fetch_add(1, std::memory_order_relaxed); }
    // Drops one count; the last destroys the members and the list.
    void release() noexcept;

    [[nodiscard]] node* first() const noexcept { return first_; }
    [[nodiscard]] node* last() const noexcept { return last_; }
    [[nodiscard]] rio_dir* first_member() const noexcept {
        return first_ != nullptr ? first_->directory : nullptr;
    }

    union_dir_list(const union_dir_list&) = delete;
    union_dir_list& operator=(const union_dir_list&) = delete;

private:
    union_dir_list() = default;
    ~union_dir_list();
    void destroy_nodes(bool withMembers) noexcept;

    node* first_ = nullptr;
    node* last_ = nullptr;
    std::atomic<uint32_t> holders_{0};
};
