// Building a tree: climbing from a node to the top of its source, inserting nodes into a forest
// of roots and into directory nodes (merging two selections of one directory), and rebinding a
// finished tree onto other directories.
#include <algorithm>

#include "archive/sel_dir/sel_node.h"
#include "file/driver_requests.h"

namespace {

// A directory chain deeper than this is taken as a directory that never reaches its top.
constexpr int kMaxClimb = 4096;

bool StopsClimb(uint32_t type) {
    return type >= kClimbStopFirst && type <= kClimbStopLast;
}

// The reference containers whose entries are being inserted, outermost first: one met again
// inside its own insertion is not expanded a second time.
using OpenContainers = std::vector<DirRef>;

Common::Error InsertNode(std::vector<DirRef>& roots, const NodeRef& node, const FilterRef& filter,
                         OpenContainers& open);

// Inserts the locations that the entries of a reference container designate.
Common::Error InsertContainer(std::vector<DirRef>& roots, const NodeRef& node,
                              const FilterRef& filter, OpenContainers& open) {
    SelectedDir* dir = node->as_dir();
    if (dir == nullptr) {
        return {};
    }
    for (const DirRef& outer : open) {
        if (outer->same_entry(*dir)) {
            return {};
        }
    }
    DirRef container(dir);
    std::unique_ptr<SelNodeIterator> it = container->children_iterator(false);
    Common::Error error = it->error();
    if (error && error.GetCode() != file_error::end_of_file) {
        return error;
    }
    if (!it->valid()) {
        roots.push_back(container);
        return {};
    }
    NodeRef first = it->current();
    const bool firstIsDir = first && first->as_dir() != nullptr;
    if (firstIsDir && first->identity() == container->identity()) {
        roots.push_back(container);
        return {};
    }
    roots.insert(roots.begin(), container);
    open.push_back(container);
    for (; it->valid(); it->next()) {
        NodeRef entry = it->current();
        if (!entry) {
            continue;
        }
        SelLocation location = entry->location();
        if (location.dir != nullptr) {
            FilterRef use = filter;
            if (firstIsDir) {
                MaskList masks;
                gtms_request request;
                request.masks = &masks;
                // A node without masks of its own refuses the request: the filter stays.
                (void)entry->control(&request);
                if (!masks.empty()) {
                    use = make_sub_filter(filter, masks, request.mode);
                }
            }
            NodeRef made = node_for_location(location.dir.get(), location.id.get(), use);
            error = InsertNode(roots, made, filter, open);
        } else {
            error = InsertNode(roots, entry, filter, open);
        }
        if (error) {
            open.pop_back();
            return error;
        }
    }
    open.pop_back();
    error = it->error();
    if (error && error.GetCode() != file_error::end_of_file) {
        return error;
    }
    container->close_children();
    return {};
}

Common::Error InsertNode(std::vector<DirRef>& roots, const NodeRef& node, const FilterRef& filter,
                         OpenContainers& open) {
    for (const DirRef& root : roots) {
        if (root->contains(*node)) {
            (void)root->insert(node);
            return {};
        }
    }
    i_dir::iterator* view = node->entry();
    if (view != nullptr && view->type() == kReferenceContainer) {
        return InsertContainer(roots, node, filter, open);
    }
    DirRef top = climb_to_top(node, filter);
    if (!top) {
        return {};
    }
    const std::string identity = top->identity();
    for (const DirRef& root : roots) {
        if (root->identity() == identity && root->same_entry(*top) && root->insert(NodeRef(top))) {
            return {};
        }
    }
    roots.push_back(top);
    return {};
}

}  // namespace

DirRef climb_to_top(const NodeRef& node, const FilterRef& filter) {
    NodeRef current = node;
    for (int depth = 0; depth < kMaxClimb; ++depth) {
        if (StopsClimb(current->type())) {
            break;
        }
        DirRef up = current->parent(filter, nullptr);
        if (!up) {
            break;
        }
        // A directory that is its own parent (the POSIX "/") is the top.
        SelectedDir* dir = current->as_dir();
        if (dir != nullptr && up->relation(*dir) == 0) {
            break;
        }
        up->add_child(current);
        current = up;
    }
    return DirRef(current->as_dir());
}

