// The selection directory, its iterators and identifiers.
#include "archive/sel_dir/selection_dir.h"

#include "file/driver_backup.h"
#include "file/driver_requests.h"

namespace {

// kOpenFileTag marks errors raised in this file for entries that cannot be opened or found, and
// for the end of a listing; kBackupTag marks a backup request without an entry.
constexpr uint64_t kOpenFileTag = 0x53454C4400000001ull;
constexpr uint64_t kBackupTag = 0x53454C4400000002ull;

const char16_t kEmpty[] = u"";

// Null for a null identifier and for one of another class. The pointer is borrowed: the caller
// needs something else that holds the node, usually the identifier itself.
SelNode* NodeOf(const file_identifier* id) {
    auto* own = dynamic_cast<const s_identifier*>(id);
    return own != nullptr ? own->node().get() : nullptr;
}

// Null matches nothing, not even another null. The loop stops at the first difference or at the
// end of a; "ab" against "abc" stops at 0 against 'c' and is unequal.
bool Equal(const char16_t* a, const char16_t* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

}  // namespace

// Moves the node's error into this object and replaces what was there, so after it ok() speaks of
// the latest call alone.
void selection_dir::take_node_error() {
    set_error(node_->take_error());
}

i_file* selection_dir::open_node_file(SelNode* node, bool option) {
    if (node == nullptr) {
        set_error(kOpenFileTag, file_error::open);
        return nullptr;
    }
    ri_file* file = node->open_file(option);
    set_error(node->take_error());
    // A null file for which the node gave no reason still leaves an error, so callers can rely on
    // last_error() after a null result.
    if (file == nullptr && ok()) {
        set_error(kOpenFileTag, file_error::open);
    }
    return file;
}

i_file* selection_dir::open_file_at(iterator* at, bool option) {
    auto* walk = dynamic_cast<s_iterator*>(at);
    NodeRef node = walk != nullptr ? walk->current_node() : nullptr;
    return open_node_file(node.get(), option);
}

i_file* selection_dir::open_file_by_id(const file_identifier* id, bool option) {
    return open_node_file(NodeOf(id), option);
}

i_dir* selection_dir::open_dir(const char16_t* name) {
    if (Equal(name, u".")) {
        return new selection_dir(node_);
    }
    std::unique_ptr<iterator> it(list());
    if (it == nullptr) {
        return nullptr;
    }
    for (; it->ok(); it->next()) {
        if (Equal(it->name(), name)) {
            return open_dir_at(it.get());
        }
    }
    set_error(kOpenFileTag, file_error::open);
    return nullptr;
}

i_dir* selection_dir::open_dir_at(iterator* at) {
    std::unique_ptr<file_identifier> id(at != nullptr ? at->identifier() : nullptr);
    return open_dir_by_id(id.get());
}

i_dir* selection_dir::open_dir_by_id(const file_identifier* id) {
    SelNode* target = NodeOf(id);
    // subdir is asked of this node, with the entry as its argument. Taking the node's error before
    // the test matters: the generic open error is added only if the node gave none.
    SelectedDir* sub = target != nullptr ? node_->subdir(*target) : nullptr;
    take_node_error();
    if (sub == nullptr) {
        if (ok()) {
            set_error(kOpenFileTag, file_error::open);
        }
        return nullptr;
    }
    return new selection_dir(DirRef(sub));
}

i_dir::iterator* selection_dir::list() {
    if (!node_) {
        return nullptr;
    }
    std::unique_ptr<SelNodeIterator> nodes = node_->children_iterator(true);
    take_node_error();
    return new s_iterator(std::move(nodes));
}

i_dir::iterator* selection_dir::find(const char16_t* name) {
    NodeRef found = node_for_name(*node_, name);
    take_node_error();
    if (!found) {
        if (ok()) {
            set_error(kOpenFileTag, file_error::open);
        }
        return nullptr;
    }
    return new self_s_iterator(found);
}

i_dir::iterator* selection_dir::find_by_id(const file_identifier* id) {
    SelNode* node = NodeOf(id);
    if (node == nullptr) {
        set_error(kOpenFileTag, file_error::open);
        return nullptr;
    }
    return new self_s_iterator(NodeRef(node));
}

i_dir::iterator* selection_dir::self_entry() {
    return new self_s_iterator(NodeRef(node_));
}

const char16_t* selection_dir::path() {
    const UString& text = node_->path();
    take_node_error();
    return text.c_str();
}

int selection_dir::relation(i_dir* other) {
    auto* dir = dynamic_cast<selection_dir*>(other);
    if (dir == nullptr) {
        return 2;
    }
    const int result = node_->relation(*dir->node_);
    take_node_error();
    return result;
}

int selection_dir::compare_ids(const file_identifier* a, const file_identifier* b) {
    SelNode* left = NodeOf(a);
    SelNode* right = NodeOf(b);
    // Without two nodes there is nothing to ask: two identifiers without a node compare equal, and
    // one of each kind gives 1.
    if (left == nullptr || right == nullptr) {
        return left == right ? 0 : 1;
    }
    const int result = node_->compare_ids(*left, *right);
    take_node_error();
    return result;
}

void selection_dir::control(void* request) {
    const uint32_t tag = request_tag(request);
    if (tag == control_tag("ARID")) {
        static_cast<arid_request*>(request)->identity = node_->identity();
        // An answered request also clears an earlier failure, so ok() afterwards tells of this
        // request.
        clear_error();
        return;
    }
    if (tag == control_tag("BKUP")) {
        auto* backup = static_cast<bkup_request*>(request);
        // A null id means this directory itself; an id that yields no node is an error and does
        // not fall back to the directory.
        SelNode* entry = backup->id != nullptr ? NodeOf(backup->id) : node_.get();
        if (entry == nullptr) {
            set_error(kBackupTag, file_error::open);
            return;
        }
        set_error(entry->backup_to(backup->sink));
        return;
    }
    ri_dir::control(request);
}

// ---- iterators ----

s_iterator::s_iterator(std::unique_ptr<SelNodeIterator> nodes) : nodes_(std::move(nodes)) {
    if (nodes_ != nullptr && !nodes_->valid()) {
        mark_end();
    }
}

// A failed read takes precedence over end_of_file. Both stop a loop on ok(); last_error() tells
// them apart.
void s_iterator::mark_end() {
    Common::Error error = nodes_->error();
    if (error) {
        set_error(error);
    } else {
        set_error(kOpenFileTag, file_error::end_of_file);
    }
}

void s_iterator::next() {
    // failed() is true at the end and also after a query that left an error, so next() does not
    // move in either state.
    if (nodes_ == nullptr || failed()) {
        return;
    }
    // Strings returned for the old entry lose their holder here; a caller copies them before
    // moving on.
    shown_.reset();
    nodes_->next();
    if (!nodes_->valid()) {
        mark_end();
    }
}

NodeRef s_iterator::current_node() {
    if (nodes_ == nullptr || !nodes_->valid()) {
        return nullptr;
    }
    return nodes_->current();
}

file_identifier* s_iterator::identifier() {
    NodeRef node = current_node();
    return node ? new s_identifier(node) : nullptr;
}

// Runs one query on the current entry. With no entry it returns the fallback and leaves the error
// alone, so end_of_file stays readable. shown_ keeps the node referenced after the local reference
// goes, since name() and its like return bare pointers.
template <class T, class Query>
T s_iterator::ask(Query query, T fallback) {
    NodeRef node = current_node();
    if (!node) {
        return fallback;
    }
    T result = query(*node);
    const Common::Error error = node->take_error();
    set_error(error);
    shown_ = node;
    return result;
}

const char16_t* s_iterator::name() {
    return ask<const char16_t*>([](SelNode& n) { return n.name(); }, kEmpty);
}
const char16_t* s_iterator::alt_name() {
    return ask<const char16_t*>([](SelNode& n) { return n.alt_name(); }, kEmpty);
}
const char16_t* s_iterator::display_name() {
    return ask<const char16_t*>([](SelNode& n) { return n.display_name(); }, kEmpty);
}
const char16_t* s_iterator::link_target() {
    return ask<const char16_t*>([](SelNode& n) { return n.link_target(); }, kEmpty);
}
#define S_ITERATOR_QUERY(type_name, query, fallback)                           \
    type_name s_iterator::query() {                                            \
        return ask<type_name>([](SelNode& n) { return n.query(); }, fallback); \
    }
// At the end the numbers read 0 and type() reads as a directory, so check ok() before using them.
S_ITERATOR_QUERY(int64_t, size, 0)
S_ITERATOR_QUERY(int64_t, allocated_size, 0)
S_ITERATOR_QUERY(uint32_t, type, file_type_directory)
S_ITERATOR_QUERY(int64_t, modification_time, 0)
S_ITERATOR_QUERY(int64_t, change_time, 0)
S_ITERATOR_QUERY(int64_t, creation_time, 0)
S_ITERATOR_QUERY(int64_t, access_time, 0)
S_ITERATOR_QUERY(uint32_t, attributes, 0)
S_ITERATOR_QUERY(uint32_t, mode, 0)
S_ITERATOR_QUERY(bool, hidden, false)
S_ITERATOR_QUERY(uint32_t, owner, 0)
S_ITERATOR_QUERY(uint32_t, group, 0)
S_ITERATOR_QUERY(uint32_t, link_count, 0)
S_ITERATOR_QUERY(uint32_t, device_major, 0)
S_ITERATOR_QUERY(uint32_t, device_minor, 0)
S_ITERATOR_QUERY(uint64_t, query_u64, 0)
#undef S_ITERATOR_QUERY

void s_iterator::control(void* request) {
    // The request goes to the entry's node. With no entry it is left untouched, and so is the
    // iterator's error.
    NodeRef node = current_node();
    if (!node) {
        return;
    }
    node->entry_control(request);
    set_error(node->take_error());
}
