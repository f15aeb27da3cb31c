// FileSystemDriver: the base of the program's own file-system drivers (NTFS, FAT, ext2). It owns
// what every driver shares: the volume's sector device and place on it, a cache of sector runs
// under one program-wide byte budget with write-back of changed runs, the cache of directory
// objects and resolved paths, the driver's two locks and its reference count. A driver provides
// the virtual operations below and the directory, file and iterator objects of
// file/driver_objects.h; the reference layer (file/file_reference.h, file/iterator_reference.h,
// file/dir_reference.h) turns those into the file-object interfaces of the rest of the program.
//
// Blocks are device sectors counted from the volume's first sector: block n is device sector
// first_sector() + n, and one block is sector_size() bytes. A run is a number of consecutive
// blocks held in one cache entry.
//
// Locks, always taken in this order: the driver's operation_lock() (held by every reference
// operation around its calls into the driver's objects), the program-wide cache mutex, a driver's
// cache_lock() (guards the driver's runs). A thread holds at most one driver's cache lock.
//
// Write-back never reports success for data that did not reach the device: a run whose write
// fails stays dirty and cached, and Flush (so also "DMNT" and the file objects' flush) raises the
// failure. A failure that no caller could see (the last writer closing a file) is kept and
// raised by the driver's next Flush.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "common/error.h"
#include "common/file/dir.h"
#include "common/file/file_identifier.h"
#include "common/mutex.h"
#include "common/ustring.h"
#include "disk_admin/util/linked_list.h"
#include "fdisk/ver2/simple_disk.h"
#include "file/reference_count.h"
#include "file/run_index.h"

class FileSystemDriver : public ReferenceCount {
public:
    class CacheEntry;
    class BlockRef;
    class DirectoryObject;
    class FileObject;
    class IteratorObject;
    class BackupObject;
    class RestoreObject;
    class FileReference;
    class IteratorReference;
    struct BackupSink;
    struct RestoreSource;

    // What the run map holds of a run: its entry, and its length, so that a lookup among
    // neighbouring runs need not touch their headers.
    struct RunSlot {
        CacheEntry* entry;
        uint32_t blocks;
        CacheEntry& operator*() const noexcept { return *entry; }
        CacheEntry* operator->() const noexcept { return entry; }
    };
    // A driver's cached runs by first block.
    using RunMap = RunIndex<RunSlot>;

    // The byte budget that the runs of all drivers share.
    static constexpr uint64_t kCacheBudget = 0x400000;
    // Bits of device_flags, set by the opener.
    static constexpr uint32_t kOwnsDevice = 2;    // the driver deletes the device at destruction
    static constexpr uint32_t kReportChange = 4;  // a modified volume is reported to the disk layer

