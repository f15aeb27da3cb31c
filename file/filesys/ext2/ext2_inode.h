// roziri_ext2::ext2InodeImpl: the one in-memory object of an inode, loaded from the inode table
// and shared by counted references (ext2_inode_ref.h). It holds the first 128 bytes of the
// on-disk record, the inode's state flags, its preallocation and the leaf-indirect cache of its
// block map. Changes stay in the image until Store writes it into the inode table. Subclasses by
// type: directories, regular files (with the data operations and the run scanner), device nodes
// and symbolic links.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/ustring.h"

#include "file/file_system_driver.h"
#include "file/filesys/ext2/ext2_format.h"
#include "file/filesys/ext2/ext2_inode_ref.h"

namespace roziri_ext2 {

class ext2Driver;
class ext2Super;
struct ext2NameConverter;

// Seconds since 1970 for the inode times.
[[nodiscard]] uint32_t CurrentTimeSeconds();

// One range of AllocatedRanges' list.
struct AllocatedRange {
    uint64_t offset;
    uint64_t length;
};

class ext2InodeImpl : public ext2Ref {
public:
    static constexpr uint32_t kInlineDataSize = 60;
    static constexpr uint16_t kMaxLinks = 32000;

    // Reads the record; file_error::corrupted for inode number 0.
    ext2InodeImpl(ext2Driver& driver, uint32_t number);
    // Returns the preallocation (traced when that fails) and the cached indirect block.
    ~ext2InodeImpl() override;

    // An inode that lost its last link during this mount is deleted (unless it is one of the
    // volume's reserved inodes), then every inode is stored and forgotten.
    void OnFinalRelease() override;
    // Runs at Store before the image is written. Default: nothing.
    virtual void BeforeStore();
    // Whether i_block holds a block map. Default: false.
    [[nodiscard]] virtual bool HasBlockData() const;

    [[nodiscard]] uint32_t number() const noexcept { return number_; }
    [[nodiscard]] ext2Driver& driver() const noexcept { return *driver_; }
    [[nodiscard]] ext2Super& super() const noexcept { return *super_; }
    [[nodiscard]] InodeRecord& image() noexcept { return image_; }
    [[nodiscard]] const InodeRecord& image() const noexcept { return image_; }
    [[nodiscard]] bool dirty() const noexcept { return dirty_; }
    [[nodiscard]] bool truncatePending() const noexcept { return truncatePending_; }

    // Raises file_error::read_only on a volume that may only be read, before anything is marked.
    void MarkDirty();
    void TouchMtime();
    [[nodiscard]] uint64_t GetSize() const noexcept;
    // Shrinking frees nothing until Store. A regular file passing 2 GiB on a volume without
    // large files gives the volume that feature.
    void SetSize(uint64_t size);
    // ceiling(size / block size).
    [[nodiscard]] uint64_t BlockCount() const noexcept;
    // (inode number - 1) / inodes per group, and the remainder.
    void GroupOfInode(uint32_t& group, uint32_t& index) const noexcept;
    void IncrementLinks();
    // Reaching 0 marks the inode for deletion at its last release.
    void DecrementLinks();
    // Writes a dirty inode back (truncating first when pending), then the superblock object's
    // Flush.
    void Store();

    // i_block as 60 raw bytes (device numbers, fast symbolic links); file_error::corrupted beyond
    // 60 bytes.
    void ReadInlineData(void* buffer, uint32_t length) const;
    void WriteInlineData(const void* buffer, uint32_t length);
    void ClearInlineData();
    // The device number into i_block words 0-2, in the old encoding when both parts are below
    // 256, else in the new one.
    void EncodeDeviceNumber(uint32_t major, uint32_t minor);
    // Sets i_file_acl; i_blocks counts the attribute block.
    void SetXattrBlock(uint32_t block);

    // The block map.

    // Depth 1-4 and the path of indexes of a file block; file_error::corrupted beyond the
    // triple-indirect range.
    [[nodiscard]] uint32_t BlockToPath(uint64_t fileBlock, uint32_t path[4]) const;
    // The disk block of a file block, 0 for a hole; file_error::corrupted for a block of the
    // volume's own structures.
    [[nodiscard]] uint32_t MapBlock(uint64_t fileBlock);
    // The file block's disk block; file_error::corrupted for a hole.
    [[nodiscard]] FileSystemDriver::BlockRef GetBlockForRead(uint64_t fileBlock);
    // The file block's disk block, allocated (zero-filled, with the indirect blocks on its path)
    // when it is a hole.
    [[nodiscard]] FileSystemDriver::BlockRef GetBlockForWrite(uint64_t fileBlock);
    // The volume sector that holds the byte; file_error::corrupted in a hole.
    [[nodiscard]] uint64_t SectorOfOffset(uint64_t offset);
    // The mapped ranges of [start, start + length) by file position, cut at its end; a list the
    // caller frees with std::free: a u32 count, then count pairs of u64 offset and length.
    [[nodiscard]] void* AllocatedRanges(uint64_t start, uint64_t length);
    // The same ranges as a vector.
    [[nodiscard]] std::vector<AllocatedRange> MappedRanges(uint64_t start, uint64_t length);
    [[nodiscard]] uint32_t AllocateDataBlock(uint32_t goal);
    // A new zero-filled block stored through `slot`; freed again when anything after the
    // allocation fails.
    uint32_t AllocateZeroedBlock(uint32_t goal, uint8_t* slot);
    void DiscardPreallocation();
    void FreeBlockRun(uint32_t first, uint32_t count);
    // Frees the nonzero block numbers of the little-endian array and zeroes them; a run goes on
    // only where a number is the previous one + 1.
    void FreeBlockArray(uint8_t* entries, uint32_t count);
    // The trees below the array's numbers, `depth` levels of indirect blocks deep.
    void FreeBranches(uint8_t* entries, uint32_t count, uint32_t depth);
    // Frees every block at and after BlockCount().
    void Truncate();

