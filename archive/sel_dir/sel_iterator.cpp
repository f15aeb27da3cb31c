// The walks over a directory node's selected content: its explicit children, the entries of a
// whole directory that its filter lets through, and the entries of a directory whose content
// comes from other sources, grouped by their own tops.
#include "archive/sel_dir/sel_node.h"

namespace {

// "." and ".." as entries of a listing name the directory itself and its parent: never part of
// its content (walking them would not end).
bool IsDotEntry(i_dir::iterator& entry) {
    const char16_t* name = entry.name();
    return name != nullptr && name[0] == u'.' &&
           (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

}  // namespace

SelNodeIterator::~SelNodeIterator() = default;

NodeRef ChildrenIterator::current() {
    if (!valid()) {
        return nullptr;
    }
    return dir_->children()[cursor_];
}

CommonSelNodeIterator::CommonSelNodeIterator(const DirRef& owner, const FilterRef& filter,
                                             int32_t value, const UString& path)
    : owner_(owner), dir_(owner->directory()), filter_(filter), value_(value), path_(path) {
    if (dir_ == nullptr) {
        return;
    }
    entries_.reset(dir_->list());
    if (entries_ == nullptr) {
        return;
    }
    while (entries_->ok() && skipped()) {
        current_.reset();
        entries_->next();
    }
}

bool CommonSelNodeIterator::skipped() {
    if (IsDotEntry(*entries_)) {
        return true;
    }
    NodeRef node = current();
    if (!node) {
        return true;
    }
    return filter_ && filter_->skip(*node, nullptr, true);
}

void CommonSelNodeIterator::next() {
    if (entries_ == nullptr) {
        return;
    }
    current_.reset();
    if (entries_->failed()) {
        return;
    }
    entries_->next();
    while (entries_->ok() && skipped()) {
        current_.reset();
        entries_->next();
    }
}

bool CommonSelNodeIterator::valid() {
    return entries_ != nullptr && entries_->ok();
}

NodeRef CommonSelNodeIterator::current() {
    if (!current_ && entries_ != nullptr && entries_->ok()) {
        current_ = node_for_entry(dir_, entries_.get(), filter_, path_, value_);
    }
    return current_;
}

Common::Error CommonSelNodeIterator::error() {
    if (entries_ != nullptr) {
        if (entries_->last_error().GetCode() == file_error::end_of_file) {
            return {};
        }
        return entries_->take_error();
    }
    return dir_ != nullptr ? dir_->take_error() : Common::Error();
}

ForeignChildrenIterator::ForeignChildrenIterator(rio_dir* dir, const FilterRef& filter) {
    if (dir == nullptr) {
        return;
    }
    std::unique_ptr<i_dir::iterator> entries(dir->list());
    if (entries == nullptr) {
        return;
    }
    for (; entries->ok(); entries->next()) {
        if (IsDotEntry(*entries)) {
            continue;
        }
        NodeRef node = node_for_entry(dir, entries.get(), filter, UString(), 0);
        if (!node || (filter && filter->skip(*node, nullptr, true))) {
            continue;
        }
        // A child container whose listing fails is left out: the listing of the rest goes on.
        (void)insert_into_forest(forest_, node, filter);
    }
}

NodeRef ForeignChildrenIterator::current() {
    if (!valid()) {
        return nullptr;
    }
    return NodeRef(forest_[cursor_]);
}

std::unique_ptr<SelNodeIterator> SelectedDir::children_iterator(bool detect_foreign) {
    DirRef self(this);
    if (!children_.empty() || closed_) {
        return std::make_unique<ChildrenIterator>(self);
    }
    auto common = std::make_unique<CommonSelNodeIterator>(self, filter_, value, path_);
    if (detect_foreign && common->valid()) {
        NodeRef first = common->current();
        if (first) {
            const std::string mine = identity();
            if (!mine.empty() && mine != first->identity()) {
                return std::make_unique<ForeignChildrenIterator>(dir_.get(), filter_);
            }
        }
    }
    return common;
}
