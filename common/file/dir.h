// Directory interfaces of the file-object family. A directory opens its files and
// sub-directories, lists its entries through iterators, names entries with opaque identifiers,
// states its own path syntax, answers space and volume queries and reports changes to a
// notification sink. rio_dir is the type through which directories are passed around.
//
// Every open and find operation returns a new object that the caller owns and deletes, or null
// with the directory's last error set. The operations that open files take after their
// argument an option flag that every caller passes as false. Names and paths are NUL-terminated
// UTF-16 texts. A default that is "not supported" records file_error::not_supported on the
// directory, replacing any earlier error, and returns null, 0 or false.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/file/file_identifier.h"
#include "common/file/file_object.h"
#include "common/file/file_type.h"

class i_dir : public virtual file_object {
public:
    class iterator;
    class notification;

    // Input file opened for reading.
    [[nodiscard]] virtual i_file* open_file(const char16_t* name, bool option = false) = 0;
    [[nodiscard]] virtual i_file* open_file_at(iterator* at, bool option = false) = 0;
    [[nodiscard]] virtual i_file* open_file_by_id(const file_identifier* id,
                                                  bool option = false) = 0;
    // A sub-directory; "." opens this directory again.
    [[nodiscard]] virtual i_dir* open_dir(const char16_t* name) = 0;
    [[nodiscard]] virtual i_dir* open_dir_at(iterator* at) = 0;
    [[nodiscard]] virtual i_dir* open_dir_by_id(const file_identifier* id) = 0;
    // Opens the directory part of *path (up to and including its last separator) and on success
    // moves *path past that separator; a path without separator opens "." and keeps *path.
    [[nodiscard]] virtual i_dir* open_path_dir(const char16_t** path) = 0;
    // A new object for the same directory. Default: null.
    [[nodiscard]] virtual i_dir* reopen();
    // A well-known directory of the system. Default: not supported.
    [[nodiscard]] virtual i_dir* open_special_dir(uint32_t kind);

    // An iterator positioned on the first entry.
    [[nodiscard]] virtual iterator* list() = 0;
    // An iterator positioned on the named entry.
    [[nodiscard]] virtual iterator* find(const char16_t* name) = 0;
    [[nodiscard]] virtual iterator* find_by_id(const file_identifier* id) = 0;
    // An iterator whose single entry is the directory itself.
    [[nodiscard]] virtual iterator* self_entry() = 0;

    // The full path, owned by the directory, or null (default).
    [[nodiscard]] virtual const char16_t* path();
    // 0: the same directory; 1: other lies inside this one; 2: unrelated.
    [[nodiscard]] virtual int relation(i_dir* other) = 0;
    // 0 when both name the same entry, else non-zero.
    [[nodiscard]] virtual int compare_ids(const file_identifier* a, const file_identifier* b) = 0;
    // The directory's own kind. Default: file_type_default_dir.
    [[nodiscard]] virtual uint32_t dir_type();
    // Byte counts of the volume. Default: all 0, not supported.
    virtual void space(uint64_t& total, uint64_t& free, uint64_t& available);
    // The volume's label into buffer (capacity in units). Default: empty text, not supported.
    virtual void volume_label(char16_t* buffer, uint32_t capacity);
    // Path syntax. Defaults: slash and backslash separate, backslash joins, case-insensitive.
    [[nodiscard]] virtual bool is_separator(char16_t c);
    [[nodiscard]] virtual char16_t separator();
    [[nodiscard]] virtual bool case_sensitive();
    // Directories answer the extension call with "not supported" by default.
    void control(void* request) override;
    // Installs (or, with null, removes) the change sink. Default: not supported.
    virtual void set_notification(notification* sink);
    // Stops watching without detaching the sink. Default: does nothing.
    virtual void clear_notification();
    // Queries that keep their defaults in every directory of the program.
    [[nodiscard]] virtual void* query_pointer();
    [[nodiscard]] virtual uint64_t query_u64();
    [[nodiscard]] virtual uint32_t query_u32();

    // A new object for this directory ("." opened again) and a clone of the identifier (null when
    // id is null or this directory has an error).
    struct entry_ref_result {
        i_dir* dir = nullptr;
        file_identifier* id = nullptr;
    };
    [[nodiscard]] entry_ref_result entry_ref(const file_identifier* id);

