// The directory, file and iterator objects of the NTFS driver.
//
// ntfs::NTFSFileObject ties one MFT file record to the driver and keeps the information NTFS
// stores twice in line: times, attributes and sizes live in $STANDARD_INFORMATION and in every
// $FILE_NAME, whose value is also the key of the name's entry in its parent's "$I30" index.
// ntfs::NTFSDirectory is the framework's cached directory over its "$I30" index (one live index
// per directory: internal opens of a subdirectory go through the driver's directory cache);
// ntfs::NTFSFile is an open file over its unnamed $DATA; ntfs::NTFSIterator walks a directory in
// the index's order (names folded through the upcase table).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/ustring.h"
#include "file/driver_objects.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_index.h"

namespace ntfs {

class NTFSDirectory;

// NTFS time: 100-nanosecond intervals since 1601-01-01 UTC.
inline constexpr uint64_t kNtfsEpochOffset = 116444736000000000ull;
[[nodiscard]] uint64_t CurrentNtfsTime();
[[nodiscard]] uint64_t NtfsTimeFromMilliseconds(int64_t milliseconds) noexcept;
// Signed: times before 1970 come out negative.
[[nodiscard]] int64_t MillisecondsFromNtfsTime(uint64_t time) noexcept;

// The directory id of a file reference: record number minus 5 (0x40007 for a system record
// other than the root).
[[nodiscard]] uint32_t DirectoryIdOfReference(const MftReference& reference);

// Refuses a name no $FILE_NAME can carry, before anything changes: empty, over 255 units, or
// holding NUL or '/' (0x4000a).
void CheckNewName(const UString& name);

// Changes to the duplicated information; a null field is left as it is.
struct FileInfoUpdate {
    const uint64_t* creation = nullptr;
    const uint64_t* modification = nullptr;
    const uint64_t* access = nullptr;
    const uint32_t* attributes = nullptr;
    const uint64_t* dataSize = nullptr;
    const uint64_t* allocatedSize = nullptr;
    const uint32_t* reparse = nullptr;
};

// The descriptor handed out for a file that has none stored (100 bytes).
[[nodiscard]] const std::vector<uint8_t>& DefaultSecurityDescriptor();

// Classification of "$I30" entries.
[[nodiscard]] bool IsDirectoryEntry(const uint8_t* entry) noexcept;
[[nodiscard]] bool IsSystemEntry(const uint8_t* entry) noexcept;
// A system entry or a DOS-only name: the entries listings pass over.
[[nodiscard]] bool IsHiddenEntry(const uint8_t* entry) noexcept;
[[nodiscard]] UString EntryName(const uint8_t* entry);

class NTFSFileObject {
public:
    explicit NTFSFileObject(NTFSDriver& driver) noexcept : driver_(&driver) {}
    NTFSFileObject(NTFSDriver& driver, BaseFileRecord& record);
    NTFSFileObject(const NTFSFileObject& other);
    NTFSFileObject& operator=(const NTFSFileObject&) = delete;
    // A new record named `name` in the parent: a file, or a directory (its index is made by the
    // directory object).
    NTFSFileObject(NTFSDriver& driver, NTFSDirectory& parent, const UString& name, bool directory);
    virtual ~NTFSFileObject();

    [[nodiscard]] NTFSDriver& ntfs() const noexcept { return *driver_; }
    [[nodiscard]] BaseFileRecord& record() const noexcept { return *record_.get(); }
    [[nodiscard]] MftReference GetReference() const { return record_->GetReference(); }
    [[nodiscard]] uint32_t GetFileAttributes();
    [[nodiscard]] uint32_t GetSecurityId();
    [[nodiscard]] std::vector<uint8_t> GetSecurityDescriptor();
    void SetSecurityDescriptor(const uint8_t* descriptor, uint32_t length);
    [[nodiscard]] bool IsEncrypted();
    void UpdateStandardInformation(const FileInfoUpdate& update, bool masked);
    void UpdateFileNames(const FileInfoUpdate& update, bool masked);
    void UpdateFileName(Attribute& name, const FileInfoUpdate& update, bool masked);
    void SetAttributesAndTouch(uint32_t attributes);

