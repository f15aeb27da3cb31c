// The objects through which a driver hands out its volume's contents: one directory
// (FileSystemDriver::DirectoryObject), one open file (FileObject) and one position in a listing
// (IteratorObject). Drivers derive from these bases and implement their operations; the
// reference layer calls them with the driver's operation_lock() held, one call at a time per
// driver, and passes single names only (the paths are resolved before, file/directory_cache.cpp).
// Every operation reports a failure by raising Common::Error with a file-layer code.
#pragma once

#include <cstdint>

#include "common/file/file_identifier.h"
#include "common/file/file_type.h"
#include "common/ustring.h"
#include "disk_admin/util/linked_list.h"
#include "file/file_system_driver.h"
#include "file/reference_count.h"

// A directory of the volume, kept in the driver's directory cache under its id (0 is the root).
// Its count holds it against eviction from the cache while an operation works with it; the count
// never deletes the object.
class FileSystemDriver::DirectoryObject : public ReferenceCount, public LRUList<DirectoryObject> {
public:
    // Links the object as the driver's newest directory object and counts it.
    DirectoryObject(FileSystemDriver& driver, uint32_t id);
    ~DirectoryObject() override;

    [[nodiscard]] FileSystemDriver& driver() const noexcept { return *driver_; }
    [[nodiscard]] uint32_t id() const noexcept { return id_; }

    // Iterators returned are new and owned by the caller. File objects are shared: opening a
    // file that has one answers it; a new one is deleted by the references when the last of
    // them closes.

    // On the first entry; raises file_error::end_of_file when the directory has none.
    [[nodiscard]] virtual IteratorObject* CreateIterator() = 0;
    [[nodiscard]] virtual IteratorObject* FindEntry(const UString& name) = 0;
    // With an identifier made by this driver's iterators.
    [[nodiscard]] virtual IteratorObject* FindEntryByIdentifier(const file_identifier& id) = 0;
    // The id of the named subdirectory; raises file_error::open when the entry is no directory.
    [[nodiscard]] virtual uint32_t LookupDirectory(const UString& name) = 0;
    [[nodiscard]] virtual FileObject* OpenFile(const UString& name) = 0;
    [[nodiscard]] virtual FileObject* OpenFileAt(IteratorObject& entry) = 0;
    [[nodiscard]] virtual FileObject* OpenFileByIdentifier(const file_identifier& id) = 0;
    // Creates the file (or truncates an existing one).
    [[nodiscard]] virtual FileObject* CreateFile(const UString& name) = 0;
    virtual void RemoveFile(const UString& name) = 0;
    // Removes the entry of an empty subdirectory.
    virtual void RemoveDirectory(const UString& name) = 0;
    virtual void MakeDirectory(const UString& name) = 0;
    // Moves or renames an entry; the target may be this object.
    virtual void Rename(const UString& oldName, DirectoryObject& target,
                        const UString& newName) = 0;
    // A hard link to an existing entry.
    virtual void MakeLink(const UString& existingName, DirectoryObject& target,
                          const UString& newName) = 0;
    virtual void MakeSymlink(const UString& name, const UString& target) = 0;
    // Serves the "SRSQ" request. Default: not supported.
    virtual void SrsqRequest(const UString& name, uintptr_t a, uint32_t b);
    virtual void SetAttributes(const UString& name, uint32_t attributes) = 0;
    // Defaults: not supported.
    virtual void SetMode(const UString& name, uint32_t mode);
    virtual void SetOwner(const UString& name, uint32_t owner, uint32_t group);
    virtual void MakeNode(const UString& name, uint32_t kind, uint32_t mode, uint32_t major,
                          uint32_t minor);
    virtual void SetShortName(const UString& name, const UString& shortName);
    // For the "BKUP" and "RSTR" requests on the directory itself. Defaults: not supported.
    [[nodiscard]] virtual BackupObject* CreateBackupObject(IteratorObject* entry, uint32_t option);
    [[nodiscard]] virtual RestoreObject* CreateRestoreObject(uint32_t option);

private:
    FileSystemDriver* driver_;
    uint32_t id_;
};

