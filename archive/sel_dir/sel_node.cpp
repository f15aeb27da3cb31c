// The node operations of selection trees: file nodes over a parent directory and an identifier,
// directory nodes over their own directory, and the root over the namespace root.
#include "archive/sel_dir/sel_node.h"

#include "file/backup/entry_backup.h"
#include "file/driver_requests.h"
#include "file/mount/mount_manager.h"

namespace {

const char16_t kDotDot[] = u"..";
const char16_t kEmpty[] = u"";

UString PathOf(rio_dir* dir) {
    const char16_t* text = dir != nullptr ? dir->path() : nullptr;
    return text != nullptr ? UString(text) : UString();
}

UString Text(const char16_t* text) {
    return text != nullptr ? UString(text) : UString();
}

// The first error of the entry view, else of the directory; taken from it.
Common::Error TakeFirst(i_dir::iterator* entry, rio_dir* dir) {
    if (entry != nullptr && entry->failed()) {
        return entry->take_error();
    }
    if (dir != nullptr && dir->failed()) {
        return dir->take_error();
    }
    return {};
}

Common::Error Control(rio_dir* dir, void* request) {
    if (dir == nullptr) {
        return {};
    }
    dir->control(request);
    return dir->take_error();
}

}  // namespace

SelectionCallback::~SelectionCallback() = default;
SelectionRebinder::~SelectionRebinder() = default;
SelNode::~SelNode() = default;

std::string directory_identity(rio_dir* dir) {
    if (dir == nullptr) {
        return {};
    }
    const Common::Error before = dir->last_error();
    arid_request request;
    dir->control(&request);
    dir->set_error(before);
    return request.identity;
}

// The attribute block: each query is the entry view's; without one, empty texts, kind 128, an
// attribute word of all ones and 0 for the rest.
const char16_t* SelNode::name() {
    i_dir::iterator* view = entry();
    return view != nullptr ? view->name() : kEmpty;
}
const char16_t* SelNode::alt_name() {
    i_dir::iterator* view = entry();
    return view != nullptr ? view->alt_name() : kEmpty;
}
const char16_t* SelNode::display_name() {
    i_dir::iterator* view = entry();
    return view != nullptr ? view->display_name() : kEmpty;
}
const char16_t* SelNode::link_target() {
    i_dir::iterator* view = entry();
    return view != nullptr ? view->link_target() : kEmpty;
}
#define SEL_NODE_QUERY(type_name, query, fallback)         \
    type_name SelNode::query() {                           \
        i_dir::iterator* view = entry();                   \
        return view != nullptr ? view->query() : fallback; \
    }
SEL_NODE_QUERY(int64_t, size, 0)
SEL_NODE_QUERY(int64_t, allocated_size, 0)
SEL_NODE_QUERY(uint32_t, type, file_type_directory)
SEL_NODE_QUERY(int64_t, modification_time, 0)
SEL_NODE_QUERY(int64_t, change_time, 0)
SEL_NODE_QUERY(int64_t, creation_time, 0)
SEL_NODE_QUERY(int64_t, access_time, 0)
SEL_NODE_QUERY(uint32_t, attributes, 0xFFFFFFFFu)
SEL_NODE_QUERY(uint32_t, mode, 0)
SEL_NODE_QUERY(bool, hidden, false)
SEL_NODE_QUERY(uint32_t, owner, 0)
SEL_NODE_QUERY(uint32_t, group, 0)
SEL_NODE_QUERY(uint32_t, link_count, 0)
SEL_NODE_QUERY(uint32_t, device_major, 0)
SEL_NODE_QUERY(uint32_t, device_minor, 0)
SEL_NODE_QUERY(uint64_t, query_u64, 0)
#undef SEL_NODE_QUERY

void SelNode::entry_control(void* request) {
    if (i_dir::iterator* view = entry()) {
        view->control(request);
    }
}

// ---- file nodes ----

SelectedFile::SelectedFile(rio_dir* dir, const file_identifier* id, const UString& path,
                           int32_t initial)
    : SelNode(initial),
      dir_(reopen_dir(dir)),
      id_(id != nullptr ? id->clone() : nullptr),
      path_(path.empty() ? PathOf(dir) : path) {}

SelectedFile::~SelectedFile() = default;

i_dir::iterator* SelectedFile::entry() {
    if (entry_ == nullptr && dir_ != nullptr && id_ != nullptr) {
        entry_.reset(dir_->find_by_id(id_.get()));
    }
    return entry_.get();
}

bool SelectedFile::lies_within(rio_dir* dir) {
    if (dir == nullptr || dir_ == nullptr) {
        return false;
    }
    const int relation = dir->relation(dir_.get());
    return relation == 0 || relation == 1;
}