    // Defined with the backup and restore objects.
    [[nodiscard]] FileSystemDriver::BackupObject* CreateCommonBackupObject(uint32_t flags);
    [[nodiscard]] FileSystemDriver::RestoreObject* CreateCommonRestoreObject(uint32_t flags);

protected:
    void HoldRecord(uint64_t number);

private:
    NTFSDriver* driver_;
    FileRecordHandle record_;
};

class NTFSFile : public FileSystemDriver::FileObject, public NTFSFileObject {
public:
    NTFSFile(NTFSDriver& driver, uint64_t number);
    NTFSFile(NTFSDriver& driver, NTFSDirectory& directory, const UString& name);
    ~NTFSFile() override;

    [[nodiscard]] uint64_t GetSize() override;
    [[nodiscard]] uint64_t GetSector(uint64_t position) override;
    void ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) override;
    void WriteAt(const void* buffer, uint64_t position, uint32_t length, uint32_t& done) override;
    void SetSize(uint64_t size) override;
    // Modification, creation and access, in milliseconds since 1970.
    void SetTimes(int64_t modification, int64_t creation, int64_t access) override;
    void Flush() override {}
    // "IBSI" reads every attribute but the data; other tags go to the framework.
    void Control(void* request) override;
    [[nodiscard]] void* AllocationRequest(uint64_t offset, uint64_t length) override;
    // Option bit 0: no descriptor; bit 1: an encrypted file as a plain one (backup), the
    // backup's times left out (restore).
    [[nodiscard]] FileSystemDriver::BackupObject* CreateBackupObject(uint32_t option) override;
    [[nodiscard]] FileSystemDriver::RestoreObject* CreateRestoreObject(uint32_t option) override;

private:
    Attribute& Data();
    void TouchAfterChange();

    AttributeHandle data_;
};

class NTFSDirectory : public FileSystemDriver::DirectoryObject, public NTFSFileObject {
public:
    using IteratorObject = FileSystemDriver::IteratorObject;
    using FileObject = FileSystemDriver::FileObject;

    NTFSDirectory(NTFSDriver& driver, uint32_t id);
    // Takes the new directory record over and creates its empty index; the name goes out of
    // the parent again when that fails.
    NTFSDirectory(NTFSDriver& driver, NTFSDirectory& parent, const UString& name,
                  std::unique_ptr<NTFSFileObject> record);
    ~NTFSDirectory() override;

    [[nodiscard]] IteratorObject* CreateIterator() override;
    [[nodiscard]] IteratorObject* FindEntry(const UString& name) override;
    [[nodiscard]] IteratorObject* FindEntryByIdentifier(const file_identifier& id) override;
    [[nodiscard]] uint32_t LookupDirectory(const UString& name) override;
    [[nodiscard]] FileObject* OpenFile(const UString& name) override;
    [[nodiscard]] FileObject* OpenFileAt(IteratorObject& entry) override;
    [[nodiscard]] FileObject* OpenFileByIdentifier(const file_identifier& id) override;
    [[nodiscard]] FileObject* CreateFile(const UString& name) override;
    void RemoveFile(const UString& name) override;
    void RemoveDirectory(const UString& name) override;
    void MakeDirectory(const UString& name) override;
    void Rename(const UString& oldName, DirectoryObject& target, const UString& newName) override;
    void MakeLink(const UString& existingName, DirectoryObject& target,
                  const UString& newName) override;
    void MakeSymlink(const UString& name, const UString& target) override;
    void SrsqRequest(const UString& name, uintptr_t data, uint32_t length) override;
    void SetAttributes(const UString& name, uint32_t attributes) override;
    void SetShortName(const UString& name, const UString& shortName) override;
    // Of the directory itself (an entry: 0x4000e).
    [[nodiscard]] FileSystemDriver::BackupObject* CreateBackupObject(IteratorObject* entry,
                                                                     uint32_t option) override;
    [[nodiscard]] FileSystemDriver::RestoreObject* CreateRestoreObject(uint32_t option) override;