    // Raises Common::Error when the device's sector size is 0 or not a power of two (no run
    // could be laid out on it).
    FileSystemDriver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount);
    ~FileSystemDriver() override;
    FileSystemDriver(const FileSystemDriver&) = delete;
    FileSystemDriver& operator=(const FileSystemDriver&) = delete;

    // Drops one count; at zero the driver is deleted, unless it is cached for a volume and has
    // been handed out again meanwhile (file/volume_driver_cache.h).
    void Release() noexcept;

    // Virtual operations a driver provides.

    // A new directory reference on the root, owned by the caller.
    [[nodiscard]] virtual rio_dir* OpenRoot() = 0;
    // A new directory reference on a path in the driver's syntax, or null.
    [[nodiscard]] virtual rio_dir* OpenDirectory(const UString& path) = 0;
    // Byte counts: capacity, free space, space free for the user.
    virtual void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) = 0;
    // The label as NUL-terminated UTF-16, cut to units - 1 units.
    virtual void GetLabel(char16_t* buffer, uint32_t units) = 0;
    // 0 when both identify the same entry, else negative or positive.
    [[nodiscard]] virtual int CompareIdentifiers(const file_identifier* a,
                                                 const file_identifier* b) = 0;
    // Rewrites a path key before it is looked up in the path cache. Default: unchanged.
    virtual void NormalizePath(UString& path);
    // A request whose first word is a control_tag: "GSYP" writes volume_handle into the
    // request's second word, "DMNT" flushes; others raise not_supported.
    virtual void Control(void* request);
    // Whether the "BKUP" and "RSTR" requests are served. Default: false.
    [[nodiscard]] virtual bool CanBackup();
    [[nodiscard]] virtual bool CanRestore();
    // A new directory object for the id (0 is the root).
    [[nodiscard]] virtual DirectoryObject* CreateDirectoryObject(uint32_t id) = 0;
    // Writes every dirty run of the driver in ascending block order. Called with cache_lock()
    // and operation_lock() held. A run whose write fails stays dirty; the first failure is
    // raised after every run has been tried.
    virtual void WriteDirtyBlocks();

    // The block cache.

    // A counted reference to the run of `count` blocks at `block`, read from the device unless
    // noRead is set (then the run holds zeros until the caller fills it). Cached runs never
    // overlap, so a block's bytes live in one place: a cached run that holds all the requested
    // blocks is shared (the reference then starts inside it where the request starts), whether
    // or not it was asked for with noRead. Cached runs that hold only part of the request
    // (a shorter one at the block, one straddling its start or end, several inside it) are
    // written when dirty and dropped, and the run is read anew, while nobody references them;
    // otherwise the request is refused. Raises Common::Error: file_error::read when the read fails
    // (device error attached), file_error::seek for a run outside the volume,
    // file_error::out_of_memory for a count of 0, beyond 32 bits or not allocatable,
    // file_error::corrupted when a run holding part of the request is referenced, and a write error
    // while replacing.
    [[nodiscard]] BlockRef GetBlock(uint64_t block, uint64_t count, bool noRead = false);
    // Writes the run's data to `block` (its own, or another where a driver keeps copies). The
    // dirty mark is cleared before the write and set again when it fails, so a caller writing one
    // run to several places stops at the first failure. Raises file_error::write with the device
    // error attached, file_error::seek when the place lies outside the volume.
    void WriteBlock(CacheEntry& entry, uint64_t block);
    // Writes every dirty run (WriteDirtyBlocks) under both of the driver's locks and raises what
    // failed: first a failure kept from earlier (KeepWriteBackFailure), else the write-back's.
    void Flush();
    // Moves the referenced run to another first block and marks it dirty. Runs cached at the new
    // place (at its block or overlapping it) are written when dirty and dropped when
    // unreferenced; a referenced one refuses the move (file_error::corrupted) before anything
    // changes, as does a reference that starts inside its run. file_error::seek when the new place
    // lies outside the volume.
    void RebindBlock(const BlockRef& ref, uint64_t newBlock);
    // Drops an unreferenced run that starts at the block without writing it; nothing otherwise.
    void DiscardBlock(uint64_t block) noexcept;
    // The write test before the first change of the volume, called by the drivers before they
    // change a cached run: the run's first sector is read from the device and written back
    // unchanged, once per driver. What goes to the device is always the sector as the device
    // holds it, never the run's data (a run taken without reading holds bytes the caller has not
    // filled yet). Raises file_error::read_only with the device error attached when the device
    // refuses the write, file_error::read when the sector cannot be read; both leave the device
    // unchanged and the test is tried again at the next change.
    void CheckWritable(const BlockRef& ref);
    [[nodiscard]] bool write_tested() const noexcept { return writeTested_; }
    // Copies `count` blocks from `first` into a buffer aligned to the sector size: blocks held by
    // cached runs from those runs, every other block straight from the device in one request per
    // gap between runs; nothing read is cached. `granule` (a power of two) is the driver's
    // allocation unit. Raises file_error::read with the device error attached, file_error::seek for
    // a range outside the volume, file_error::not_supported for a bad granule.
    void ReadSectors(void* buffer, uint64_t first, uint64_t count, uint64_t granule);
    // ReadSectors into any buffer: the blocks before the granule holding the last one go to the
    // buffer's first aligned address and are moved down, the rest come through an aligned
    // buffer of at most one granule.
    void ReadSectorsUnaligned(void* buffer, uint64_t first, uint64_t count, uint64_t granule);
    // The backup and restore loops of the "BKUP" and "RSTR" requests (file/driver_backup.h),
    // called with the driver's operation_lock() held.
    static void BackupEntry(FileSystemDriver& driver, DirectoryObject& directory,
                            IteratorObject* entry, const BackupSink& sink);
    static void RestoreEntry(FileSystemDriver& driver, DirectoryObject& directory,
                             const UString& name, const RestoreSource& source);

    // The references of file/file_reference.h and file/iterator_reference.h. A file reference
    // that the sharing rule refuses raises file_error::open; a file object nobody holds is deleted
    // then. An iterator object that cannot be wrapped is deleted; a null one gives a reference
    // that reports file_error::end_of_file at once.
    [[nodiscard]] static FileReference* MakeFileReference(FileSystemDriver& driver,
                                                          FileObject* file, bool writeAccess,
                                                          bool share);
    [[nodiscard]] static IteratorReference* MakeIteratorReference(FileSystemDriver& driver,
                                                                  IteratorObject* entry);

    // Keeps a write-back failure that its caller could not report (a file closed by its last
    // writer) for the next Flush, and traces it.
    void KeepWriteBackFailure(const Common::Error& failure) noexcept;

    // The directory and path caches (file/directory_cache.cpp); called with operation_lock()
    // held, ClearDirectoryCache also from destructors.

    // The cached directory object of the id, made when missing; it becomes the most recently
    // used. Valid while the caller holds operation_lock() and a hold on it, or until the next
    // trim by ResolvePath.
    [[nodiscard]] DirectoryObject& GetDirectory(uint32_t id);
    void ClearDirectoryCache() noexcept;
    // The directory object of a driver-internal path ("/" or "/a/b").
    [[nodiscard]] DirectoryObject& ResolvePath(const UString& path);
    void ClearPathCache() noexcept { pathCache_.clear(); }
    // The removal side of directory removal: forgets the object and every cached path to it.
    void ForgetDirectory(DirectoryObject& directory) noexcept;
    // For a directory whose name goes: forgets the cached object of the id, if there is one, and
    // every cached path to it. False, forgetting nothing, when an operation holds that object.
    [[nodiscard]] bool ForgetDirectoryId(uint32_t id) noexcept;
    // The id cached for a path key, if any.
    [[nodiscard]] bool CachedPathId(const UString& key, uint32_t& id) const;
    void CachePath(const UString& key, uint32_t id);

    // What the driver reads of its place.
    [[nodiscard]] Fdisk::SimpleDisk* device() const noexcept { return device_; }
    [[nodiscard]] uint64_t first_sector() const noexcept { return firstSector_; }
    [[nodiscard]] uint64_t sector_count() const noexcept { return sectorCount_; }
    [[nodiscard]] uint32_t sector_size() const noexcept { return sectorSize_; }

    [[nodiscard]] Common::Mutex& operation_lock() noexcept { return operationLock_; }
    [[nodiscard]] Common::Mutex& cache_lock() noexcept { return cacheLock_; }

    // Diagnostics and tests.
    [[nodiscard]] static uint64_t CacheTotal();
    [[nodiscard]] size_t CachedRunCount();
    // Whether a run starts at the block, and how many blocks it holds (0 when none).
    [[nodiscard]] uint32_t CachedRunLength(uint64_t block);
    [[nodiscard]] uint32_t directory_count() const noexcept { return directoryCount_; }
    [[nodiscard]] size_t PathCacheSize() const noexcept { return pathCache_.size(); }
    [[nodiscard]] bool HasDirectoryObject(uint32_t id) const {
        return directories_.find(id) != directories_.end();
    }

    // Set by the opener: the disk-administration volume this driver is cached under (0: none)
    // and the kOwnsDevice / kReportChange bits.
    uint32_t volume_handle = 0;
    uint32_t device_flags = 0;
    // Set once the volume has been written to (by the write-back, or by a driver writing the
    // device directly); a driver with kReportChange reports the volume's sectors as changed.
    std::atomic<bool> modified{false};
    // Marks a cached driver whose volume may no longer be read through it: the volume opener
    // hands out no root of it.
    std::atomic<bool> unusable{false};