bool SelectedFile::same_entry(SelNode& other) {
    auto* file = dynamic_cast<SelectedFile*>(&other);
    if (file == nullptr || dir_ == nullptr || file->dir_ == nullptr || type() != file->type()) {
        return false;
    }
    return dir_->relation(file->dir_.get()) == 0 &&
           dir_->compare_ids(id_.get(), file->id_.get()) == 0;
}

ri_file* SelectedFile::open_file(bool flag) {
    return dir_ != nullptr ? dir_->open_file_by_id(id_.get(), flag) : nullptr;
}

DirRef SelectedFile::parent(const FilterRef& filter, SelectedDir* hint) {
    if (dir_ == nullptr) {
        return nullptr;
    }
    return make_counted<SelectedDir>(dir_.get(), filter, UString(), value, false);
}

Common::Error SelectedFile::backup_to(const backup_sink& sink) {
    return write_entry_backup(dir_.get(), id_.get(), sink);
}

Common::Error SelectedFile::take_error() {
    return TakeFirst(entry_.get(), dir_.get());
}

std::string SelectedFile::identity() {
    return directory_identity(dir_.get());
}

void SelectedFile::rebind(SelectionRebinder* rebinder, rio_dir* dir, int32_t initial) {
    if (!identity().empty()) {
        return;
    }
    value = initial;
    std::unique_ptr<rio_dir> moved;
    if (dir != nullptr) {
        moved.reset(reopen_dir(dir));
    } else if (rebinder != nullptr && dir_ != nullptr) {
        moved.reset(rebinder->map_file_dir(dir_.get(), &value, 1));
    }
    if (moved == nullptr) {
        return;
    }
    const UString leaf = Text(name());
    std::unique_ptr<i_dir::iterator> found(moved->find(leaf.c_str()));
    if (found == nullptr || found->failed()) {
        moved->clear_error();
        return;
    }
    std::unique_ptr<file_identifier> id(found->identifier());
    if (id == nullptr) {
        return;
    }
    entry_ = std::move(found);
    dir_ = std::move(moved);
    id_ = std::move(id);
}

Common::Error SelectedFile::control(void* request) {
    return Control(dir_.get(), request);
}

SelLocation SelectedFile::location() {
    SelLocation out;
    if (dir_ == nullptr) {
        return out;
    }
    i_dir::entry_ref_result ref = dir_->entry_ref(id_.get());
    out.dir.reset(static_cast<rio_dir*>(ref.dir));
    out.id.reset(ref.id);
    return out;
}

// ---- directory nodes ----

SelectedDir::SelectedDir(rio_dir* dir, const FilterRef& filter, const UString& path,
                         int32_t initial, bool adopt)
    : SelNode(initial), dir_(adopt || dir == nullptr ? dir : reopen_dir(dir)), filter_(filter) {
    path_ = path.empty() ? PathOf(dir_.get()) : path;
    if (dir_ != nullptr) {
        entry_.reset(dir_->self_entry());
    }
    if (entry_ != nullptr) {
        type_ = entry_->type();
        name_ = Text(entry_->name());
        display_ = Text(entry_->display_name());
        // A parent path ends with its separator: the name follows it, then the same separator.
        if (!path.empty()) {
            path_ += name_;
            path_ += path.back();
        }
    } else {
        name_ = PathOf(dir_.get());
    }
    if (display_.empty()) {
        display_ = name_;
    }
}

SelectedDir::~SelectedDir() = default;

i_dir::iterator* SelectedDir::entry() {
    if (entry_ == nullptr && dir_ != nullptr) {
        entry_.reset(dir_->self_entry());
        dir_->clear_error();
    }
    return entry_.get();
}

const char16_t* SelectedDir::alt_name() {
    i_dir::iterator* view = entry();
    return view != nullptr ? view->alt_name() : kEmpty;
}

bool SelectedDir::lies_within(rio_dir* dir) {
    return dir != nullptr && dir_ != nullptr && dir->relation(dir_.get()) == 1;
}

bool SelectedDir::same_entry(SelNode& other) {
    SelectedDir* dir = other.as_dir();
    return dir != nullptr && relation(*dir) == 0;
}

const file_identifier* SelectedDir::identifier() {
    if (id_ == nullptr) {
        if (i_dir::iterator* view = entry()) {
            id_.reset(view->identifier());
        }
    }
    return id_.get();
}

DirRef SelectedDir::parent(const FilterRef& filter, SelectedDir* hint) {
    if (dir_ == nullptr) {
        return nullptr;
    }
    rio_dir* up = dir_->open_dir(kDotDot);
    if (up == nullptr) {
        dir_->clear_error();
        if (hint != nullptr && hint->directory() != nullptr) {
            // The directory part of the path without its own trailing separator: the
            // containing directory, not the directory itself.
            UString own = path_;
            while (!own.empty() && hint->directory()->is_separator(own.back())) {
                own.pop_back();
            }
            const char16_t* rest = own.c_str();
            up = hint->directory()->open_path_dir(&rest);
            if (up == nullptr) {
                hint->directory()->clear_error();
            }
        }
    }
    if (up == nullptr) {
        return nullptr;
    }
    return make_counted<SelectedDir>(up, filter, UString(), 0, true);
}