    [[nodiscard]] uint32_t preallocationCount() const noexcept { return preallocCount_; }
    [[nodiscard]] uint32_t preallocationNext() const noexcept { return preallocNext_; }

protected:
    // Zeroes the last block beyond a smaller size, so that bytes cut off never come back when
    // the file grows again.
    void ZeroTailOfLastBlock(uint64_t size);
    // A block of the map (an indirect block or a data block) through the cache;
    // file_error::corrupted when it is one of the volume's own structures.
    [[nodiscard]] FileSystemDriver::BlockRef MappedBlock(uint32_t block);
    // The goal for a new block of the file block: after the preceding file block's disk block,
    // else the start of the inode's group.
    [[nodiscard]] uint32_t GoalFor(uint64_t fileBlock);

    ext2Driver* driver_;
    ext2Super* super_;
    uint32_t number_;
    bool dirty_ = false;
    bool truncatePending_ = false;
    bool deleting_ = false;
    // The link count fell to 0 during this mount (a new inode starts so). An inode read without
    // links (a free or reserved one) is only read, never deleted.
    bool unlinked_ = false;
    InodeRecord image_;
    uint32_t preallocCount_ = 0;
    uint32_t preallocNext_ = 0xFFFFFFFFu;
    uint64_t leafStart_ = 0;
    FileSystemDriver::BlockRef leafBlock_;
};

// A directory: its blocks of records, read lazily into an index of names ordered by their code
// units, and the adding and removing of records in the blocks.
class ext2InodeDirImpl : public ext2InodeImpl {
public:
    // One record as read or written: the header fields and up to 255 name bytes.
    struct Entry {
        uint32_t inode = 0;
        uint16_t recLen = 0;
        uint8_t nameLen = 0;
        uint8_t fileType = 0;
        char name[kMaxNameLength + 1] = {};
    };
    // Where a name of the index points: its inode and the record's byte position in the
    // directory (block index * block size + offset).
    struct Slot {
        uint32_t inode = 0;
        uint32_t position = 0;
    };
    using NameIndex = std::map<UString, Slot>;

    // 0x4000d for a size that is not a multiple of the block size.
    ext2InodeDirImpl(ext2Driver& driver, uint32_t number);
    [[nodiscard]] bool HasBlockData() const override;

    // The record of a name as stored: 0x4000a for an empty name, one holding NUL or '/', one
    // that does not convert to the volume's bytes and back, or one over 255 bytes.
    static void EncodeName(const ext2NameConverter& names, const UString& name, Entry& entry);

    // Parses the blocks not indexed yet. 0x4000d for a record whose length is 0, not a multiple
    // of 4, shorter than its entry or past the block's end.
    void LoadIndex();
    // The record at the offset of the block; a hole block becomes an empty block at offset 0,
    // 0x4000d at any other offset.
    [[nodiscard]] Entry ReadEntry(uint32_t block, uint32_t offset);
    void WriteEntry(uint32_t block, uint32_t offset, const Entry& entry);
    // Places the entry in the first record with room, else in a new block; its position.
    uint32_t InsertEntry(Entry entry);
    void RemoveEntryAt(uint32_t position);
    // A record of the name for the target, which gains a link. 0x40013 for a name already
    // here, 0x4000d at the link-count limit; nothing changes then.
    void LinkName(ext2InodeImpl& target, const UString& name);
    // Removes the name's record; its target loses a link. 0x40011 for an absent name.
    void UnlinkName(const UString& name);
    // LinkName, with "." and ".." in a new directory; undone as a whole when a step fails.
    void AddEntry(ext2InodeImpl& target, const UString& name);
    // UnlinkName, with ".." and "." of a directory. Emptiness is the caller's check.
    void RemoveEntry(const UString& name);
    // Points ".." at another parent in place (a moved directory); the link counts are the
    // caller's.
    void SetParent(uint32_t parent);