protected:
    // The driver's runs by first block; read under cache_lock() (a driver's own write-back walks
    // them from a lower bound upward).
    [[nodiscard]] const RunMap& cached_runs() const noexcept { return blocks_; }

private:
    friend class BlockRef;
    friend class DirectoryObject;
    struct CacheState;
    [[nodiscard]] static CacheState& Cache();

    // The destructor's part: forgets the directory objects and frees every run, traced when
    // changed ones could not be written.
    void DropAllRuns() noexcept;
    // Called by BlockRef when a run's last reference goes.
    void ReleaseBlock(CacheEntry& entry) noexcept;
    // Puts a new run into `blocks_`. Raises std::bad_alloc, with nothing changed.
    // `place` is blocks_.lower_bound(entry->block()), found with nothing changed since.
    void InsertRun(CacheEntry* entry, RunMap::iterator place);
    // Takes a run out of `blocks_`, the recent list and the budget and frees it. Needs the cache
    // mutex and cache_lock().
    void FreeEntry(CacheEntry& entry) noexcept;
    // Under cache_lock(): the cached run that holds all of [block, block + count), with the
    // request's first block in it (`offset`); else null, with `overlap` set when cached runs hold
    // part of it; `place` is where a run starting at `block` would go (its lower bound).
    struct RunLookup {
        CacheEntry* run = nullptr;
        uint32_t offset = 0;
        bool overlap = false;
        RunMap::iterator place;
    };
    [[nodiscard]] RunLookup FindRun(uint64_t block, uint64_t count);
    // The first cached run that ends after `block` (the one holding it, if any); end() when none.
    [[nodiscard]] RunMap::iterator FirstRunEndingAfter(uint64_t block);
    // Makes room for a run of `count` blocks at `block`: the cached runs holding part of it are
    // written when dirty and dropped (`keep` stays). Needs the cache mutex and cache_lock().
    // Raises file_error::corrupted (site busyTag), before anything changes, when one of them is
    // referenced.
    void DropOverlappingRuns(uint64_t block, uint64_t count, const CacheEntry* keep,
                             uint64_t busyTag);
    // The budget pass, with the cache mutex held. `held`, when not null, is a driver whose
    // cache_lock() the caller holds and hands over: the pass unlocks it (a thread holds at most
    // one driver's cache lock, so it goes before another driver's is taken).
    static void Evict(CacheState& cache, FileSystemDriver* held = nullptr) noexcept;
    void CheckRange(uint64_t block, uint64_t count, uint64_t tag) const;
    void TrimDirectories() noexcept;

    uint64_t sectorCount_;
    uint32_t sectorSize_;
    RunMap blocks_;
    // Counts the insertions into and removals from blocks_, so that a miss whose read found
    // nothing changed meanwhile need not look again. Guarded by cacheLock_.
    uint64_t blocksChanges_ = 0;
    Fdisk::SimpleDisk* device_;
    uint64_t firstSector_;
    Common::Error pendingFailure_;  // guarded by cacheLock_
    std::atomic<bool> writeTested_{false};

    std::map<uint32_t, DirectoryObject*> directories_;
    std::map<UString, uint32_t> pathCache_;
    LRUList<DirectoryObject> recentDirectories_;
    uint32_t directoryCount_ = 0;

    Common::Mutex operationLock_;
    Common::Mutex cacheLock_;
};

