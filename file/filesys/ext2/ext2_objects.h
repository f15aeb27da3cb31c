// The framework objects of the ext2 driver: the directory object (listing, lookup, creation,
// removal, moves and links within one directory inode), the open regular file, and the iterator
// that walks a directory's names in code-unit order. They hold counted inode references and
// translate between the framework's units and the inode fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/driver_objects.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_inode.h"

namespace roziri_ext2 {

// Views of an inode by its type bits: the plain form answers null for another type, the checked
// form raises 0x4000d.
[[nodiscard]] ext2InodeDirImpl* AsDirectoryInode(const InodeRef& inode) noexcept;
[[nodiscard]] ext2InodeFileImpl* AsFileInode(const InodeRef& inode) noexcept;
[[nodiscard]] ext2InodeSymlinkImpl* AsSymlinkInode(const InodeRef& inode) noexcept;
[[nodiscard]] ext2InodeDeviceImpl* AsDeviceInode(const InodeRef& inode) noexcept;
[[nodiscard]] ext2InodeDirImpl& CheckedDirectoryInode(const InodeRef& inode);
[[nodiscard]] ext2InodeFileImpl& CheckedFileInode(const InodeRef& inode);
[[nodiscard]] ext2InodeSymlinkImpl& CheckedSymlinkInode(const InodeRef& inode);

// The framework's entry type code of an inode mode.
[[nodiscard]] uint32_t EntryTypeOfMode(uint16_t mode) noexcept;

// The creation operations: each allocates an inode and links it under the name.
[[nodiscard]] InodeRef CreateFileEntry(ext2InodeDirImpl& dir, const UString& name);
[[nodiscard]] InodeRef CreateDirectoryEntry(ext2InodeDirImpl& dir, const UString& name);
[[nodiscard]] InodeRef CreateSymlinkEntry(ext2InodeDirImpl& dir, const UString& name,
                                          const std::string& target);
[[nodiscard]] InodeRef CreateDeviceEntry(ext2InodeDirImpl& dir, const UString& name, uint32_t kind,
                                         uint32_t major, uint32_t minor);
[[nodiscard]] InodeRef CreateFifoEntry(ext2InodeDirImpl& dir, const UString& name, uint32_t kind);
void CreateHardLinkEntry(ext2InodeDirImpl& dir, const UString& name, ext2InodeImpl& existing);

// Permission bits (the type bits stay) and the 32-bit owner and group of an inode.
void SetFileModeBits(ext2InodeImpl& inode, uint32_t mode);
void SetFileOwner(ext2InodeImpl& inode, uint32_t owner, uint32_t group);

// The 8-bit form of a link target: 0x4000a when it does not convert and back.
[[nodiscard]] std::string EncodeTarget(const ext2NameConverter& names, const UString& target);

class ext2DirectoryObj : public FileSystemDriver::DirectoryObject {
public:
    using IteratorObject = FileSystemDriver::IteratorObject;
    using FileObject = FileSystemDriver::FileObject;

    // 0x4000d when the inode is not a directory.
    ext2DirectoryObj(ext2Driver& driver, InodeRef inode);
    ~ext2DirectoryObj() override;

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
    void SetAttributes(const UString& name, uint32_t attributes) override;
    void SetMode(const UString& name, uint32_t mode) override;
    void SetOwner(const UString& name, uint32_t owner, uint32_t group) override;
    void MakeNode(const UString& name, uint32_t kind, uint32_t mode, uint32_t major,
                  uint32_t minor) override;
    // "SRSQ": `data` is the address of a whole attribute block of `length` bytes for the named
    // entry.
    void SrsqRequest(const UString& name, uintptr_t data, uint32_t length) override;
    // Of the iterator's entry (a regular file through its file object), or of this directory.
    [[nodiscard]] FileSystemDriver::BackupObject* CreateBackupObject(IteratorObject* entry,
                                                                     uint32_t option) override;

    // Deletes the named directory with everything under it: the names that are no directories
    // first, then the subdirectories (each the same way), both from the end of the listing, then
    // the directory's own name. Any failure raises 0x40008 (the reason as its cause), and what
    // was deleted before it stays deleted. A directory that still has another link, or one that
    // lies inside itself on a damaged volume, fails.
    void DeleteDirectory(const UString& name);