    // 0x40011 for an absent name.
    [[nodiscard]] InodeRef Lookup(const UString& name);
    // Whether the loaded index holds the name (callers load it first).
    [[nodiscard]] bool Contains(const UString& name) const;
    // The first name in code-unit order; 0x40002 in an empty directory.
    [[nodiscard]] InodeRef FirstEntry(UString& name);
    // The name after `after`; when `after` left the index meanwhile, the first name after it,
    // so that an iteration survives removing its current entry. 0x40002 past the last.
    [[nodiscard]] InodeRef EntryAfter(const UString& after, UString& name);
    void FindName(const UString& name);
    [[nodiscard]] InodeRef CurrentEntry(UString& name);
    [[nodiscard]] bool IsBlockMapped(uint32_t block);

    [[nodiscard]] uint32_t parentNumber() const noexcept { return dotDot_.inode; }
    [[nodiscard]] uint32_t selfNumber() const noexcept { return dot_.inode; }
    [[nodiscard]] const std::vector<uint16_t>& hints() const noexcept { return hints_; }
    [[nodiscard]] const NameIndex& names() const noexcept { return index_; }
    // Whether only "." and ".." remain.
    [[nodiscard]] bool IsEmpty();

private:
    // A change ends a hashed index: the flag goes before the first record changes, so that
    // readers search the blocks as plain records.
    void DropHashIndex();
    [[nodiscard]] UString DecodeName(const char* bytes, uint32_t length) const;

    std::vector<uint16_t> hints_;
    NameIndex index_;
    Slot dot_;
    Slot dotDot_;
    NameIndex::iterator cursor_;
};

class ext2InodeDeviceImpl : public ext2InodeImpl {
public:
    using ext2InodeImpl::ext2InodeImpl;
    // (major << 20) | minor, decoded from i_block.
    [[nodiscard]] uint64_t DecodeDevice();
    [[nodiscard]] uint32_t GetMajor() { return static_cast<uint32_t>(DecodeDevice() >> 20); }
    [[nodiscard]] uint32_t GetMinor() { return static_cast<uint32_t>(DecodeDevice() & 0xFFFFF); }
    void SetDeviceMajor(uint32_t major);
    void SetDeviceMinor(uint32_t minor);

private:
    uint64_t device_ = 0;
};

class ext2InodeSymlinkImpl : public ext2InodeImpl {
public:
    // 0x4000d for an inode that is not a symbolic link.
    ext2InodeSymlinkImpl(ext2Driver& driver, uint32_t number);
    // A fast link keeps its target in i_block and has no data block.
    [[nodiscard]] bool IsFastLink() const noexcept;
    [[nodiscard]] bool HasBlockData() const override;
    // The target's bytes, loaded on first use: 0x4000d for a fast link claiming more than
    // 60 bytes, a slow link without its block or with a size reaching its block's end (the
    // whole 32-bit size counts, not only its low 16 bits).
    [[nodiscard]] const std::string& GetTarget();
    // A new target, stored with the inode: 0x4000a for an empty one, one holding NUL, or one
    // that does not fit one block with its terminating zero; nothing changes then.
    void SetTarget(const std::string& target);
    // Writes a pending target: below 60 bytes into i_block, else into the first block.
    void BeforeStore() override;

private:
    void LoadTarget();

    std::string target_;
    bool loaded_ = false;
    bool pending_ = false;
};

// A run of the run scanner: consecutive file blocks on consecutive disk blocks.
struct ScanRun {
    uint32_t fileBlock;
    uint32_t diskBlock;
    uint32_t count;
};

class ext2InodeFileImpl : public ext2InodeImpl {
public:
    static constexpr uint32_t kRunTableSize = 256;

    using ext2InodeImpl::ext2InodeImpl;
    [[nodiscard]] bool HasBlockData() const override;

    // Up to count bytes at the position, holes as zeros; after a failure part-way the bytes
    // delivered so far.
    [[nodiscard]] uint32_t Read(void* buffer, uint64_t position, uint32_t count);
    // Writes, allocating holes; after a failure part-way the bytes written so far.
    [[nodiscard]] uint32_t Write(const void* buffer, uint64_t position, uint32_t count);
    [[nodiscard]] bool HasHoles();

    // The run scanner of the backup: chunks of at most `limit` blocks, run by run.
    void BeginScan(uint32_t limit);
    // The byte offset of a batch's first chunk (all ones for the others) and the chunk's blocks
    // (0 at the end, with the offset the file size).
    void NextChunk(uint64_t& offset, uint32_t& blocks);
    // The chunk's bytes into a buffer of chunk blocks; the bytes of the file it holds.
    [[nodiscard]] uint64_t ReadChunk(void* buffer);
    // Bytes of file data the runs of the current batch cover.
    [[nodiscard]] uint64_t batchLength() const noexcept { return batchLength_; }

private:
    void CollectRuns();

    std::vector<ScanRun> runs_;
    uint64_t batchLength_ = 0;
    uint64_t batchStart_ = ~uint64_t{0};
    uint32_t scanPosition_ = 0;
    uint32_t currentBlock_ = 0;
    uint32_t chunk_ = 0;
    uint32_t runCount_ = 0;
    uint32_t currentRun_ = 0;
    uint32_t chunkLimit_ = 0;
    bool holesKnown_ = false;
    bool hasHoles_ = false;
};

}  // namespace roziri_ext2
