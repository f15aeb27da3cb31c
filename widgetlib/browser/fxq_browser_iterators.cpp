/*
 * Walks children, item lists and effective checks one item at a time. The child iterator passes
 * through a derived class's own items first and then through its mount records, where a record
 * gives either its sub-root or a nested walk of the sub-browser. The list iterator supplies its
 * elements as those own items. The check iterator descends into checked folders that hold
 * exclusions and keeps the suspended outer walks on a stack. Items from current belong to the
 * iterator or to the walked list, so a caller that wants to keep one must clone it.
 */
#include "widgetlib/browser/fxq_browser_iterators.h"

#include <utility>

// FXQBrowserIterator

FXQBrowserIterator::FXQBrowserIterator() = default;

FXQBrowserIterator::FXQBrowserIterator(const FXQBrowserItem* parent,
                                       const FXQBrowser::MountTable& mounts)
    : parent_(parent != nullptr ? parent->clone() : nullptr) {
    if (!parent_) {
        return;
    }
    // Pointers to the records are kept, not copies, so the records must stay in place in the mount
    // table while the iterator is in use.
    for (const auto& [id, record] : mounts) {
        if (record.mountItem != nullptr && record.mountItem->isEqual(parent_.get())) {
            records_.push_back(&record);
        }
    }
}

FXQBrowserIterator::~FXQBrowserIterator() = default;

void FXQBrowserIterator::dropCurrent() {
    current_.reset();
}

void FXQBrowserIterator::reset() {
    current_.reset();
    nested_.reset();
    position_ = -1;
}

bool FXQBrowserIterator::start() {
    current_.reset();
    nested_.reset();
    position_ = -1;
    if (!ownValid()) {
        position_ = 0;
        settle();
    }
    return isValid();
}

void FXQBrowserIterator::next() {
    current_.reset();
    if (nested_) {
        nested_->next();
        if (nested_->isValid()) {
            return;
        }
        nested_.reset();
    }
    // A derived class has already moved its own position by now, so at -1 the question is whether
    // that position still holds an item. When it does not, the walk enters record 0 and settle
    // decides whether that record has anything to show.
    if (position_ < 0) {
        if (ownValid()) {
            return;
        }
        position_ = 0;
    } else if (position_ < static_cast<int32_t>(records_.size())) {
        ++position_;
    }
    settle();
}

void FXQBrowserIterator::settle() {
    const auto count = static_cast<int32_t>(records_.size());
    while (position_ < count) {
        const FXQBrowser::Mount& record = *records_[position_];
        // The value 1 in flags asks for the children of the sub-root instead of the sub-root
        // itself; the value 2 falls back to the sub-root when there are none. Without children,
        // flags 1 skips the record and flags 3 shows its root.
        if ((record.flags & 1) == 0) {
            return;  // the sub-browser's root is the item
        }
        if (record.browser && record.subRoot != nullptr) {
            // The sub-browser sees its root as an item of its own tree.
            const std::unique_ptr<FXQBrowserItem> root(record.subRoot->clone());
            root->ownerId = 0;
            std::unique_ptr<FXQBrowser::iterator> children(
                record.browser->createIterator(root.get(), 1));
            if (children && children->isValid()) {
                nested_ = std::move(children);
                return;
            }
        }
        if ((record.flags & 2) != 0) {
            return;  // an empty sub-browser shows its root
        }
        ++position_;
    }
}

bool FXQBrowserIterator::ownValid() const {
    return false;
}

bool FXQBrowserIterator::isValid() const {
    if (nested_ && nested_->isValid()) {
        return true;
    }
    if (position_ < 0) {
        return ownValid();
    }
    return position_ < static_cast<int32_t>(records_.size());
}

FXQBrowserItem* FXQBrowserIterator::fetch() {
    if (position_ >= 0 && position_ < static_cast<int32_t>(records_.size()) &&
        records_[position_]->subRoot != nullptr) {
        return records_[position_]->subRoot->clone();
    }
    return nullptr;
}

FXQBrowserItem* FXQBrowserIterator::current() {
    if (nested_ && nested_->isValid()) {
        return nested_->current();
    }
    if (!current_) {
        current_.reset(fetch());
    }
    return current_.get();
}

const FXQBrowserItem* FXQBrowserIterator::currentConst() const {
    // The cast is needed because current fills the cached item on demand and so is not const.
    return const_cast<FXQBrowserIterator*>(this)->current();
}

// FXQStlBrowserIterator

FXQStlBrowserIterator::FXQStlBrowserIterator(Position first, Position last)
    : first_(first), position_(first), last_(last) {}

