// The nodes, filters and node iterators of selection trees, private to archive/sel_dir. Nodes and
// filters are counted objects held only through Counted references; iterators belong to whoever
// made them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "archive/sel_dir/sel_dir.h"
#include "file/backup/backup_stream.h"
#include "file/reference_count.h"

// The base of the counted classes of selection trees: the count starts at 0, every Counted
// reference that takes the object adds one, and the object deletes itself when the last one
// lets go.
template <class T>
class ObjImpl : public ReferenceCount {
public:
    void add_ref() noexcept { AddRef(); }
    void release() noexcept {
        if (DropRef() == 0) {
            delete this;
        }
    }
};

// A one-word counted reference. Assigning adds to the new object before releasing the old one.
template <class T>
class Counted {
public:
    Counted() noexcept = default;
    Counted(std::nullptr_t) noexcept {}
    explicit Counted(T* object) noexcept : object_(object) { take(); }
    Counted(const Counted& other) noexcept : object_(other.object_) { take(); }
    Counted(Counted&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    Counted(const Counted<U>& other) noexcept : object_(other.get()) {
        take();
    }
    ~Counted() { drop(); }
    // Takes the new reference before it drops the old one, so assigning an object to itself
    // keeps it.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    Counted& operator=(const Counted& other) noexcept {
        T* old = object_;
        object_ = other.object_;
        take();
        if (old != nullptr) {
            old->release();
        }
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept {
        if (this != &other) {
            drop();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    void reset() noexcept {
        drop();
        object_ = nullptr;
    }
    [[nodiscard]] T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    void take() noexcept {
        if (object_ != nullptr) {
            object_->add_ref();
        }
    }
    void drop() noexcept {
        if (object_ != nullptr) {
            object_->release();
        }
    }
    T* object_ = nullptr;
};

template <class T, class... Args>
Counted<T> make_counted(Args&&... args) {
    return Counted<T>(new T(std::forward<Args>(args)...));
}

class SelNode;
class SelectedDir;
class SelNodeFilter;
class SelNodeIterator;
using NodeRef = Counted<SelNode>;
using DirRef = Counted<SelectedDir>;
using FilterRef = Counted<SelNodeFilter>;
using MaskList = std::vector<UString>;

// Kinds the tree treats specially.
inline constexpr uint32_t kClimbStopFirst = 129;  // namespace kinds: climbing ends there
inline constexpr uint32_t kClimbStopLast = 143;
inline constexpr uint32_t kReferenceContainer = 143;
inline constexpr uint32_t kLocationKindA = 150;  // replaced by the location they designate
inline constexpr uint32_t kLocationKindB = 151;
inline constexpr uint32_t kNoBackupFirst = 138;  // namespace containers: no backup of their own
inline constexpr uint32_t kNoBackupLast = 141;

// One chosen entry.
class SelNode : public ObjImpl<SelNode> {
public:
    ~SelNode() override;

    // The entry's iterator, opened on first use and kept; may be null.
    virtual i_dir::iterator* entry() = 0;
    // Whether the entry lies within the directory.
    [[nodiscard]] virtual bool lies_within(rio_dir* dir) = 0;
    [[nodiscard]] virtual bool same_entry(SelNode& other) = 0;
    // Owned by the node.
    virtual const file_identifier* identifier() = 0;
    // The caller owns the file; null for directory nodes.
    [[nodiscard]] virtual ri_file* open_file(bool flag) = 0;
    // A new directory node for the containing directory; null when there is none.
    [[nodiscard]] virtual DirRef parent(const FilterRef& filter, SelectedDir* hint) = 0;
    [[nodiscard]] virtual SelectedDir* as_dir() { return nullptr; }
    [[nodiscard]] virtual Common::Error backup_to(const backup_sink& sink) = 0;
    // The error of the entry view, else of the directory; taken.
    [[nodiscard]] virtual Common::Error take_error() = 0;
    // The "ARID" answer of the node's (parent) directory.
    [[nodiscard]] virtual std::string identity() = 0;
    virtual void rebind(SelectionRebinder* rebinder, rio_dir* dir, int32_t value) = 0;
    [[nodiscard]] virtual bool accept(SelectionCallback* callback, const MaskList* masks,
                                      bool include) = 0;
    // Sends the request to the (parent) directory; answers that directory's taken error.
    [[nodiscard]] virtual Common::Error control(void* request) = 0;
    // A new location of the entry; empty when the directory cannot be opened again.
    [[nodiscard]] virtual SelLocation location() = 0;

    // The attribute queries of the entry.
    virtual const char16_t* name();
    virtual const char16_t* alt_name();
    virtual const char16_t* display_name();
    virtual const char16_t* link_target();
    virtual int64_t size();
    virtual int64_t allocated_size();
    virtual uint32_t type();
    virtual int64_t modification_time();
    virtual int64_t change_time();
    virtual int64_t creation_time();
    virtual int64_t access_time();
    virtual uint32_t attributes();
    virtual uint32_t mode();
    virtual bool hidden();
    virtual uint32_t owner();
    virtual uint32_t group();
    virtual uint32_t link_count();
    virtual uint32_t device_major();
    virtual uint32_t device_minor();
    // Passes the request to the entry view.
    virtual void entry_control(void* request);
    virtual uint64_t query_u64();

    int32_t value = 0;

protected:
    explicit SelNode(int32_t initial) noexcept : value(initial) {}
};

class SelectedFile final : public SelNode {
public:
    // A "." copy of the directory and a clone of the identifier.
    SelectedFile(rio_dir* dir, const file_identifier* id, const UString& path, int32_t value);
    ~SelectedFile() override;

    i_dir::iterator* entry() override;
    bool lies_within(rio_dir* dir) override;
    bool same_entry(SelNode& other) override;
    const file_identifier* identifier() override { return id_.get(); }
    ri_file* open_file(bool flag) override;
    DirRef parent(const FilterRef& filter, SelectedDir* hint) override;
    Common::Error backup_to(const backup_sink& sink) override;
    Common::Error take_error() override;
    std::string identity() override;
    void rebind(SelectionRebinder* rebinder, rio_dir* dir, int32_t value) override;
    bool accept(SelectionCallback* callback, const MaskList* masks, bool include) override;
    Common::Error control(void* request) override;
    SelLocation location() override;

    [[nodiscard]] rio_dir* parent_dir() const noexcept { return dir_.get(); }
    [[nodiscard]] const UString& path_text() const noexcept { return path_; }

private:
    std::unique_ptr<rio_dir> dir_;
    std::unique_ptr<file_identifier> id_;
    std::unique_ptr<i_dir::iterator> entry_;
    UString path_;
};

class SelectedDir : public SelNode {
public:
    // Keeps the directory when adopt is set (or it is null), else a "." copy of it.
    SelectedDir(rio_dir* dir, const FilterRef& filter, const UString& path, int32_t value,
                bool adopt);
    ~SelectedDir() override;

    i_dir::iterator* entry() override;
    bool lies_within(rio_dir* dir) override;
    bool same_entry(SelNode& other) override;
    const file_identifier* identifier() override;
    ri_file* open_file(bool flag) override { return nullptr; }
    DirRef parent(const FilterRef& filter, SelectedDir* hint) override;
    SelectedDir* as_dir() override { return this; }
    Common::Error backup_to(const backup_sink& sink) override;
    Common::Error take_error() override;
    std::string identity() override;
    void rebind(SelectionRebinder* rebinder, rio_dir* dir, int32_t value) override;
    bool accept(SelectionCallback* callback, const MaskList* masks, bool include) override;
    Common::Error control(void* request) override;
    SelLocation location() override;

    const char16_t* name() override { return name_.c_str(); }
    const char16_t* alt_name() override;
    const char16_t* display_name() override { return display_.c_str(); }
    uint32_t type() override { return type_; }

    // 0: the same directory; 1: the other lies inside; 2: unrelated.
    [[nodiscard]] virtual int relation(SelectedDir& other);
    [[nodiscard]] virtual bool contains(SelNode& node);
    // 0 when both nodes name the same entry.
    [[nodiscard]] virtual int compare_ids(SelNode& a, SelNode& b);
    // Whether the node is now part of this subtree.
    virtual bool insert(const NodeRef& node);
    [[nodiscard]] virtual const UString& path() { return path_; }
    [[nodiscard]] virtual SelectedDir* subdir(SelNode& node) { return node.as_dir(); }
    // A whole directory takes its content as explicit children.
    virtual void expand();

    void add_child(const NodeRef& node);
    void close_children();
    // The walk over the selected content; the caller owns it.
    [[nodiscard]] std::unique_ptr<SelNodeIterator> children_iterator(bool detect_foreign);

    [[nodiscard]] rio_dir* directory() const noexcept { return dir_.get(); }
    [[nodiscard]] const FilterRef& filter() const noexcept { return filter_; }
    [[nodiscard]] const std::vector<NodeRef>& children() const noexcept { return children_; }
    [[nodiscard]] bool closed() const noexcept { return closed_; }

protected:
    std::unique_ptr<rio_dir> dir_;
    std::unique_ptr<file_identifier> id_;
    std::unique_ptr<i_dir::iterator> entry_;
    std::vector<NodeRef> children_;
    FilterRef filter_;
    UString name_;
    UString path_;
    UString display_;
    uint32_t type_ = file_type_drive_root;
    bool closed_ = false;
};

// The top of every finished tree: the namespace root's directory of kind 138.
class SelectedRootDir final : public SelectedDir {
public:
    explicit SelectedRootDir(const FilterRef& filter);

    bool lies_within(rio_dir* dir) override { return false; }
    DirRef parent(const FilterRef& filter, SelectedDir* hint) override { return nullptr; }
    Common::Error backup_to(const backup_sink& sink) override { return {}; }
    int relation(SelectedDir& other) override;
    bool contains(SelNode& node) override { return true; }
    int compare_ids(SelNode& a, SelNode& b) override;
    bool insert(const NodeRef& node) override;
    void expand() override {}
};

// Node factories.
[[nodiscard]] NodeRef node_for_entry(rio_dir* dir, i_dir::iterator* entry, const FilterRef& filter,
                                     const UString& path, int32_t value);
[[nodiscard]] NodeRef node_for_location(rio_dir* dir, const file_identifier* id,
                                        const FilterRef& filter);
[[nodiscard]] NodeRef node_for_name(SelectedDir& dir, const char16_t* name);

// The top of the chain of single-child directories above the node.
[[nodiscard]] DirRef climb_to_top(const NodeRef& node, const FilterRef& filter);
// Adds the node to the forest of roots.
[[nodiscard]] Common::Error insert_into_forest(std::vector<DirRef>& roots, const NodeRef& node,
                                               const FilterRef& filter);

// Filters.
class SelNodeFilter : public ObjImpl<SelNodeFilter> {
public:
    ~SelNodeFilter() override;
    // Whether the node does not belong to the selection.
    [[nodiscard]] virtual bool skip(SelNode& node, const MaskList* masks, bool include) = 0;
    // Widens this filter by the other (the union of both selections).
    virtual void merge(SelNodeFilter& other) = 0;
    [[nodiscard]] virtual FilterRef clone() = 0;
    // 0 callback, 1 exclusion list, 2 masks.
    [[nodiscard]] virtual uint32_t kind() const = 0;
};

class SelNodeFilterImpl final : public SelNodeFilter {
public:
    explicit SelNodeFilterImpl(SelectionCallback* callback) noexcept : callback_(callback) {}
    bool skip(SelNode& node, const MaskList* masks, bool include) override;
    void merge(SelNodeFilter& other) override {}
    FilterRef clone() override;
    uint32_t kind() const override { return 0; }

private:
    SelectionCallback* callback_;
};

class SimpleSelNodeFilter final : public SelNodeFilter {
public:
    bool skip(SelNode& node, const MaskList* masks, bool include) override;
    void merge(SelNodeFilter& other) override {}
    FilterRef clone() override;
    uint32_t kind() const override { return 1; }

    std::vector<NodeRef> excluded;
};

class SelNodeSubFilterImpl final : public SelNodeFilter {
public:
    SelNodeSubFilterImpl(const FilterRef& inner, const MaskList& masks, uint8_t mode)
        : inner_(inner), masks_(masks), mode_(mode) {}
    bool skip(SelNode& node, const MaskList* masks, bool include) override;
    void merge(SelNodeFilter& other) override;
    FilterRef clone() override;
    uint32_t kind() const override { return 2; }

    [[nodiscard]] const MaskList& masks() const noexcept { return masks_; }
    [[nodiscard]] uint8_t mode() const noexcept { return mode_; }

private:
    FilterRef inner_;
    MaskList masks_;
    uint8_t mode_;
};

[[nodiscard]] FilterRef make_sub_filter(const FilterRef& inner, const MaskList& masks,
                                        uint8_t mode);

// A walk over the selected content of a directory node.
class SelNodeIterator {
public:
    virtual ~SelNodeIterator();
    virtual void next() = 0;
    [[nodiscard]] virtual bool valid() = 0;
    [[nodiscard]] virtual NodeRef current() = 0;
    [[nodiscard]] virtual Common::Error error() = 0;
};

// The explicit children of a directory node. It holds the node, so it may outlive every other
// reference to it.
class ChildrenIterator final : public SelNodeIterator {
public:
    explicit ChildrenIterator(const DirRef& dir) noexcept : dir_(dir) {}
    void next() override { ++cursor_; }
    bool valid() override { return cursor_ < dir_->children().size(); }
    NodeRef current() override;
    Common::Error error() override { return {}; }

private:
    DirRef dir_;
    size_t cursor_ = 0;
};

// The entries of a whole directory that its filter lets through. It holds the node whose
// directory it walks.
class CommonSelNodeIterator final : public SelNodeIterator {
public:
    CommonSelNodeIterator(const DirRef& owner, const FilterRef& filter, int32_t value,
                          const UString& path);
    void next() override;
    bool valid() override;
    NodeRef current() override;
    Common::Error error() override;

private:
    [[nodiscard]] bool skipped();

    DirRef owner_;
    rio_dir* dir_;
    std::unique_ptr<i_dir::iterator> entries_;
    NodeRef current_;
    FilterRef filter_;
    int32_t value_;
    UString path_;
};

// The entries of a directory whose content comes from other sources, grouped into a forest of
// their own.
class ForeignChildrenIterator final : public SelNodeIterator {
public:
    ForeignChildrenIterator(rio_dir* dir, const FilterRef& filter);
    void next() override { ++cursor_; }
    bool valid() override { return cursor_ < forest_.size(); }
    NodeRef current() override;
    Common::Error error() override { return {}; }

private:
    std::vector<DirRef> forest_;
    size_t cursor_ = 0;
};

// Reads the "ARID" identity of a directory; the directory's last error is left as it was.
[[nodiscard]] std::string directory_identity(rio_dir* dir);
