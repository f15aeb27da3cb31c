// What a disk knows of the holders it keeps: listed_holder is the part of every holder that the
// disk's lists link, sort and delete, and holder_list is such a list. The holder kinds build on
// listed_holder; a disk needs no more of a holder than this.
//
// The lists hand out holders, but this layer cannot turn its own part of a holder back into the
// holder: each listed_holder therefore keeps the holder it is part of, and the list keeps the
// holders' own links (next_holder, prev_holder) beside the links it walks.
#pragma once

#include <cstdint>

class holder;
class holder_list;

class listed_holder {
public:
    listed_holder(const listed_holder&) = delete;
    listed_holder& operator=(const listed_holder&) = delete;
    // A disk deletes the holders it owns through this part.
    virtual ~listed_holder() = default;

    // A plain holder (a free space, or a copy of another holder) belongs to the list it is in;
    // partition and table holders belong to their table tree.
    [[nodiscard]] virtual bool is_plain() const { return true; }

    // The holder's range on its disk; a list sorted by start keeps it in the order of its starts.
    [[nodiscard]] uint64_t start() const { return start_; }
    [[nodiscard]] uint64_t size() const { return size_; }
    // The last sector; the first one for a holder of no sectors.
    [[nodiscard]] uint64_t last() const { return size_ == 0 ? start_ : start_ + size_ - 1; }
    void set_start(uint64_t start) { start_ = start; }
    void set_size(uint64_t size) { size_ = size; }

    // The neighbours in the list the holder stands in (null at its ends and outside a list).
    // Only the list sets them.
    holder* next_holder = nullptr;
    holder* prev_holder = nullptr;
    // The link of the sorted holder query.
    holder* query_link = nullptr;

protected:
    // self is the holder this object is part of.
    listed_holder(holder* self, uint64_t start, uint64_t size)
        : self_(self), start_(start), size_(size) {}

private:
    friend class holder_list;

    holder* self_;
    listed_holder* next_ = nullptr;
    listed_holder* prev_ = nullptr;
    uint64_t start_;
    uint64_t size_;
};

// A list of holders (first, last), linked through the holders' own links. A holder stands in
// one list at a time.
class holder_list {
public:
    holder_list() = default;
    holder_list(const holder_list&) = delete;
    holder_list& operator=(const holder_list&) = delete;

    [[nodiscard]] holder* first() const { return first_ != nullptr ? first_->self_ : nullptr; }
    [[nodiscard]] holder* last() const { return last_ != nullptr ? last_->self_ : nullptr; }
    // The first element as this layer knows it, for the disk's own use.
    [[nodiscard]] listed_holder* first_element() const { return first_; }
    [[nodiscard]] bool empty() const { return first_ == nullptr; }
    [[nodiscard]] bool contains(const listed_holder* element) const;
    // The n-th element, 1-based; null past the end.
    [[nodiscard]] holder* nth(uint32_t n) const;
    [[nodiscard]] uint32_t count() const;

    void append(listed_holder* element);
    void prepend(listed_holder* element);
    // Behind after (at the front for null).
    void insert_after(listed_holder* element, listed_holder* after);
    // Behind the last element whose start is not above the element's (at the front when there
    // is none), which keeps a list sorted by start.
    void insert_sorted(listed_holder* element);
    // Only an element of this list is unlinked.
    void unlink(listed_holder* element);
    // Unlinks and deletes every element, from the last.
    void delete_all();

private:
    // Takes an element of this list out and clears its links.
    void take_out(listed_holder* element);

    listed_holder* first_ = nullptr;
    listed_holder* last_ = nullptr;
};
