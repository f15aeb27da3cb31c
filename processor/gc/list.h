// ListItem: the links of an intrusive, circular, doubly linked list. A list head is a ListItem
// of its own; an item in no list links to itself.
#pragma once

namespace Processor::GC {

struct ListItem {
    ListItem* next = this;
    ListItem* prev = this;

    ListItem() noexcept = default;
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;

    [[nodiscard]] bool Linked() const noexcept { return next != this; }
    [[nodiscard]] bool Empty() const noexcept { return next == this; }  // for list heads

    void Unlink() noexcept {
        prev->next = next;
        next->prev = prev;
        next = this;
        prev = this;
    }
    // Appends `item` (in no list) at the tail of this list.
    void Append(ListItem* item) noexcept {
        item->prev = prev;
        item->next = this;
        prev->next = item;
        prev = item;
    }
    // Moves every item of `other` to the tail of this list.
    void Splice(ListItem& other) noexcept {
        if (other.Empty()) {
            return;
        }
        ListItem* first = other.next;
        ListItem* last = other.prev;
        first->prev = prev;
        last->next = this;
        prev->next = first;
        prev = last;
        other.next = &other;
        other.prev = &other;
    }
};

}  // namespace Processor::GC