void FXQStlBrowserIterator::reset() {
    position_ = first_;
    FXQBrowserIterator::reset();
}

bool FXQStlBrowserIterator::start() {
    // Rewound before the base runs, because the base's start asks the virtual ownValid, which
    // reads this position.
    position_ = first_;
    (void)FXQBrowserIterator::start();
    return position_ != last_;
}

void FXQStlBrowserIterator::next() {
    if (position_ != last_) {
        ++position_;
    }
    FXQBrowserIterator::next();
}

bool FXQStlBrowserIterator::ownValid() const {
    return position_ != last_;
}

FXQBrowserItem* FXQStlBrowserIterator::fetch() {
    return position_ != last_ ? (*position_)->clone() : FXQBrowserIterator::fetch();
}

FXQBrowserItem* FXQStlBrowserIterator::current() {
    return position_ != last_ ? *position_ : nullptr;
}

// FXQCheckIterator

FXQCheckIterator::FXQCheckIterator(FXQBrowser* browser)
    : browser_(browser),
      position_(browser->getSet(FXQBrowser::SET_CHECKED).items().begin()),
      end_(browser->getSet(FXQBrowser::SET_CHECKED).items().end()),
      excluded_(&browser->getSet(FXQBrowser::SET_EXCLUDED).items()) {}

FXQCheckIterator::~FXQCheckIterator() = default;

void FXQCheckIterator::reset() {
    position_ = browser_->getSet(FXQBrowser::SET_CHECKED).items().begin();
    child_.reset();
    stack_.clear();
}

bool FXQCheckIterator::start() {
    reset();
    normalise();
    return isValid();
}

bool FXQCheckIterator::hasExclusionBelow(const FXQBrowserItem* item) const {
    for (const FXQBrowserItem* exclusion : *excluded_) {
        // An exclusion equal to the item itself does not count, only one strictly below it.
        if (item->compare(exclusion) == FXQBrowserItem::COMPARE_CONTAINS) {
            return true;
        }
    }
    return false;
}

// step is false for a walk that was just opened, whose first child has not been looked at, and
// true to leave the child yielded last. After the first round it is true, so a rejected child is
// stepped over.
bool FXQCheckIterator::advanceChildren(bool step) {
    while (child_) {
        if (step) {
            child_->next();
        }
        step = true;
        if (!child_->isValid()) {
            if (stack_.empty()) {
                child_.reset();
                return false;
            }
            child_ = std::move(stack_.back());
            stack_.pop_back();
            continue;  // resumes with the next child of the suspended walk
        }
        const FXQBrowserItem* child = child_->current();
        if (child == nullptr || !browser_->isItemShown(child) ||
            browser_->getSet(FXQBrowser::SET_EXCLUDED).contains(child)) {
            continue;
        }
        if (!child->isFolder() || !hasExclusionBelow(child)) {
            return true;
        }
        std::unique_ptr<FXQBrowser::iterator> below(browser_->createIterator(child, 1));
        if (below) {
            // The outer walk is put aside still standing on this folder; when it is taken up
            // again, step is true and it moves on to the folder's next sibling.
            stack_.push_back(std::move(child_));
            child_ = std::move(below);
            step = false;
        }
    }
    return false;
}

void FXQCheckIterator::normalise() {
    while (position_ != end_) {
        if (child_) {
            if (advanceChildren(false)) {
                return;
            }
            ++position_;  // the walk below this element is done
            continue;
        }
        const FXQBrowserItem* element = *position_;
        if (!element->isFolder() || !hasExclusionBelow(element)) {
            return;  // yielded as itself
        }
        // The new walk is used without a call of start, so it must already stand on its first
        // child. With /a checked, children x and y, and /a/x excluded, the walk opens below /a, x
        // is rejected and y is yielded.
        child_.reset(browser_->createIterator(element, 1));
        if (!child_) {
            ++position_;
        }
    }
}

void FXQCheckIterator::next() {
    if (child_) {
        if (advanceChildren(true)) {
            return;
        }
        ++position_;
    } else if (position_ != end_) {
        ++position_;
    }
    normalise();
}

bool FXQCheckIterator::isValid() const {
    return position_ != end_ || child_ != nullptr || !stack_.empty();
}

FXQBrowserItem* FXQCheckIterator::current() {
    if (child_) {
        return child_->current();
    }
    return position_ != end_ ? *position_ : nullptr;
}

const FXQBrowserItem* FXQCheckIterator::currentConst() const {
    return const_cast<FXQCheckIterator*>(this)->current();
}
