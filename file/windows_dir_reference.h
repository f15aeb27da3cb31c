// The drivers with drive-letter path syntax (the NTFS and FAT drivers): a single drive "C:", root
// "C:\", separator "\". FileSystemDriverWindows::DirReference is a directory of such a driver; its
// path is kept in the normal form of windows_dir ("C:\" or "C:\a\b\"), every name given to it is
// resolved against that path with windows_dir::full_path, and the result is converted to the
// driver-internal form (windows_to_internal) before it is looked up.
#pragma once

#include <cstdint>

#include "common/file/windows_dir.h"
#include "file/dir_reference.h"
#include "file/file_system_driver.h"

class FileSystemDriverWindows : public FileSystemDriver {
public:
    class DirReference;
    class RootSelfIterator;

    FileSystemDriverWindows(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount)
        : FileSystemDriver(device, firstSector, sectorCount) {}

    // A reference on "C:\".
    [[nodiscard]] rio_dir* OpenRoot() override;
    // A reference on the path resolved against "C:\"; null when it does not resolve or names
    // another drive.
    [[nodiscard]] rio_dir* OpenDirectory(const UString& path) override;
};

class FileSystemDriverWindows::DirReference : public DriverDirReference<windows_dir> {
public:
    // `path` is in normal form.
    DirReference(FileSystemDriver& driver, UString path);

    // A new reference on the resolved name; another drive than "C" is refused (file_error::open).
    [[nodiscard]] rio_dir* open_dir(const char16_t* name) override;
    // A valid single name only (file_error::open otherwise), looked up in this directory.
    [[nodiscard]] i_dir::iterator* find(const char16_t* name) override;
    // The directory's own entry in its parent; the root's is a RootSelfIterator.
    [[nodiscard]] i_dir::iterator* self_entry() override;
    // Compares the paths after the driver's NormalizePath: 0 the same, 1 the other lies below.
    // A reference on another driver's volume is unrelated.
    [[nodiscard]] int relation(i_dir* other) override;
    // The entry's attribute bits (SetAttributes).
    void set_entry_value(const char16_t* name, uint32_t value) override;

protected:
    [[nodiscard]] UString InternalPath() override;
    [[nodiscard]] UString InternalPathOf(const char16_t* name, uint64_t tag,
                                         uint32_t badCode) override;
    [[nodiscard]] bool IsRoot() override { return full_path_text().size() <= 3; }
    [[nodiscard]] UString RestoreName(const char16_t* name) override;
    // "MKFF" (the root only) goes to the driver; "SSFN" sets a short name.
    [[nodiscard]] bool KindControl(uint32_t tag, void* request) override;

private:
    // The last component of a normal-form path, or empty for a drive root.
    [[nodiscard]] static UString LastComponent(const UString& normalPath);
};

// The root's own entry: name "C:".
class FileSystemDriverWindows::RootSelfIterator : public DriverRootSelfIterator {
public:
    RootSelfIterator() noexcept : DriverRootSelfIterator(u"C:") {}
};