    // set_notification(nullptr); returns 0.
    static int reset_notification(i_dir& dir);

    // Resolves the link entry named by id to the directory that holds its final target and
    // the target's identifier there; both are the caller's. again: the caller dropped an
    // earlier answer and asks for a fresh one (a directory that caches answers must not give
    // the cached one). Without a target (a dangling link, an entry that is no link) both are
    // null and the last error says why. Default: both null, out_of_memory (no reference).
    [[nodiscard]] virtual entry_ref_result resolve_link(const file_identifier* id, bool again);
};

// One position in a listing and the properties of the entry there.
class i_dir::iterator : public virtual file_object {
public:
    // Moves to the following entry; past the last one records end_of_file.
    virtual void next() = 0;
    // A new identifier of the current entry, owned by the caller, or null.
    [[nodiscard]] virtual file_identifier* identifier() = 0;
    // The current entry's name, owned by the iterator.
    [[nodiscard]] virtual const char16_t* name() = 0;
    [[nodiscard]] virtual const char16_t* alt_name() { return nullptr; }
    [[nodiscard]] virtual const char16_t* display_name() { return name(); }
    [[nodiscard]] virtual int64_t size() = 0;
    [[nodiscard]] virtual int64_t allocated_size() { return size(); }
    [[nodiscard]] virtual uint32_t type() = 0;
    // Times in milliseconds since 1970-01-01 UTC.
    [[nodiscard]] virtual int64_t modification_time() { return 0; }
    [[nodiscard]] virtual int64_t change_time() { return 0; }
    [[nodiscard]] virtual int64_t creation_time() { return 0; }
    [[nodiscard]] virtual int64_t access_time() { return 0; }
    [[nodiscard]] virtual uint32_t attributes() { return 0xFFFFFFFFu; }
    // POSIX mode bits (file type and permissions).
    [[nodiscard]] virtual uint32_t mode() { return 0xFFFFFFFFu; }
    [[nodiscard]] virtual bool hidden() { return false; }
    [[nodiscard]] virtual uint32_t owner() { return 0xFFFFFFFFu; }
    [[nodiscard]] virtual uint32_t group() { return 0xFFFFFFFFu; }
    [[nodiscard]] virtual uint32_t query_u32() { return 0; }
    [[nodiscard]] virtual uint32_t link_count() { return 1; }
    [[nodiscard]] virtual uint32_t device_major() { return 0; }
    [[nodiscard]] virtual uint32_t device_minor() { return 0; }
    [[nodiscard]] virtual bool query_bool() { return true; }
    [[nodiscard]] virtual uint64_t query_u64() { return 0; }
    // A symbolic link's target, owned by the iterator, or null.
    [[nodiscard]] virtual const char16_t* link_target() { return nullptr; }
    // For a container entry, whether it holds entries: 0 none, 2 some, any other value not
    // known without listing it (the default, 1).
    [[nodiscard]] virtual uint32_t child_state() { return 1; }
};

// A reference-counted change sink. It starts with one reference, its creator's; a directory
// that accepts it keeps one more for as long as it is installed.
class i_dir::notification {
public:
    // Called with a temporary object for the directory that changed.
    virtual void changed(i_dir& dir) = 0;

    void add_ref() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

protected:
    notification() = default;
    virtual ~notification();

private:
    std::atomic<int32_t> count_{1};
};

// Second and third levels of the read side; each has its own default for open_special_dir.
class si_dir : public i_dir {
public:
    [[nodiscard]] i_dir* open_special_dir(uint32_t kind) override;
};

class ri_dir : public si_dir {
public:
    [[nodiscard]] i_dir* open_special_dir(uint32_t kind) override;
};

// Flag of create_file / create_read_write: create the file only where no entry of that name is
// (never truncating an existing file, never following a link at the name); an existing entry
// records file_error::exists.
inline constexpr uint32_t create_exclusive = 0x1;

// Permissions of a file created through create_file / create_read_write.
struct file_create_attributes {
    uint32_t attributes = 0;
    uint32_t permissions = 0644;
};

