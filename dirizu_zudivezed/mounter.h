// Mounter: one volume's root for moving files, with path-based operations over the file-object
// interfaces. Paths are relative to the root and use the separator the root reports; a directory
// path given with a name is expected to end with the separator, and the name is appended to it.
// Every object returned belongs to the caller; failures are null, false, type 137 or an empty
// path, and returned objects carry their own last error.
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/dir.h"
#include "common/ustring.h"

namespace dirizu_zudivezed {

// True for an object that was made and carries no error.
[[nodiscard]] inline bool opened(const file_object* object) {
    return object != nullptr && object->ok();
}

// What type() answers for an entry that does not exist.
inline constexpr uint32_t kMissingEntryType = 137;

class Mounter {
public:
    // The root stays closed until first needed.
    explicit Mounter(uint32_t volume) noexcept : volume_(volume) {}
    virtual ~Mounter();
    Mounter(const Mounter&) = delete;
    Mounter& operator=(const Mounter&) = delete;

    // Stores the handle; an open root stays open.
    virtual void set_volume(uint32_t volume);
    // True when the root is a volume of the program's own drivers rather than a directory of the
    // host system.
    [[nodiscard]] virtual bool is_driver_volume();
    [[nodiscard]] virtual bool exists(const UString& path);
    [[nodiscard]] virtual bool exists(const UString& dir, const UString& name);
    // An iterator standing on the entry; with an empty name, one over all entries of dir.
    [[nodiscard]] virtual i_dir::iterator* entry(const UString& path);
    [[nodiscard]] virtual i_dir::iterator* entry(const UString& dir, const UString& name);
    // The directory's own full path followed by the name; empty when the directory cannot be
    // opened.
    [[nodiscard]] virtual UString full_path(const UString& path);
    [[nodiscard]] virtual uint32_t type(const UString& path);
    [[nodiscard]] virtual uint32_t type(const UString& dir, const UString& name);
    // Makes every missing component and opens the last; an empty path gives a root handle.
    [[nodiscard]] virtual rio_dir* create_directories(const UString& path);
    // An empty path gives a new handle on the root, never the root object itself.
    [[nodiscard]] virtual rio_dir* open_directory(const UString& path);
    [[nodiscard]] virtual rio_dir* open_directory(const UString& dir, const UString& name);
    [[nodiscard]] virtual rio_file* open_file(const UString& path);
    [[nodiscard]] virtual rio_file* open_file(const UString& dir, const UString& name);
    // The bytes available for new data; 0 without a root.
    [[nodiscard]] virtual uint64_t free_space();
    // Deletes the root.
    virtual void close();

    // The root, opened on first use through open_volume_root; null when the volume cannot be
    // opened.
    rio_dir* open_root();
    // The root's separator ('/' while there is no root).
    [[nodiscard]] char16_t separator();
    // Appends the separator when the path is empty or does not end with it.
    void add_separator(UString& path);
    // dir (up to and including the last separator) and name of a path; a trailing separator is
    // dropped first.
    void split_path(const UString& path, UString& dir, UString& name);
    [[nodiscard]] UString parent_path(const UString& path);
    [[nodiscard]] UString last_component(const UString& path);
    // True for a name of one component on this volume: not empty, neither "." nor "..", without
    // a separator of the root's path syntax or a NUL. Only such names may be appended to a path.
    [[nodiscard]] bool is_plain_name(const UString& name);

    [[nodiscard]] uint32_t volume() const noexcept { return volume_; }

private:
    uint32_t volume_;
    std::unique_ptr<rio_dir> root_;
};

}  // namespace dirizu_zudivezed
