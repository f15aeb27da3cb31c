// LRUList<T>: an intrusive, circular, doubly linked list ordered from the oldest to the newest
// member. A node that is not linked points at itself; a default-constructed node that stays
// unlinked serves as the list's sentinel. T derives from LRUList<T>, so members convert back to T.
// The list does no locking: its owner guards it.
#pragma once

template <class T>
class LRUList {
public:
    LRUList() noexcept = default;
    ~LRUList() { Unlink(); }
    LRUList(const LRUList&) = delete;
    LRUList& operator=(const LRUList&) = delete;

    [[nodiscard]] bool IsLinked() const noexcept { return newer_ != this; }

    // Sentinel operations.
    [[nodiscard]] bool IsEmpty() const noexcept { return newer_ == this; }
    // Null when the list is empty.
    [[nodiscard]] T* Oldest() noexcept {
        return newer_ == this ? nullptr : static_cast<T*>(newer_);
    }
    [[nodiscard]] T* Newest() noexcept {
        return older_ == this ? nullptr : static_cast<T*>(older_);
    }
    // The member after `node` towards the newest end; null after the newest.
    [[nodiscard]] T* NewerThan(LRUList& node) noexcept {
        return node.newer_ == this ? nullptr : static_cast<T*>(node.newer_);
    }
    // Links the node (unlinking it first from wherever it is) at the newest end.
    void PushNewest(LRUList& node) noexcept {
        node.Unlink();
        node.older_ = older_;
        node.newer_ = this;
        older_->newer_ = &node;
        older_ = &node;
    }
    [[nodiscard]] bool IsNewest(const LRUList& node) const noexcept { return older_ == &node; }

    // Member operation: takes the node out of its list; nothing for an unlinked node.
    void Unlink() noexcept {
        older_->newer_ = newer_;
        newer_->older_ = older_;
        newer_ = this;
        older_ = this;
    }

private:
    LRUList* newer_ = this;
    LRUList* older_ = this;
};
