// posix_dir: a directory of the local file system. It holds its absolute path in the file-name
// encoding; names given to it are joined to that path (a name starting with "/" restarts from
// the root, "." is skipped, ".." removes a component but never goes above "/").
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "common/file/dir.h"
#include "common/file/posix_file.h"
#include "common/ustring.h"

struct dir_watch_record;

// Control request "GSYP" of a posix_dir: the device numbers of the file system that holds the
// directory, at byte offsets 16 and 20 of the record. A file-system driver of the program answers
// its volume handle in the second word instead.
struct gsyp_request {
    uint32_t tag = control_tag("GSYP");
    uint32_t volume = 0;  // out, from a file-system driver
    uint32_t reserved[2] = {0, 0};
    uint32_t major = 0;  // out
    uint32_t minor = 0;  // out
};
static_assert(sizeof(gsyp_request) == 24);

class posix_dir : public rio_dir {
public:
    class stat_iterator;
    class iterator;
    class self_iterator;

    // The directory at an absolute path in the file-name encoding; the file system is not
    // consulted.
    explicit posix_dir(std::string path);
    ~posix_dir() override;
    posix_dir(const posix_dir&) = delete;
    posix_dir& operator=(const posix_dir&) = delete;

    [[nodiscard]] posix_file* open_file(const char16_t* name, bool option = false) override;
    [[nodiscard]] posix_file* open_file_at(i_dir::iterator* at, bool option = false) override;
    [[nodiscard]] posix_file* open_file_by_id(const file_identifier* id,
                                              bool option = false) override;
    [[nodiscard]] posix_dir* open_dir(const char16_t* name) override;
    [[nodiscard]] posix_dir* open_dir_at(i_dir::iterator* at) override;
    [[nodiscard]] posix_dir* open_dir_by_id(const file_identifier* id) override;
    [[nodiscard]] posix_dir* open_path_dir(const char16_t** path) override;
    // 0x8f "/etc"; 0x90 and 0x91 the home directory; 0x95 "/tmp".
    [[nodiscard]] posix_dir* open_special_dir(uint32_t kind) override;

    [[nodiscard]] i_dir::iterator* list() override;
    [[nodiscard]] i_dir::iterator* find(const char16_t* name) override;
    [[nodiscard]] i_dir::iterator* find_by_id(const file_identifier* id) override;
    [[nodiscard]] i_dir::iterator* self_entry() override;
    // The final target of a symbolic link (every link of the chain followed): the directory
    // that holds it and its identifier there.
    [[nodiscard]] entry_ref_result resolve_link(const file_identifier* id, bool again) override;

    // The path as UTF-16 text with a trailing "/".
    [[nodiscard]] const char16_t* path() override;
    [[nodiscard]] int relation(i_dir* other) override;
    [[nodiscard]] int compare_ids(const file_identifier* a, const file_identifier* b) override;
    [[nodiscard]] uint32_t dir_type() override { return file_type_posix_dir; }
    void space(uint64_t& total, uint64_t& free, uint64_t& available) override;
    [[nodiscard]] bool is_separator(char16_t c) override { return c == u'/'; }
    [[nodiscard]] char16_t separator() override { return u'/'; }
    [[nodiscard]] bool case_sensitive() override { return true; }
    // "GSYP": device numbers of the file system holding the directory.
    void control(void* request) override;
    void set_notification(notification* sink) override;
    void clear_notification() override;
    // How often the watcher has examined this directory since it was first watched, each
    // examination counted once the report it made (if any) has been delivered. For tests and
    // diagnostics.
    [[nodiscard]] uint64_t watch_looks() const;

    [[nodiscard]] posix_file* open_for_write(const char16_t* name, bool option = false) override;
    [[nodiscard]] posix_file* open_for_write_at(i_dir::iterator* at, bool option = false) override;
    [[nodiscard]] posix_file* open_for_write_by_id(const file_identifier* id,
                                                   bool option = false) override;
    [[nodiscard]] posix_file* open_read_write(const char16_t* name, bool option = false) override;
    [[nodiscard]] posix_file* open_read_write_at(i_dir::iterator* at, bool option = false) override;
    [[nodiscard]] posix_file* open_read_write_by_id(const file_identifier* id,
                                                    bool option = false) override;
    // Created (or truncated) for reading and writing; permissions from the attributes, 0644
    // without them.
    [[nodiscard]] posix_file* create_read_write(const char16_t* name, uint32_t flags,
                                                const file_create_attributes* attributes) override;

