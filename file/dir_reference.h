// What the directory references of both path syntaxes share (FileSystemDriverPosix::DirReference
// and FileSystemDriverWindows::DirReference, file/posix_dir_reference.h and
// file/windows_dir_reference.h): a directory of a driver's volume as a full directory object
// (`Interface` is rio_dir or windows_dir). Each operation turns its names into driver-internal
// paths through the kind's rules, takes the driver's operation_lock(), resolves the directory it
// needs, calls the directory object and wraps the result as a file, iterator or directory
// reference. A Common::Error on the way becomes the reference's last error and the operation
// answers null or 0; success clears the last error.
//
// A reference holds no directory object between operations: each resolves its path again
// (cheaply, through the path cache), so a reference on a directory that was removed or renamed
// fails at its next use with the driver's error.
#pragma once

#include <cstdint>
#include <utility>

#include "common/mutex.h"

#include "common/file/dir.h"
#include "common/file/windows_dir.h"
#include "file/driver_hold.h"
#include "file/file_system_driver.h"

template <class Interface>
class DriverDirReference : public Interface {
public:
    ~DriverDirReference() override = default;

    [[nodiscard]] FileSystemDriver& driver() const noexcept { return driver_.get(); }

    // Files: read, write and read-write forms, by name, at an iterator of this driver, by
    // identifier. `share` lets other references write alongside (file/file_reference.h).
    [[nodiscard]] ri_file* open_file(const char16_t* name, bool share = false) override;
    [[nodiscard]] ri_file* open_file_at(i_dir::iterator* at, bool share = false) override;
    [[nodiscard]] ri_file* open_file_by_id(const file_identifier* id, bool share = false) override;
    [[nodiscard]] ro_file* open_for_write(const char16_t* name, bool share = false) override;
    [[nodiscard]] ro_file* open_for_write_at(i_dir::iterator* at, bool share = false) override;
    [[nodiscard]] ro_file* open_for_write_by_id(const file_identifier* id,
                                                bool share = false) override;
    [[nodiscard]] rio_file* open_read_write(const char16_t* name, bool share = false) override;
    [[nodiscard]] rio_file* open_read_write_at(i_dir::iterator* at, bool share = false) override;
    [[nodiscard]] rio_file* open_read_write_by_id(const file_identifier* id,
                                                  bool share = false) override;
    // Creates (or truncates) the file, open for reading and writing; non-zero flags share it.
    [[nodiscard]] rio_file* create_read_write(const char16_t* name, uint32_t flags,
                                              const file_create_attributes* attributes) override;

    // A new reference on the directory at the iterator's current name.
    [[nodiscard]] rio_dir* open_dir_at(i_dir::iterator* at) override;

    [[nodiscard]] i_dir::iterator* list() override;
    [[nodiscard]] i_dir::iterator* find_by_id(const file_identifier* id) override;
    [[nodiscard]] int compare_ids(const file_identifier* a, const file_identifier* b) override;
    void space(uint64_t& total, uint64_t& free, uint64_t& available) override;
    // Only the root has a label; a capacity of 0 only clears the last error.
    void volume_label(char16_t* buffer, uint32_t capacity) override;

    void remove_file(const char16_t* name) override;
    void rename(const char16_t* oldName, const char16_t* newName) override;
    void make_hard_link(const char16_t* newName, const char16_t* existingName) override;
    void make_symlink(const char16_t* newName, const char16_t* target) override;
    void make_dir(const char16_t* name, uint32_t permissions) override;
    void remove_dir(const char16_t* name) override;

    // "SRSQ", "RSTR", "BKUP", the kind's own requests, and the driver's ("GSYP", "DMNT", ...).
    void control(void* request) override;

protected:
    template <class... BaseArguments>
    explicit DriverDirReference(FileSystemDriver& driver, BaseArguments&&... arguments)
        : Interface(std::forward<BaseArguments>(arguments)...), driver_(driver) {}

    // This directory's driver-internal path (may raise).
    [[nodiscard]] virtual UString InternalPath() = 0;
    // The driver-internal path of a name given to this directory; a name the kind cannot resolve
    // raises (tag, badCode).
    [[nodiscard]] virtual UString InternalPathOf(const char16_t* name, uint64_t tag,
                                                 uint32_t badCode) = 0;
    [[nodiscard]] virtual bool IsRoot() = 0;
    // The name under which "RSTR" restores, or raises file_error::not_found for a bad one.
    [[nodiscard]] virtual UString RestoreName(const char16_t* name) = 0;
    // The kind's own control requests; false for a tag it does not serve.
    [[nodiscard]] virtual bool KindControl(uint32_t tag, void* request) { return false; }

    // Runs the body under the driver's lock: its result and a cleared last error, or the
    // fallback with the raised error kept.
    template <class Result, class Body>
    Result Guarded(Result fallback, Body&& body);
    template <class Body>
    void Guarded(Body&& body);

    // The parent directory of a name (resolved) and the name's last component.
    struct Placed {
        FileSystemDriver::DirectoryObject* parent;
        UString leaf;
    };
    [[nodiscard]] Placed PlaceName(const char16_t* name, uint64_t tag, uint32_t badCode);
    [[nodiscard]] FileSystemDriver::DirectoryObject& ThisDirectory() {
        return driver().ResolvePath(InternalPath());
    }

private:
    [[nodiscard]] FileSystemDriver::FileReference* OpenNamed(const char16_t* name, bool write,
                                                             bool share, uint64_t tag);
    [[nodiscard]] FileSystemDriver::FileReference* OpenAt(i_dir::iterator* at, bool write,
                                                          bool share, uint64_t tag);
    [[nodiscard]] FileSystemDriver::FileReference* OpenById(const file_identifier* id, bool write,
                                                            bool share, uint64_t tag);

    DriverHold driver_;
};

template <class Interface>
template <class Result, class Body>
Result DriverDirReference<Interface>::Guarded(Result fallback, Body&& body) {
    Common::MutexLock lock(driver().operation_lock());
    try {
        Result result = body();
        this->clear_error();
        return result;
    } catch (const Common::Error& failure) {
        this->set_error(failure);
        return fallback;
    }
}

template <class Interface>
template <class Body>
void DriverDirReference<Interface>::Guarded(Body&& body) {
    Common::MutexLock lock(driver().operation_lock());
    try {
        body();
        this->clear_error();
    } catch (const Common::Error& failure) {
        this->set_error(failure);
    }
}

// A null or empty text.
[[nodiscard]] inline bool is_empty_name(const char16_t* name) {
    return name == nullptr || name[0] == 0;
}

// The entry kind that a root self-iterator answers (a hard-disk volume).
inline constexpr uint32_t kVolumeEntryType = 131;

// The single entry standing for a driver's root directory: the given name, type 131, size 0, an
// empty-name identifier; `next` records not_supported, since there is no further entry.
class DriverRootSelfIterator : public i_dir::iterator {
public:
    void next() override;
    [[nodiscard]] file_identifier* identifier() override;
    [[nodiscard]] const char16_t* name() override { return name_; }
    [[nodiscard]] int64_t size() override { return 0; }
    [[nodiscard]] uint32_t type() override { return kVolumeEntryType; }

protected:
    explicit DriverRootSelfIterator(const char16_t* name) noexcept : name_(name) {}

private:
    const char16_t* name_;
};

extern template class DriverDirReference<rio_dir>;
extern template class DriverDirReference<windows_dir>;