// One open file, shared by every file reference on it. The three counts belong to the file
// references (file/file_reference.h), which change them under the driver's operation_lock().
class FileSystemDriver::FileObject {
public:
    FileObject() = default;
    virtual ~FileObject();
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    [[nodiscard]] virtual uint64_t GetSize() = 0;
    // The volume sector (a block number of the driver) that holds the byte at the position.
    [[nodiscard]] virtual uint64_t GetSector(uint64_t position) = 0;
    // Transfer up to length bytes at the position; `done` counts what was transferred, also when
    // the operation raises part-way.
    virtual void ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) = 0;
    virtual void WriteAt(const void* buffer, uint64_t position, uint32_t length,
                         uint32_t& done) = 0;
    virtual void SetSize(uint64_t size) = 0;
    // The three times of the "SFTM" request, in its order.
    virtual void SetTimes(int64_t a, int64_t b, int64_t c) = 0;
    // Carries the file's changes to the device and raises what failed.
    virtual void Flush() = 0;
    // "SFTM" calls SetTimes, "ALCM" AllocationRequest (its answer goes to the request's result);
    // other tags raise not supported.
    virtual void Control(void* request);
    // Serves "ALCM": the allocated ranges in [offset, offset + length), in a list the caller
    // frees. Default: not supported.
    [[nodiscard]] virtual void* AllocationRequest(uint64_t offset, uint64_t length);
    [[nodiscard]] virtual BackupObject* CreateBackupObject(uint32_t option);
    [[nodiscard]] virtual RestoreObject* CreateRestoreObject(uint32_t option);

    uint32_t open_count = 0;       // references open on the file
    uint32_t writer_count = 0;     // of them, open for writing
    uint32_t exclusive_count = 0;  // of them, not sharing the file
};

// A position in a directory listing, in the driver's own order.
class FileSystemDriver::IteratorObject {
public:
    IteratorObject() = default;
    virtual ~IteratorObject();
    IteratorObject(const IteratorObject&) = delete;
    IteratorObject& operator=(const IteratorObject&) = delete;

    // Raises file_error::end_of_file after the last entry.
    virtual void Advance() = 0;
    // A new identifier of the current entry, owned by the caller.
    [[nodiscard]] virtual file_identifier* GetIdentifier() = 0;
    // NUL-terminated, owned by the iterator.
    [[nodiscard]] virtual const char16_t* GetName() = 0;
    [[nodiscard]] virtual uint64_t GetSize() = 0;
    [[nodiscard]] virtual uint64_t GetAllocatedSize() = 0;
    [[nodiscard]] virtual uint32_t GetType() = 0;
    // Milliseconds since 1970-01-01 UTC.
    [[nodiscard]] virtual uint64_t GetModificationTime() = 0;
    [[nodiscard]] virtual uint64_t GetCreationTime() = 0;
    [[nodiscard]] virtual uint64_t GetAccessTime() = 0;
    [[nodiscard]] virtual bool IsHidden() = 0;
    // A number naming the entry within the volume.
    [[nodiscard]] virtual uint64_t GetEntryId() = 0;
    // Defaults: null, all ones, all ones, 0 (answering 0 in the out word), 1, all ones, all ones,
    // 0, 0, null.
    [[nodiscard]] virtual const char16_t* GetShortName() { return nullptr; }
    [[nodiscard]] virtual uint32_t GetAttributes() { return 0xFFFFFFFFu; }
    [[nodiscard]] virtual uint32_t GetMode() { return 0xFFFFFFFFu; }
    // Serves "GRSQ".
    [[nodiscard]] virtual uint32_t GrsqRequest(uintptr_t* word);
    [[nodiscard]] virtual uint32_t GetLinkCount() { return 1; }
    [[nodiscard]] virtual uint32_t GetOwner() { return 0xFFFFFFFFu; }
    [[nodiscard]] virtual uint32_t GetGroup() { return 0xFFFFFFFFu; }
    [[nodiscard]] virtual uint32_t GetDeviceMajor() { return 0; }
    [[nodiscard]] virtual uint32_t GetDeviceMinor() { return 0; }
    [[nodiscard]] virtual const char16_t* GetLinkTarget() { return nullptr; }
};

// A hold on a directory object for the length of a scope: it survives the trims of the directory
// cache meanwhile.
class DirectoryHold {
public:
    explicit DirectoryHold(FileSystemDriver::DirectoryObject& directory) noexcept
        : directory_(directory) {
        directory_.AddRef();
    }
    ~DirectoryHold() { directory_.DropRef(); }
    DirectoryHold(const DirectoryHold&) = delete;
    DirectoryHold& operator=(const DirectoryHold&) = delete;

    [[nodiscard]] FileSystemDriver::DirectoryObject& get() const noexcept { return directory_; }

private:
    FileSystemDriver::DirectoryObject& directory_;
};