    void remove_file(const char16_t* name) override;
    void rename(const char16_t* oldName, const char16_t* newName) override;
    void make_hard_link(const char16_t* newName, const char16_t* existingName) override;
    void make_symlink(const char16_t* newName, const char16_t* target) override;
    void make_dir(const char16_t* name, uint32_t permissions) override;
    void remove_dir(const char16_t* name) override;
    void set_mode(const char16_t* name, uint32_t permissions) override;
    void set_owner(const char16_t* name, uint32_t user, uint32_t group) override;
    void make_node(const char16_t* name, uint32_t kind, uint32_t permissions, uint32_t major,
                   uint32_t minor) override;

    // The path in the file-name encoding.
    [[nodiscard]] const std::string& narrow_path() const noexcept { return path_; }

    // Joins a name to this directory's path; clears the last error. False (out_of_memory
    // recorded) when the name cannot be converted.
    [[nodiscard]] bool join(const char16_t* name, std::string& out);
    // Joins a name already in the file-name encoding.
    [[nodiscard]] std::string join_narrow(const std::string& name) const;

private:
    // The narrow name behind an iterator of a posix_dir or an identifier; false with open
    // recorded when there is none.
    [[nodiscard]] bool name_at(i_dir::iterator* at, std::string& out);
    [[nodiscard]] bool name_by_id(const file_identifier* id, std::string& out);
    [[nodiscard]] posix_file* open_path(const std::string& path, int flags, uint64_t tag);
    [[nodiscard]] posix_dir* make_dir_object(const std::string& path, uint64_t tag);
    [[nodiscard]] i_dir::iterator* find_path(const std::string& path, bool followLinks,
                                             uint64_t tag);

    std::string path_;
    UString widePath_;
    bool widePathBuilt_ = false;
    dir_watch_record* watch_ = nullptr;
};

// The entry iterators. Status is read without following symbolic links, so a link is listed
// as a link (type 5) with its target in link_target; after link_target, refresh_status reads
// the status of that target.
class posix_dir::stat_iterator : public i_dir::iterator {
public:
    [[nodiscard]] file_identifier* identifier() override;
    [[nodiscard]] const char16_t* name() override;
    [[nodiscard]] int64_t size() override;
    [[nodiscard]] int64_t allocated_size() override;
    [[nodiscard]] uint32_t type() override;
    [[nodiscard]] int64_t modification_time() override;
    [[nodiscard]] int64_t change_time() override;
    [[nodiscard]] int64_t access_time() override;
    [[nodiscard]] uint32_t mode() override;
    [[nodiscard]] bool hidden() override;
    [[nodiscard]] uint32_t owner() override;
    [[nodiscard]] uint32_t group() override;
    [[nodiscard]] uint32_t link_count() override;
    // The file identity: the inode number, which the names of one file share.
    [[nodiscard]] uint64_t query_u64() override;
    [[nodiscard]] uint32_t device_major() override;
    [[nodiscard]] uint32_t device_minor() override;
    [[nodiscard]] const char16_t* link_target() override;
    // For a directory: 0 when it lists no entry besides "." and "..", 2 when it lists one, 1
    // when it cannot be read.
    [[nodiscard]] uint32_t child_state() override;

    // The entry's name in the file-name encoding, or null.
    [[nodiscard]] virtual const char* narrow_name() = 0;
    virtual void refresh_status();

protected:
    stat_iterator() = default;
    // The entry's full path in the file-name encoding.
    [[nodiscard]] virtual std::string entry_path() = 0;
    // Reads the status when it has not been read; false when it is not available.
    [[nodiscard]] bool have_status();
    void clear_caches();

    bool followLinks_ = false;
    bool statusRead_ = false;
    struct stat status_ {};

private:
    UString name_;
    bool nameBuilt_ = false;
    UString linkTarget_;
    bool linkTargetBuilt_ = false;
    bool linkFailed_ = false;
    // Once the link's target has been read: the target joined to the entry's parent, the path
    // of later status reads.
    std::string linkPath_;
};

// Iterator over a directory stream; "." and ".." are skipped.
class posix_dir::iterator : public posix_dir::stat_iterator {
public:
    // Takes the open stream of the directory at dirPath and moves to its first entry.
    iterator(const std::string& dirPath, DIR* stream);
    ~iterator() override;

    void next() override;
    [[nodiscard]] uint32_t type() override;
    [[nodiscard]] const char* narrow_name() override;
    void refresh_status() override;

private:
    [[nodiscard]] std::string entry_path() override;

    std::string prefix_;  // the directory path with a trailing "/"
    DIR* stream_ = nullptr;
    dirent* entry_ = nullptr;
};

// A single entry given by its full path; the status is read at construction.
class posix_dir::self_iterator : public posix_dir::stat_iterator {
public:
    self_iterator(std::string fullPath, bool followLinks);

    void next() override;
    [[nodiscard]] const char* narrow_name() override;
    void refresh_status() override;

private:
    [[nodiscard]] std::string entry_path() override { return path_; }

    std::string path_;
    std::string name_;
};