// One cached run: its place, its reference count and dirty mark, and its data, aligned to the
// sector size. Made only by the cache. Its charge against the budget is
// (block_count + 1) * sector size + 35 bytes.
class FileSystemDriver::CacheEntry : public LRUList<CacheEntry> {
public:
    CacheEntry(const CacheEntry&) = delete;
    CacheEntry& operator=(const CacheEntry&) = delete;

    [[nodiscard]] uint8_t* data() const noexcept { return data_; }
    [[nodiscard]] uint64_t block() const noexcept { return block_; }
    [[nodiscard]] uint32_t block_count() const noexcept { return blockCount_; }
    [[nodiscard]] FileSystemDriver& owner() const noexcept { return *owner_; }
    [[nodiscard]] bool dirty() const noexcept { return dirty_.load(std::memory_order_acquire); }
    void set_dirty(bool dirty) noexcept { dirty_.store(dirty, std::memory_order_release); }
    [[nodiscard]] uint32_t count() const noexcept { return count_.load(std::memory_order_acquire); }
    [[nodiscard]] uint64_t charge() const noexcept;

private:
    friend class FileSystemDriver;
    friend class BlockRef;
    CacheEntry(FileSystemDriver& owner, uint64_t block, uint32_t blockCount, uint8_t* data) noexcept
        : owner_(&owner), block_(block), blockCount_(blockCount), data_(data) {}
    ~CacheEntry() = default;