Common::Error insert_into_forest(std::vector<DirRef>& roots, const NodeRef& node,
                                 const FilterRef& filter) {
    OpenContainers open;
    return InsertNode(roots, node, filter, open);
}

bool SelectedDir::insert(const NodeRef& node) {
    if (node.get() == this) {
        return true;
    }
    if (contains(*node)) {
        expand();
        auto* file = dynamic_cast<SelectedFile*>(node.get());
        // A file is this directory's own child only when it lies directly in it: a file in a
        // subdirectory the filter left out must not match a namesake here.
        const bool direct =
            file != nullptr && dir_ != nullptr && dir_->relation(file->parent_dir()) == 0;
        for (size_t i = 0; i < children_.size(); ++i) {
            NodeRef child = children_[i];
            if (SelectedDir* sub = child->as_dir()) {
                if (sub->insert(node)) {
                    return true;
                }
            } else if (direct && compare_ids(*child, *node) == 0) {
                return true;
            }
        }
        DirRef up = node->parent(filter_, type_ == file_type_drive_root ? nullptr : this);
        SelectedDir* nodeDir = node->as_dir();
        if (!up || up->type() == file_type_drive_root ||
            (nodeDir != nullptr && up->relation(*nodeDir) == 0)) {
            add_child(node);
            return true;
        }
        up->add_child(node);
        return insert(NodeRef(up));
    }
    if (!same_entry(*node)) {
        return false;
    }
    SelectedDir* other = node->as_dir();
    const bool mine = !children_.empty();
    const bool theirs = !other->children_.empty();
    if (mine && !theirs) {
        filter_ = other->filter_;
        std::vector<NodeRef> kept;
        kept.swap(children_);
        expand();
        for (const NodeRef& child : kept) {
            (void)insert(child);
        }
        return true;
    }
    if (!mine && theirs) {
        expand();
        std::vector<NodeRef> moved;
        moved.swap(other->children_);
        // When the listing gives nothing (the filter leaves every entry out), the other
        // directory's children are this one's own entries and are taken as they are: inserting
        // them one by one would make their parent again and come back here without end.
        const bool listed = !children_.empty();
        for (const NodeRef& child : moved) {
            if (listed) {
                (void)insert(child);
            } else {
                add_child(child);
            }
        }
        return true;
    }
    if (mine && theirs) {
        const std::vector<NodeRef> moved = other->children_;
        children_.insert(children_.end(), moved.begin(), moved.end());
        closed_ = false;
    }
    if (filter_ && other->filter_) {
        filter_ = filter_->clone();
        filter_->merge(*other->filter_);
    } else if (filter_) {
        filter_.reset();
    }
    return true;
}

bool SelectedRootDir::insert(const NodeRef& node) {
    if (same_entry(*node)) {
        std::unique_ptr<SelNodeIterator> it = node->as_dir()->children_iterator(true);
        std::vector<NodeRef> found;
        for (; it->valid(); it->next()) {
            if (NodeRef child = it->current()) {
                found.push_back(child);
            }
        }
        for (const NodeRef& child : found) {
            (void)SelectedDir::insert(child);
        }
        return true;
    }
    return SelectedDir::insert(node);
}

void SelectedDir::rebind(SelectionRebinder* rebinder, rio_dir* dir, int32_t initial) {
    if (!identity().empty()) {
        return;
    }
    value = initial;
    if (!path_.empty() && rebinder != nullptr) {
        if (rio_dir* moved = rebinder->map_dir(dir_.get(), dir, &value, name_, 1)) {
            dir_.reset(moved);
            id_.reset();
            entry_.reset();
            (void)identifier();
        }
    }
    const std::vector<NodeRef> children = children_;
    for (const NodeRef& child : children) {
        if (value != 0) {
            child->rebind(rebinder, dir_.get(), value);
        } else {
            child->rebind(rebinder, nullptr, 0);
        }
    }
}
