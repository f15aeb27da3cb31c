// The selection directory: a directory over one directory node of a selection tree that lists
// only what was selected. Its iterators answer from the nodes, its identifiers are the nodes
// themselves, and it answers "ARID" (the identity of the selection's source) and "BKUP" (one
// selected entry as a backup stream). Everything here holds its node by a counted reference, so
// iterators, identifiers and subdirectories stay usable after the directory that made them.
#pragma once

#include "archive/sel_dir/sel_node.h"

class selection_dir final : public ri_dir {
public:
    explicit selection_dir(const DirRef& node) noexcept : node_(node) {}

    i_file* open_file(const char16_t* name, bool option = false) override { return nullptr; }
    i_file* open_file_at(iterator* at, bool option = false) override;
    i_file* open_file_by_id(const file_identifier* id, bool option = false) override;
    i_dir* open_dir(const char16_t* name) override;
    i_dir* open_dir_at(iterator* at) override;
    i_dir* open_dir_by_id(const file_identifier* id) override;
    i_dir* open_path_dir(const char16_t** path) override { return nullptr; }
    iterator* list() override;
    iterator* find(const char16_t* name) override;
    iterator* find_by_id(const file_identifier* id) override;
    iterator* self_entry() override;
    const char16_t* path() override;
    int relation(i_dir* other) override;
    int compare_ids(const file_identifier* a, const file_identifier* b) override;
    void control(void* request) override;

    [[nodiscard]] const DirRef& node() const noexcept { return node_; }

private:
    // The directory's last error := the node's taken error.
    void take_node_error();
    i_file* open_node_file(SelNode* node, bool option);

    DirRef node_;
};

// An identifier that is the node itself.
class s_identifier final : public file_identifier {
public:
    explicit s_identifier(const NodeRef& node) noexcept : node_(node) {}
    [[nodiscard]] file_identifier* clone() const override { return new s_identifier(node_); }
    [[nodiscard]] const NodeRef& node() const noexcept { return node_; }

private:
    NodeRef node_;
};

// A walk over a node iterator, or (self_s_iterator) a single node.
class s_iterator : public i_dir::iterator {
public:
    // Owns the node iterator (may be null).
    explicit s_iterator(std::unique_ptr<SelNodeIterator> nodes);

    void next() override;
    file_identifier* identifier() override;
    const char16_t* name() override;
    const char16_t* alt_name() override;
    const char16_t* display_name() override;
    int64_t size() override;
    int64_t allocated_size() override;
    uint32_t type() override;
    int64_t modification_time() override;
    int64_t change_time() override;
    int64_t creation_time() override;
    int64_t access_time() override;
    uint32_t attributes() override;
    uint32_t mode() override;
    bool hidden() override;
    uint32_t owner() override;
    uint32_t group() override;
    uint32_t link_count() override;
    uint32_t device_major() override;
    uint32_t device_minor() override;
    uint64_t query_u64() override;
    const char16_t* link_target() override;

    [[nodiscard]] virtual NodeRef current_node();
    void control(void* request) override;

private:
    // Runs the query on the current node and takes its error; the fallback without one.
    template <class T, class Query>
    T ask(Query query, T fallback);
    // The end of the walk: the node iterator's own error, else end_of_file.
    void mark_end();

    std::unique_ptr<SelNodeIterator> nodes_;
    // Keeps the node whose texts were handed out alive until the next move.
    NodeRef shown_;
};

class self_s_iterator final : public s_iterator {
public:
    explicit self_s_iterator(const NodeRef& node) : s_iterator(nullptr), node_(node) {}
    void next() override {}
    NodeRef current_node() override { return node_; }

private:
    NodeRef node_;
};