    // The named entry's inode: 0x40008 for "." and "..", 0x40011 when absent.
    [[nodiscard]] InodeRef GetEntryInode(const UString& name);
    [[nodiscard]] ext2InodeDirImpl& dir() const noexcept { return *dirInode_; }
    [[nodiscard]] ext2Driver& ext2() const noexcept { return *ext2_; }

private:
    // The shared file object of a regular-file inode.
    [[nodiscard]] FileObject* FileObjectOf(const InodeRef& inode);
    // DeleteDirectory below the directories of `ancestors` (inode numbers, outermost first).
    void DeleteTree(const UString& name, std::vector<uint32_t>& ancestors);
    // Takes the name of an emptied subdirectory out of this directory, with the cached object
    // of the subdirectory; 0x40008 while an operation holds that object.
    void RemoveDirectoryName(const UString& name, InodeRef inode);

    ext2Driver* ext2_;
    InodeRef inode_;
    ext2InodeDirImpl* dirInode_;
};

class ext2FileObj : public FileSystemDriver::FileObject {
public:
    // 0x4000d when the inode is not a regular file. Registers with the driver, so that every
    // opening of the inode shares this object.
    ext2FileObj(ext2Driver& driver, InodeRef inode);
    ~ext2FileObj() override;

    [[nodiscard]] uint64_t GetSize() override;
    [[nodiscard]] uint64_t GetSector(uint64_t position) override;
    void ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) override;
    void WriteAt(const void* buffer, uint64_t position, uint32_t length, uint32_t& done) override;
    void SetSize(uint64_t size) override;
    // Modification, creation (the inode change time) and access time, in milliseconds.
    void SetTimes(int64_t modification, int64_t creation, int64_t access) override;
    void Flush() override;
    [[nodiscard]] void* AllocationRequest(uint64_t offset, uint64_t length) override;
    [[nodiscard]] FileSystemDriver::BackupObject* CreateBackupObject(uint32_t option) override;

    void SetExtendedAttributes(const void* data, uint32_t length);
    void SetPermissions(uint32_t mode);
    void SetOwner(uint32_t owner, uint32_t group);
    [[nodiscard]] ext2InodeFileImpl& file() const noexcept { return *file_; }

private:
    void MarkModified();

    ext2Driver* driver_;
    InodeRef inode_;
    ext2InodeFileImpl* file_;
    bool modified_ = false;
};

class ext2IteratorObj : public FileSystemDriver::IteratorObject {
public:
    // On the first name (0x40002 for an empty directory), or on the given one (0x40011 when
    // absent).
    explicit ext2IteratorObj(InodeRef dir);
    ext2IteratorObj(InodeRef dir, const UString& name);

    void Advance() override;
    [[nodiscard]] file_identifier* GetIdentifier() override;
    [[nodiscard]] const char16_t* GetName() override { return name_.c_str(); }
    [[nodiscard]] uint64_t GetSize() override;
    [[nodiscard]] uint64_t GetAllocatedSize() override;
    [[nodiscard]] uint32_t GetType() override;
    [[nodiscard]] uint64_t GetModificationTime() override;
    [[nodiscard]] uint64_t GetCreationTime() override;
    [[nodiscard]] uint64_t GetAccessTime() override;
    [[nodiscard]] bool IsHidden() override;
    [[nodiscard]] uint64_t GetEntryId() override;
    [[nodiscard]] uint32_t GetMode() override;
    [[nodiscard]] uint32_t GetLinkCount() override;
    [[nodiscard]] uint32_t GetOwner() override;
    [[nodiscard]] uint32_t GetGroup() override;
    [[nodiscard]] uint32_t GetDeviceMajor() override;
    [[nodiscard]] uint32_t GetDeviceMinor() override;
    [[nodiscard]] const char16_t* GetLinkTarget() override;
    // "GRSQ": a copy of the entry's attribute block (new[], the caller frees it) at the word,
    // and its size; 0 and null without one.
    [[nodiscard]] uint32_t GrsqRequest(uintptr_t* word) override;

    [[nodiscard]] const InodeRef& entry() const noexcept { return entry_; }

private:
    InodeRef dirRef_;
    ext2InodeDirImpl* dir_;
    UString name_;
    InodeRef entry_;
    UString linkTarget_;
};

}  // namespace roziri_ext2