// The write side.
class o_dir : public virtual file_object {
public:
    [[nodiscard]] virtual o_file* open_for_write(const char16_t* name, bool option = false) = 0;
    virtual void remove_file(const char16_t* name) = 0;
    virtual void rename(const char16_t* oldName, const char16_t* newName) = 0;
    // Defaults of the optional operations: not supported.
    virtual void make_hard_link(const char16_t* newName, const char16_t* existingName);
    // The target text is stored unchanged.
    virtual void make_symlink(const char16_t* newName, const char16_t* target);
    virtual void make_dir(const char16_t* name, uint32_t permissions) = 0;
    virtual void remove_dir(const char16_t* name) = 0;
    // Implemented only by the union directory of the file-access layer.
    virtual void set_member_option(uint32_t a, uint32_t b);
    // A per-entry 32-bit setting of the mount managers and drive-letter file systems.
    virtual void set_entry_value(const char16_t* name, uint32_t value);
    virtual void set_mode(const char16_t* name, uint32_t permissions);
    virtual void set_owner(const char16_t* name, uint32_t user, uint32_t group);
    virtual void make_node(const char16_t* name, uint32_t kind, uint32_t permissions,
                           uint32_t major, uint32_t minor);
    void control(void* request) override;
    // A new output file.
    [[nodiscard]] virtual o_file* create_file(const char16_t* name, uint32_t flags,
                                              const file_create_attributes* attributes) = 0;
    // Write views of a sub-directory and of a path's directory part.
    [[nodiscard]] virtual o_dir* open_dir(const char16_t* name) = 0;
    [[nodiscard]] virtual o_dir* open_path_dir(const char16_t** path) = 0;
};

class ro_dir : public o_dir {};

// Both sides. The read side's open_dir and open_path_dir serve the write side too (one function
// overrides both), create_file is create_read_write, and one control serves both sides.
// Where a directory lies among the partitions of the disk administration layer: the id of the
// partition (0 when it has none), else the computer (0: the local one) and the three words that
// name one of that computer's volumes.
struct dir_location {
    uint32_t partition_id = 0;
    uint32_t computer = 0;
    uint32_t words[3] = {0, 0, 0};
};

class rio_dir : public ri_dir, public ro_dir {
public:
    // Fills the location of the directory. Default: all zero, not supported, false.
    [[nodiscard]] virtual bool location(dir_location* out);
    [[nodiscard]] rio_dir* open_dir(const char16_t* name) override = 0;
    [[nodiscard]] rio_dir* open_path_dir(const char16_t** path) override = 0;
    [[nodiscard]] rio_dir* open_dir_at(iterator* at) override = 0;
    [[nodiscard]] rio_dir* open_dir_by_id(const file_identifier* id) override = 0;
    // open_dir of ".".
    [[nodiscard]] rio_dir* reopen() override;
    [[nodiscard]] i_dir* open_special_dir(uint32_t kind) override;
    void control(void* request) override;

    [[nodiscard]] ri_file* open_file(const char16_t* name, bool option = false) override = 0;
    [[nodiscard]] ri_file* open_file_at(iterator* at, bool option = false) override = 0;
    [[nodiscard]] ri_file* open_file_by_id(const file_identifier* id,
                                           bool option = false) override = 0;

    [[nodiscard]] ro_file* open_for_write(const char16_t* name, bool option = false) override = 0;
    [[nodiscard]] virtual ro_file* open_for_write_at(iterator* at, bool option = false) = 0;
    [[nodiscard]] virtual ro_file* open_for_write_by_id(const file_identifier* id,
                                                        bool option = false) = 0;
    [[nodiscard]] virtual rio_file* open_read_write(const char16_t* name, bool option = false) = 0;
    [[nodiscard]] virtual rio_file* open_read_write_at(iterator* at, bool option = false) = 0;
    [[nodiscard]] virtual rio_file* open_read_write_by_id(const file_identifier* id,
                                                          bool option = false) = 0;
    [[nodiscard]] virtual rio_file* create_read_write(const char16_t* name, uint32_t flags,
                                                      const file_create_attributes* attributes) = 0;
    [[nodiscard]] o_file* create_file(const char16_t* name, uint32_t flags,
                                      const file_create_attributes* attributes) final;
};

// null for null, else the directory's open_dir of ".".
[[nodiscard]] rio_dir* reopen_dir(rio_dir* dir);
