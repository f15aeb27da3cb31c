// holder: the layer's object for one place on a disk (a partition, a partition table, a free
// space, a volume). Disks keep their holders in sorted lists (holder_list) and in partition-table
// trees. What is declared here is what the sector disks rely on: the list links, the link of the
// sorted holder query, and whether a holder is a plain copy (the kind a disk's list owns); the
// holder kinds complete it.
#pragma once

#include <cstdint>

class holder {
public:
    holder() = default;
    virtual ~holder();
    holder(const holder&) = delete;
    holder& operator=(const holder&) = delete;

    // A plain holder (a free space, or a copy of another holder) belongs to the list it is in;
    // partition and table holders belong to their table tree.
    [[nodiscard]] virtual bool is_plain() const { return true; }

    holder* next_holder = nullptr;
    holder* prev_holder = nullptr;
    // The link of the sorted holder query.
    holder* query_link = nullptr;
};

// A list of holders (first, last), linked through the holders' own links.
class holder_list {
public:
    holder_list() = default;
    holder_list(const holder_list&) = delete;
    holder_list& operator=(const holder_list&) = delete;

    [[nodiscard]] holder* first() const { return first_; }
    [[nodiscard]] holder* last() const { return last_; }
    [[nodiscard]] bool empty() const { return first_ == nullptr; }
    [[nodiscard]] bool contains(const holder* element) const;

    void append(holder* element);
    // Only an element of this list is unlinked.
    void unlink(holder* element);
    // Unlinks and deletes every element, from the last.
    void delete_all();

private:
    holder* first_ = nullptr;
    holder* last_ = nullptr;
};
