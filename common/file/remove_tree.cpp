#include "common/file/remove_tree.h"

#include <memory>
#include <vector>

#include "common/ustring.h"

namespace {

bool is_tree_dir(uint32_t type) {
    return type == file_type_directory || type == 0x96 || type == 0x97;
}

struct work_item {
    rio_dir* dir;
    std::unique_ptr<rio_dir> owned;  // null for the caller's directory
    bool visited = false;
};

// Lists `dir`: sub-directories are appended to the work list, and the plain entries are removed
// once the listing has ended (so the listing is not disturbed). False when anything failed.
bool clear_entries(rio_dir& dir, std::vector<work_item>& work) {
    bool ok = true;
    std::vector<UString> files;
    std::unique_ptr<i_dir::iterator> entry(dir.list());
    if (entry == nullptr) {
        return false;
    }
    while (entry->ok()) {
        const char16_t* name = entry->name();
        const uint32_t type = entry->type();
        // A link is never followed out of the tree, whatever kind its target is: it is removed
        // as an entry of its own.
        const bool link =
            type == file_type_symlink || (is_tree_dir(type) && entry->link_target() != nullptr);
        if (name == nullptr) {
            ok = false;
        } else if (!link && is_tree_dir(type)) {
            rio_dir* sub = dir.open_dir_at(entry.get());
            if (sub != nullptr) {
                work.push_back(work_item{sub, std::unique_ptr<rio_dir>(sub)});
            } else {
                ok = false;
            }
        } else if (link || type < file_type_directory) {
            files.emplace_back(name);
        }
        entry->next();
    }
    if (entry->last_error().GetCode() != file_error::end_of_file) {
        ok = false;
    }
    entry.reset();
    for (const UString& file : files) {
        dir.clear_error();
        dir.remove_file(file.c_str());
        if (!dir.ok()) {
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool remove_tree(rio_dir& directory) {
    bool ok = true;
    std::vector<work_item> work;
    work.push_back(work_item{&directory, nullptr});
    while (!work.empty()) {
        work_item& item = work.back();
        if (!item.visited) {
            item.visited = true;
            rio_dir& dir = *item.dir;  // the reference stays valid: the list may grow below
            if (!clear_entries(dir, work)) {
                ok = false;
            }
            continue;
        }
        item.dir->clear_error();
        item.dir->remove_dir(u".");
        if (!item.dir->ok()) {
            ok = false;
        }
        work.pop_back();
    }
    return ok;
}
