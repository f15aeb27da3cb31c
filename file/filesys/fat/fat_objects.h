// The directory, file and iterator objects of the FAT driver.
//
// A FATDirectory loads the whole directory into the block cache when it is made (one run per
// cluster, or one run for the fixed FAT12/16 root) and keeps references to all of it, so every
// entry is addressed by its index. It keeps the set of its open files, one per entry.
// A FATFile follows its chain with a cursor remembering one contiguous run, and the runs passed
// on the way there: a chain that comes back to a cluster of the file, or goes on past the
// clusters the file's size needs, is refused with file_error::corrupted by the read or write that
// meets it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "file/filesys/fat/fat_driver.h"
#include "file/filesys/fat/fat_format.h"

class FATDriver::FATDirectory : public FileSystemDriver::DirectoryObject {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    // Raises file_error::corrupted for a chain without proper "." and ".." entries or one that
    // loops.
    FATDirectory(FATDriver& driver, uint32_t id);
    ~FATDirectory() override;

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
    void SetShortName(const UString& name, const UString& shortName) override;

    [[nodiscard]] FATDriver& fat() const noexcept { return fat_; }
    [[nodiscard]] uint32_t entry_count() const noexcept { return entryCount_; }
    [[nodiscard]] FatFormat::DirEntry GetEntry(uint32_t index) const;
    void MarkEntryDirty(uint32_t index) const;
    void MarkEntriesDirty(uint32_t first, uint32_t last) const;
    // The write test on the directory's first block, before its first change.
    void PrepareModify();
    [[nodiscard]] uint32_t GetFirstCluster(const FatFormat::DirEntry& entry) const;
    // The entry's byte position on the volume.
    [[nodiscard]] uint64_t EntryPosition(uint32_t index) const;

    // Entry index of the name (8.3 exactly, long names without regard to case); raises
    // FileNotFound.
    [[nodiscard]] uint32_t FindByName(const UString& name);
    // kNotFound when absent.
    [[nodiscard]] uint32_t LookUpName(const UString& name);
    [[nodiscard]] uint32_t FindByShortName(const uint8_t* raw);
    [[nodiscard]] uint32_t LookUpShortName(const uint8_t* raw) const;
    // The long name of the short entry at index; the number of long-name entries, 0 for none.
    [[nodiscard]] uint32_t ReadLongName(uint32_t index, UString& name) const;
    void WriteShortName(uint32_t first, uint32_t last, const uint8_t* raw);
    void RemoveEntry(uint32_t index);
    // Copies the short entry out (case flags from its long name) and removes it.
    void TakeEntry(uint32_t index, uint8_t (&copy)[32]);
    // Writes the entries of a new name; the index of its short entry.
    [[nodiscard]] uint32_t AddEntry(const UString& name, uint32_t ignoredIndex);

    // The open-file set.
    [[nodiscard]] FATFile* FindOpenFile(uint32_t index) const;
    [[nodiscard]] FATFile* GetOpenFile(uint32_t index);
    void RenumberOpenFile(uint32_t oldIndex, uint32_t newIndex);
    void ForgetOpenFile(uint32_t index) noexcept;
    // Enters a file taken out of the set under a new index.
    void AdoptOpenFile(FATFile* file, uint32_t index);
    [[nodiscard]] bool HasOpenFiles() const noexcept { return !openFiles_.empty(); }

private:
    // The first index of the entries that belong to the short entry at index (its long-name
    // entries, when it has valid ones).
    [[nodiscard]] uint32_t FirstSlotOf(uint32_t index) const;

    FATDriver& fat_;
    std::map<uint32_t, FATFile*> openFiles_;
    std::vector<FileSystemDriver::BlockRef> blocks_;
    uint32_t entryCount_ = 0;
    uint32_t entriesPerBlock_ = 0;
    uint32_t lastCluster_ = 0;
};