    // The entries lie apart from their data, close together: the recent list and the eviction
    // walk them without touching the pages the data streams through. Null when the memory
    // cannot be had.
    [[nodiscard]] static CacheEntry* Make(FileSystemDriver& owner, uint64_t block,
                                          uint32_t blockCount) noexcept;
    static void Destroy(CacheEntry* entry) noexcept;

    std::atomic<uint32_t> count_{1};
    std::atomic<bool> dirty_{false};
    FileSystemDriver* owner_;
    uint64_t block_;
    uint32_t blockCount_;
    uint8_t* data_;
};

// A counted reference to a cached run. Copies share the run; the last reference hands it back to
// the cache (FileSystemDriver::ReleaseBlock). A null reference holds nothing.
class FileSystemDriver::BlockRef {
public:
    BlockRef() noexcept = default;
    BlockRef(const BlockRef& other) noexcept;
    BlockRef(BlockRef&& other) noexcept : entry_(other.entry_), offset_(other.offset_) {
        other.entry_ = nullptr;
        other.offset_ = 0;
    }
    BlockRef& operator=(const BlockRef& other) noexcept;
    BlockRef& operator=(BlockRef&& other) noexcept;
    ~BlockRef() { Reset(); }

    explicit operator bool() const noexcept { return entry_ != nullptr; }
    // The requested blocks and those after them up to the run's end.
    [[nodiscard]] uint8_t* Data() const noexcept {
        return entry_->data() + static_cast<size_t>(offset_) * entry_->owner().sector_size();
    }
    [[nodiscard]] uint64_t Block() const noexcept { return entry_->block() + offset_; }
    [[nodiscard]] uint32_t BlockCount() const noexcept { return entry_->block_count() - offset_; }
    // Blocks of the run before the requested one: not 0 when a request was served from inside
    // a longer cached run.
    [[nodiscard]] uint32_t Offset() const noexcept { return offset_; }
    [[nodiscard]] bool IsDirty() const noexcept { return entry_->dirty(); }
    // Drivers mark a run dirty after changing its data.
    void SetDirty(bool dirty = true) const noexcept { entry_->set_dirty(dirty); }
    [[nodiscard]] CacheEntry* Entry() const noexcept { return entry_; }
    void Reset() noexcept;

private:
    friend class FileSystemDriver;
    // Takes over one count the cache has already added.
    explicit BlockRef(CacheEntry* entry, uint32_t offset = 0) noexcept
        : entry_(entry), offset_(offset) {}

    CacheEntry* entry_ = nullptr;
    uint32_t offset_ = 0;
};
