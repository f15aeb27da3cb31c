// The drivers with POSIX path syntax (the ext2 driver): root "/", separator "/", names joined
// with join_posix_path. FileSystemDriverPosix::DirReference is a directory of such a driver; its
// path is the driver-internal path.
#pragma once

#include <cstdint>

#include "common/file/dir.h"
#include "file/dir_reference.h"
#include "file/file_system_driver.h"

class FileSystemDriverPosix : public FileSystemDriver {
public:
    class DirReference;
    class RootSelfIterator;

    FileSystemDriverPosix(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount)
        : FileSystemDriver(device, firstSector, sectorCount) {}

    // A reference on "/".
    [[nodiscard]] rio_dir* OpenRoot() override;
    // A reference on the path (joined to "/", so "a/b/" is "/a/b"); existence is checked at its
    // first use.
    [[nodiscard]] rio_dir* OpenDirectory(const UString& path) override;
};

class FileSystemDriverPosix::DirReference : public DriverDirReference<rio_dir> {
public:
    DirReference(FileSystemDriver& driver, UString path);

    // A new reference on the joined name; existence is not checked until it is used.
    [[nodiscard]] rio_dir* open_dir(const char16_t* name) override;
    // Opens everything up to the last "/" of the path and moves the cursor past it; a path
    // without "/" gives a new reference on this directory and leaves the cursor.
    [[nodiscard]] rio_dir* open_path_dir(const char16_t** path) override;
    // open_dir of the name an identifier holds (the_identifier).
    [[nodiscard]] rio_dir* open_dir_by_id(const file_identifier* id) override;

    // A single name only (file_error::open otherwise).
    [[nodiscard]] i_dir::iterator* find(const char16_t* name) override;
    // The directory's own entry in its parent; the root's is a RootSelfIterator.
    [[nodiscard]] i_dir::iterator* self_entry() override;

    // "/" for the root, else the path followed by "/".
    [[nodiscard]] const char16_t* path() override;
    // Only references on the same driver are related: 0 same path, 1 the other lies below.
    [[nodiscard]] int relation(i_dir* other) override;
    [[nodiscard]] bool is_separator(char16_t c) override { return c == u'/'; }
    [[nodiscard]] char16_t separator() override { return u'/'; }
    [[nodiscard]] bool case_sensitive() override { return true; }

    void set_mode(const char16_t* name, uint32_t permissions) override;
    void set_owner(const char16_t* name, uint32_t user, uint32_t group) override;
    void make_node(const char16_t* name, uint32_t kind, uint32_t permissions, uint32_t major,
                   uint32_t minor) override;

    // The driver-internal path.
    [[nodiscard]] const UString& internal_path() const noexcept { return path_; }

protected:
    [[nodiscard]] UString InternalPath() override { return path_; }
    [[nodiscard]] UString InternalPathOf(const char16_t* name, uint64_t tag,
                                         uint32_t badCode) override;
    [[nodiscard]] bool IsRoot() override { return path_ == u"/"; }
    [[nodiscard]] UString RestoreName(const char16_t* name) override;

private:
    UString path_;
    UString pathText_;
};

// The root's own entry: name "/".
class FileSystemDriverPosix::RootSelfIterator : public DriverRootSelfIterator {
public:
    RootSelfIterator() noexcept : DriverRootSelfIterator(u"/") {}
};