    [[nodiscard]] IndexTree& GetIndex(bool create);
    // On the named entry; 0x40011 when absent.
    [[nodiscard]] std::unique_ptr<IndexTree::Iterator> FindName(const UString& name);
    void InsertEntry(const MftReference& reference, const uint8_t* value, uint32_t length);
    // Rewrites the name's entry with the value; failures are dropped.
    void UpdateEntry(const uint8_t* value, uint32_t length) noexcept;
    void RemoveEntryOf(const uint8_t* value, uint32_t length);
    // Takes the name out of its record and out of the index (with its DOS or Win32 partner).
    void RemoveName(std::unique_ptr<IndexTree::Iterator> at);
    // A file object of the entry: from the open-file map (created false) or new (created true).
    [[nodiscard]] NTFSFile* OpenFileAtEntry(const uint8_t* entry, bool& created);
    [[nodiscard]] NTFSFile* OpenFileByName(const UString& name, bool& created);
    [[nodiscard]] UString GetShortNameOfEntry(const uint8_t* entry);
    [[nodiscard]] uint16_t CountLinks(const uint8_t* entry);
    [[nodiscard]] uint16_t CountParentLinks();
    // Empty when the descriptor cannot be had.
    [[nodiscard]] std::vector<uint8_t> GetEntrySecurityDescriptor(const uint8_t* entry) noexcept;
    void CreateHardLink(const UString& newName, NTFSDirectory& source, const UString& sourceName);
    void DeleteFile(const UString& name);
    void DeleteDirectory(const UString& name);

private:
    // Runs the action on the file object of the entry (a directory through the cache).
    void WithObjectAtEntry(const uint8_t* entry,
                           const std::function<void(NTFSFileObject&)>& action);

    std::unique_ptr<IndexTree> index_;
};

class NTFSIterator : public FileSystemDriver::IteratorObject {
public:
    // On the named entry, or (empty name) on the first one; hidden entries are passed over
    // when asked. 0x40011 for a missing (or skipped) name, 0x40002 when there is no entry.
    NTFSIterator(NTFSDirectory& directory, const UString& start, bool skipHidden);
    ~NTFSIterator() override;

    void Advance() override;
    [[nodiscard]] file_identifier* GetIdentifier() override;
    [[nodiscard]] const char16_t* GetName() override;
    [[nodiscard]] uint64_t GetSize() override;
    [[nodiscard]] uint64_t GetAllocatedSize() override;
    [[nodiscard]] uint32_t GetType() override;
    [[nodiscard]] uint64_t GetModificationTime() override;
    [[nodiscard]] uint64_t GetCreationTime() override;
    [[nodiscard]] uint64_t GetAccessTime() override;
    [[nodiscard]] bool IsHidden() override;
    [[nodiscard]] uint64_t GetEntryId() override;
    [[nodiscard]] const char16_t* GetShortName() override;
    [[nodiscard]] uint32_t GetAttributes() override;
    [[nodiscard]] uint32_t GrsqRequest(uintptr_t* word) override;
    [[nodiscard]] uint32_t GetLinkCount() override;

    [[nodiscard]] NTFSDirectory& directory() const noexcept { return directory_; }
    // A copy of the current entry (reference, lengths, flags, key).
    [[nodiscard]] const uint8_t* entry() const noexcept { return current_.data(); }

private:
    // Takes the walk's entry as the current one.
    void Capture();
    [[nodiscard]] const uint8_t* Key() const noexcept { return current_.data() + indexentry::kKey; }

    NTFSDirectory& directory_;
    std::unique_ptr<IndexTree::Iterator> walk_;
    std::vector<uint8_t> current_;
    uint64_t changes_ = 0;
    UString name_;
    UString shortName_;
    bool haveName_ = false;
    bool skipHidden_;
};

}  // namespace ntfs