class FATDriver::FATFile : public FileSystemDriver::FileObject {
public:
    // Raises file_error::open for a deleted entry, a directory or a volume label.
    FATFile(FATDirectory& directory, uint32_t index);
    ~FATFile() override;

    [[nodiscard]] uint64_t GetSize() override { return size_; }
    [[nodiscard]] uint64_t GetSector(uint64_t position) override;
    void ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) override;
    void WriteAt(const void* buffer, uint64_t position, uint32_t length, uint32_t& done) override;
    void SetSize(uint64_t size) override;
    void SetTimes(int64_t writeTime, int64_t creationTime, int64_t accessTime) override;
    void Flush() override;
    // "DFRG" runs MakeContiguous; other tags go to the framework.
    void Control(void* request) override;

    void MakeContiguous(int64_t length);
    [[nodiscard]] uint32_t entry_index() const noexcept { return index_; }
    void set_entry_index(uint32_t index) noexcept { index_ = index; }

private:
    // Places the cursor so that it covers file cluster i; file_error::corrupted when the chain ends
    // early or comes back to a cluster of the file.
    void SeekCluster(uint32_t i);
    // Moves the cursor on to the run that starts at next_. Raises file_error::corrupted when there
    // is none, when it comes back to a cluster the cursor passed, or when it lies beyond the
    // clusters the file holds; a run reaching beyond them is cut there.
    void TakeNextRun();
    // next_ as the cluster after the cursor run, checked as TakeNextRun checks a run.
    [[nodiscard]] uint32_t NextCluster() const;
    // file_error::corrupted unless the chain ends after the clusters the file holds.
    void CheckChainEnd();
    // The cluster of file cluster i once the cursor covers it (or i follows the cursor run);
    // file_error::corrupted when there is none.
    [[nodiscard]] uint32_t ClusterAt(uint32_t i) const;
    // The cluster of file cluster i, appending a new one when the chain ends there.
    [[nodiscard]] uint32_t ClusterOrAllocate(uint32_t i);
    void ResetCursor(uint32_t first) noexcept;
    [[nodiscard]] FatFormat::DirEntry Entry() const { return directory_.GetEntry(index_); }
    // Fills clusters from byte `from` up to `to` with zeros (growing the chain).
    void ZeroFill(uint64_t from, uint64_t to);

    FATDirectory& directory_;
    uint32_t index_;
    uint32_t size_;
    uint32_t runIndex_ = 0;
    uint32_t runFirst_ = 0;
    uint32_t runEnd_ = 0;
    uint32_t next_ = 0;
    // The clusters of the chain the file holds: those its stored size needs, raised by the
    // clusters appended and lowered by the cuts at Flush. The chain must end after them.
    uint32_t heldClusters_ = 0;
    // The runs from the file's first cluster up to the cursor.
    ChainVisits visits_;
    bool dirty_ = false;
};

class FATDriver::FATIterator : public FileSystemDriver::IteratorObject {
public:
    static constexpr uint32_t kNoEntry = 0xFFFFFFFE;

    // On the first live entry; raises file_error::end_of_file when there is none.
    explicit FATIterator(FATDirectory& directory);
    FATIterator(FATDirectory& directory, uint32_t index);
    ~FATIterator() override;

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

    [[nodiscard]] FATDirectory& directory() const noexcept { return directory_; }
    [[nodiscard]] uint32_t index() const noexcept { return index_; }

private:
    [[nodiscard]] bool OnEntry() const noexcept { return index_ < directory_.entry_count(); }

    FATDirectory& directory_;
    uint32_t index_;
    UString shortName_;
    UString name_;
    bool haveShortName_ = false;
    bool haveName_ = false;
};

// FAT date and time fields, through the C library's local time zone.
[[nodiscard]] int64_t FatTimeToMilliseconds(uint16_t date, uint16_t time, uint8_t centiseconds);
void MillisecondsToFatTime(int64_t milliseconds, uint16_t* date, uint16_t* time,
                           uint8_t* centiseconds);
