// The program's intrusive doubly linked lists: each element carries its own next and previous
// links, the list its first and last element (null at the ends and in an empty list).
//
// da_list puts an element into such a list and takes it out; the layer's lists (computers, a
// computer's disks, a disk's holders) use it with their own members. LRUList<T> is a list built
// on it that orders its members from the oldest to the newest and lets a member take itself out,
// as the caches of the file layer need.
#pragma once

namespace da_list {

// Links the element behind after (at the front for null).
template <typename T, T* T::*Next, T* T::*Prev>
void link_after(T*& first, T*& last, T* element, T* after) {
    T* next = after != nullptr ? after->*Next : first;
    element->*Prev = after;
    element->*Next = next;
    (after != nullptr ? after->*Next : first) = element;
    (next != nullptr ? next->*Prev : last) = element;
}

// Unlinks an element of the list and clears its links.
template <typename T, T* T::*Next, T* T::*Prev>
void unlink(T*& first, T*& last, T* element) {
    (element->*Prev != nullptr ? element->*Prev->*Next : first) = element->*Next;
    (element->*Next != nullptr ? element->*Next->*Prev : last) = element->*Prev;
    element->*Next = element->*Prev = nullptr;
}

}  // namespace da_list

// LRUList<T>: T derives from LRUList<T>, so that a member knows the list it is in and converts
// back to T. A default-constructed object that is no member serves as the list. A member
// destroyed leaves its list; a list destroyed lets its members go. The list does no locking: its
// owner guards it.
template <class T>
class LRUList {
public:
    LRUList() noexcept = default;
    ~LRUList() {
        Unlink();
        while (oldest_ != nullptr)
            oldest_->Unlink();
    }
    LRUList(const LRUList&) = delete;
    LRUList& operator=(const LRUList&) = delete;

    [[nodiscard]] bool IsLinked() const noexcept { return list_ != nullptr; }

    // List operations.
    [[nodiscard]] bool IsEmpty() const noexcept { return oldest_ == nullptr; }
    // Null when the list is empty.
    [[nodiscard]] T* Oldest() noexcept { return static_cast<T*>(oldest_); }
    [[nodiscard]] T* Newest() noexcept { return static_cast<T*>(newest_); }
    // The member after `node` towards the newest end; null after the newest.
    [[nodiscard]] T* NewerThan(LRUList& node) noexcept { return static_cast<T*>(node.newer_); }
    // Links the node (unlinking it first from wherever it is) at the newest end.
    void PushNewest(LRUList& node) noexcept {
        node.Unlink();
        da_list::link_after<LRUList, &LRUList::newer_, &LRUList::older_>(oldest_, newest_, &node,
                                                                         newest_);
        node.list_ = this;
    }
    [[nodiscard]] bool IsNewest(const LRUList& node) const noexcept { return newest_ == &node; }

    // Member operation: takes the node out of its list; nothing for an unlinked node.
    void Unlink() noexcept {
        if (list_ == nullptr)
            return;
        da_list::unlink<LRUList, &LRUList::newer_, &LRUList::older_>(list_->oldest_, list_->newest_,
                                                                     this);
        list_ = nullptr;
    }

private:
    // As a list.
    LRUList* oldest_ = nullptr;
    LRUList* newest_ = nullptr;
    // As a member.
    LRUList* list_ = nullptr;
    LRUList* newer_ = nullptr;
    LRUList* older_ = nullptr;
};
