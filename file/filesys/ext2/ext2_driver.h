// roziri_ext2::ext2Driver: the file-system driver of ext2 and ext3 volumes (POSIX path syntax).
// Its ext2Super (ext2_super.h) holds the mounted volume: superblock copy, groups, inode objects
// and allocators. ext3 volumes are handled as ext2; the journal is neither replayed nor written,
// so a journal that needs recovery makes the mount fail.
//
// The volume is reached in blocks of the file system through the framework's block cache: block
// b is device sectors b * sectorsPerBlock and on. Changes reach the cache at the superblock
// object's Flush and the device at the framework's write-back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "file/posix_dir_reference.h"

namespace roziri_ext2 {

class ext2Super;

// Names and labels as the volume stores them (8-bit text in the program's code page) and as the
// program holds them (UTF-16). Stateless.
struct ext2NameConverter {
    // False when the bytes do not convert (out is then unchanged).
    [[nodiscard]] bool ConvertToUnicode(const char* bytes, uint32_t length, UString& out) const;
    // The byte count written; 0 when the text does not convert or does not fit.
    [[nodiscard]] uint32_t ConvertFromUnicode(const UString& text, char* buffer,
                                              uint32_t capacity) const;
};

class ext2Driver : public FileSystemDriverPosix {
public:
    // A new driver when the volume holds an ext2/ext3 file system this driver can mount, else
    // null. A Common::Error raised while mounting means no, and is kept in *refusal when given
    // (emptied when a driver is made); other exceptions pass.
    [[nodiscard]] static FileSystemDriver* TryOpen(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                                   uint64_t sectorCount, const void* bootSector,
                                                   Common::Error* refusal = nullptr);

    // Mounts; raises Common::Error (file_error::corrupted for a superblock this driver refuses,
    // file_error::read when the volume cannot be read, file_error::seek when its tables lie beyond
    // its end).
    ext2Driver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount);
    // Unmount: the directory cache, the volume state into the cache (preallocations returned
    // first), the cache to the device. Failures are traced: a destructor cannot report them.
    ~ext2Driver() override;

    void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) override;
    void GetLabel(char16_t* buffer, uint32_t units) override;
    [[nodiscard]] int CompareIdentifiers(const file_identifier* a,
                                         const file_identifier* b) override;
    // "DMNT" first writes the volume state into the cache, so that the device holds a volume
    // e2fsck accepts; every other request goes to the framework.
    void Control(void* request) override;
    // Directory and file objects make backup objects.
    [[nodiscard]] bool CanBackup() override { return true; }
    // The directory object of id 0 (the root) or of a directory's inode number; 0x4000d when
    // the inode is no directory.
    [[nodiscard]] DirectoryObject* CreateDirectoryObject(uint32_t id) override;
    // The open file objects by inode number, so that every opening of an inode shares one.
    [[nodiscard]] std::map<uint32_t, FileObject*>& openFiles() noexcept { return openFiles_; }

    [[nodiscard]] ext2Super& super() const noexcept { return *super_; }
    [[nodiscard]] const ext2NameConverter& nameConverter() const noexcept { return names_; }

    // Blocks of the file system through the cache. Both raise file_error::seek for a run that ends
    // beyond the volume or beyond the file system's block count, before anything is read.
    [[nodiscard]] BlockRef GetBlocks(uint32_t first, uint32_t count, bool noRead = false);
    void ReadBlocks(void* buffer, uint32_t first, uint32_t count);
    // Before a cached block is changed: file_error::read_only when the volume may only be read
    // (unknown read-only-compatible features), then the framework's write test.
    void PrepareWrite(const BlockRef& block);
    // Set by the mount once the superblock is checked, before any block is reached.
    void SetGeometry(uint32_t sectorsPerBlock, uint32_t blockCount) noexcept {
        sectorsPerBlock_ = sectorsPerBlock;
        blockCount_ = blockCount;
    }

private:
    void CheckBlockRange(uint32_t first, uint32_t count, uint64_t tag) const;

    std::unique_ptr<ext2Super> super_;
    ext2NameConverter names_;
    std::map<uint32_t, FileObject*> openFiles_;
    uint32_t sectorsPerBlock_ = 0;
    uint32_t blockCount_ = 0;
};

}  // namespace roziri_ext2
