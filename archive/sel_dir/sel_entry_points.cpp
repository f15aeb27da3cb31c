// The entry points that build a selection tree from paths or locations, and path resolution.
#include "archive/sel_dir/selection_dir.h"

namespace {

// The node of a location: its entry looked up by identifier (false when that fails), or the
// directory itself without one.
bool NodeOfLocation(const SelLocation& location, const FilterRef& filter, NodeRef& out) {
    if (location.dir == nullptr) {
        return false;
    }
    std::unique_ptr<i_dir::iterator> entry;
    if (location.id != nullptr) {
        entry.reset(location.dir->find_by_id(location.id.get()));
        if (entry == nullptr || entry->failed()) {
            location.dir->clear_error();
            return false;
        }
    }
    out = node_for_entry(location.dir.get(), entry.get(), filter, UString(), 0);
    return static_cast<bool>(out);
}

// The tree under the namespace root.
ri_dir* Finish(const std::vector<DirRef>& roots, const FilterRef& filter,
               SelectionRebinder* rebinder) {
    auto root = make_counted<SelectedRootDir>(filter);
    for (const DirRef& top : roots) {
        if (root->same_entry(*top)) {
            (void)root->insert(NodeRef(top));
        } else {
            root->add_child(NodeRef(top));
        }
    }
    if (rebinder != nullptr) {
        root->rebind(rebinder, nullptr, 0);
    }
    return new selection_dir(DirRef(root));
}

}  // namespace

bool resolve_path(rio_dir* base, const UString& path, std::unique_ptr<rio_dir>& dir_out,
                  std::unique_ptr<file_identifier>* id_out) {
    dir_out.reset();
    if (id_out != nullptr) {
        id_out->reset();
    }
    if (base == nullptr) {
        return false;
    }
    UString cut = path;
    while (!cut.empty() && base->is_separator(cut.back())) {
        cut.pop_back();
    }
    std::unique_ptr<i_dir::iterator> entry;
    const char16_t* rest = cut.c_str();
    dir_out.reset(base->open_path_dir(&rest));
    // "." and ".." name no entry of the directory that holds them (a POSIX directory answers
    // its own entry, under its own name, for them): they are resolved as directories below.
    const UString leaf(rest);
    if (dir_out != nullptr && !leaf.empty() && leaf != u"." && leaf != u"..") {
        entry.reset(dir_out->find(rest));
        if (entry != nullptr && entry->failed()) {
            entry.reset();
        }
        dir_out->clear_error();
    }
    base->clear_error();
    if (entry == nullptr) {
        // No entry by name (a drive, ".", a path that ends in ".."): the path as a directory of
        // its own, located as itself rather than by an identifier in some other directory.
        dir_out.reset(base->open_dir(path.c_str()));
        base->clear_error();
        if (dir_out == nullptr) {
            return false;
        }
        std::unique_ptr<i_dir::iterator> self(dir_out->self_entry());
        if (self == nullptr || self->failed()) {
            dir_out.reset();
            return false;
        }
        return true;
    }
    if (id_out == nullptr) {
        return dir_out != nullptr;
    }
    id_out->reset(entry->identifier());
    if (*id_out == nullptr) {
        dir_out.reset();
        return false;
    }
    return true;
}

void resolve_paths(rio_dir* base, const std::vector<UString>& paths, SelLocationList& out) {
    for (const UString& path : paths) {
        SelLocation location;
        if (resolve_path(base, path, location.dir, &location.id)) {
            out.push_back(std::move(location));
        }
    }
}

ri_dir* select_paths(rio_dir* base, const std::vector<UString>& include_paths,
                     const std::vector<UString>& exclude_paths) {
    if (base == nullptr) {
        return nullptr;
    }
    const bool noInclude =
        include_paths.empty() || (include_paths.size() == 1 && include_paths[0].empty());
    if (noInclude && exclude_paths.empty()) {
        return nullptr;
    }
    SelLocationList includes;
    if (noInclude) {
        SelLocation whole;
        whole.dir.reset(reopen_dir(base));
        if (whole.dir == nullptr) {
            return nullptr;
        }
        includes.push_back(std::move(whole));
    } else {
        resolve_paths(base, include_paths, includes);
        if (includes.empty()) {
            return nullptr;
        }
    }
    SelLocationList excludes;
    resolve_paths(base, exclude_paths, excludes);
    return select_include_exclude(includes, excludes);
}

ri_dir* select_include_exclude(const SelLocationList& include_locations,
                               const SelLocationList& exclude_locations) {
    auto exclusion = make_counted<SimpleSelNodeFilter>();
    const FilterRef filter(exclusion);
    // The excluded nodes are only compared with others; made with the filter that lists them,
    // each would hold its own filter and neither would ever be freed.
    for (const SelLocation& location : exclude_locations) {
        NodeRef node;
        if (NodeOfLocation(location, nullptr, node)) {
            exclusion->excluded.push_back(node);
        }
    }
    std::vector<DirRef> roots;
    for (const SelLocation& location : include_locations) {
        NodeRef node;
        if (NodeOfLocation(location, filter, node)) {
            // This form has no error to give: a container whose listing fails is left out, as
            // an include path that does not resolve is (select_locations reports it).
            (void)insert_into_forest(roots, node, filter);
        }
    }
    if (roots.empty()) {
        return nullptr;
    }
    return Finish(roots, filter, nullptr);
}

ri_dir* select_locations(const SelLocationList& locations, SelectionCallback* callback,
                         SelectionRebinder* rebinder, Common::Error* error_out) {
    const FilterRef filter = make_counted<SelNodeFilterImpl>(callback);
    std::vector<DirRef> roots;
    for (const SelLocation& location : locations) {
        NodeRef node;
        if (!NodeOfLocation(location, filter, node)) {
            continue;
        }
        if (SelectedDir* dir = node->as_dir();
            dir != nullptr && (dir->type() == kLocationKindA || dir->type() == kLocationKindB)) {
            SelLocation designated = node->location();
            if (designated.dir != nullptr) {
                node = node_for_location(designated.dir.get(), nullptr, filter);
            }
        }
        if (Common::Error error = insert_into_forest(roots, node, filter)) {
            if (error_out != nullptr) {
                *error_out = error;
            }
            return nullptr;
        }
    }
    return Finish(roots, filter, rebinder);
}