Common::Error SelectedDir::backup_to(const backup_sink& sink) {
    if (type_ >= kNoBackupFirst && type_ <= kNoBackupLast) {
        return {};
    }
    return write_entry_backup(dir_.get(), nullptr, sink);
}

Common::Error SelectedDir::take_error() {
    return TakeFirst(entry_.get(), dir_.get());
}

std::string SelectedDir::identity() {
    return directory_identity(dir_.get());
}

Common::Error SelectedDir::control(void* request) {
    return Control(dir_.get(), request);
}

SelLocation SelectedDir::location() {
    SelLocation out;
    if (dir_ == nullptr) {
        return out;
    }
    i_dir::entry_ref_result ref = dir_->entry_ref(nullptr);
    out.dir.reset(static_cast<rio_dir*>(ref.dir));
    return out;
}

int SelectedDir::relation(SelectedDir& other) {
    if (dir_ == nullptr) {
        return 2;
    }
    return dir_->relation(other.dir_.get());
}

bool SelectedDir::contains(SelNode& node) {
    if (identity() != node.identity()) {
        return false;
    }
    return node.lies_within(dir_.get());
}

int SelectedDir::compare_ids(SelNode& a, SelNode& b) {
    if (dir_ == nullptr) {
        return 1;
    }
    return dir_->compare_ids(a.identifier(), b.identifier());
}

void SelectedDir::add_child(const NodeRef& node) {
    children_.push_back(node);
    closed_ = false;
}

void SelectedDir::close_children() {
    children_.clear();
    closed_ = true;
}

void SelectedDir::expand() {
    if (!children_.empty()) {
        return;
    }
    std::unique_ptr<SelNodeIterator> it = children_iterator(true);
    std::vector<NodeRef> found;
    for (; it->valid(); it->next()) {
        if (NodeRef node = it->current()) {
            found.push_back(node);
        }
    }
    for (const NodeRef& node : found) {
        children_.push_back(node);
    }
}

// ---- the root ----

namespace {

rio_dir* NamespaceRoot() {
    std::unique_ptr<rio_dir> root(get_root_directory());
    if (root == nullptr) {
        return nullptr;
    }
    i_dir* special = root->open_special_dir(file_type_drive_root);
    auto* dir = dynamic_cast<rio_dir*>(special);
    if (dir == nullptr) {
        delete special;
    }
    return dir;
}

}  // namespace

SelectedRootDir::SelectedRootDir(const FilterRef& filter)
    : SelectedDir(NamespaceRoot(), filter, UString(), 0, true) {
    path_.clear();
}

int SelectedRootDir::relation(SelectedDir& other) {
    if (identity() != other.identity()) {
        return 2;
    }
    return other.type() == file_type_drive_root ? 0 : 2;
}

int SelectedRootDir::compare_ids(SelNode& a, SelNode& b) {
    return Text(a.name()).compare(Text(b.name()));
}

// ---- factories ----

NodeRef node_for_entry(rio_dir* dir, i_dir::iterator* entry, const FilterRef& filter,
                       const UString& path, int32_t value) {
    if (entry == nullptr) {
        return make_counted<SelectedDir>(dir, filter, path, value, false);
    }
    if (entry->type() >= file_type_directory) {
        if (rio_dir* sub = dir->open_dir_at(entry)) {
            return make_counted<SelectedDir>(sub, filter, path, value, true);
        }
        dir->clear_error();
    }
    std::unique_ptr<file_identifier> id(entry->identifier());
    return make_counted<SelectedFile>(dir, id.get(), path, value);
}

NodeRef node_for_location(rio_dir* dir, const file_identifier* id, const FilterRef& filter) {
    if (id == nullptr) {
        return make_counted<SelectedDir>(dir, filter, UString(), 0, false);
    }
    std::unique_ptr<i_dir::iterator> entry(dir->find_by_id(id));
    if (entry != nullptr && entry->ok() && entry->type() >= file_type_directory) {
        if (rio_dir* sub = dir->open_dir_at(entry.get())) {
            return make_counted<SelectedDir>(sub, filter, UString(), 0, true);
        }
    }
    dir->clear_error();
    return make_counted<SelectedFile>(dir, id, UString(), 0);
}

NodeRef node_for_name(SelectedDir& node, const char16_t* name) {
    rio_dir* dir = node.directory();
    if (dir == nullptr || name == nullptr) {
        return nullptr;
    }
    std::unique_ptr<i_dir::iterator> entry(dir->find(name));
    if (entry == nullptr || entry->failed()) {
        return nullptr;
    }
    return node_for_entry(dir, entry.get(), node.filter(), node.path(), node.value);
}
