// The block cache of the drivers: runs by first block per driver, one recently-used list and one
// byte total for all drivers, eviction when a new run carries the total across the budget,
// write-back of dirty runs.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "common/file/file_object.h"
#include "file/device_transfer.h"
#include "file/file_system_driver.h"
#include "file/run_memory.h"
#include "file/write_back_trace.h"

namespace {

constexpr uint64_t kCountTag = 0x4653440100000001ull;
constexpr uint64_t kRangeTag = 0x4653440100000002ull;
constexpr uint64_t kAllocationTag = 0x4653440100000003ull;
constexpr uint64_t kReadTag = 0x4653440100000005ull;
constexpr uint64_t kInsertTag = 0x4653440100000006ull;
constexpr uint64_t kOverlapBusyTag = 0x4653440100000007ull;
constexpr uint64_t kWriteRangeTag = 0x4653440100000008ull;
constexpr uint64_t kWriteTag = 0x4653440100000009ull;
constexpr uint64_t kRebindRangeTag = 0x465344010000000Aull;
constexpr uint64_t kRebindBusyTag = 0x465344010000000Bull;
constexpr uint64_t kLostTag = 0x465344010000000Cull;
constexpr uint64_t kRebindMemoryTag = 0x465344010000000Dull;

}  // namespace

// The program-wide part: the total charged by all runs and the list of all runs, oldest first.
struct FileSystemDriver::CacheState {
    Common::Mutex mutex;
    uint64_t total = 0;
    LRUList<CacheEntry> recent;
};

FileSystemDriver::CacheState& FileSystemDriver::Cache() {
    // Never destroyed: drivers still cached at program exit are flushed after other static
    // objects may have gone.
    static CacheState* const state = new CacheState;
    return *state;
}

namespace {
// Builds the cache state before main runs, so that its first use never races.
[[maybe_unused]] const uint64_t gCacheBuilt = FileSystemDriver::CacheTotal();
}  // namespace

uint64_t FileSystemDriver::CacheEntry::charge() const noexcept {
    return (static_cast<uint64_t>(blockCount_) + 1) * owner_->sector_size() + 35;
}

namespace {

// The entry a thread freed last, with its data buffer. When the cache is full, each miss makes an
// entry and its eviction frees one of the same length on the same thread: taking that one back
// spares an allocation and a release of both, and the buffer pool's lock. Freed with the thread.
struct SpareRun {
    void* header = nullptr;
    void* data = nullptr;
    uint32_t alignment = 0;
    size_t bytes = 0;
    // Set once the thread's objects are destroyed: what is freed later is freed at once.
    bool gone = false;

    ~SpareRun() {
        if (header != nullptr) {
            ::operator delete(header);
            GiveRunMemory(data, alignment, bytes);
            header = nullptr;
        }
        gone = true;
    }
};

thread_local SpareRun tSpare;

}  // namespace

FileSystemDriver::CacheEntry* FileSystemDriver::CacheEntry::Make(FileSystemDriver& owner,
                                                                 uint64_t block,
                                                                 uint32_t blockCount) noexcept {
    const uint32_t sectorSize = owner.sector_size();
    const size_t bytes = static_cast<size_t>(blockCount) * sectorSize;
    SpareRun& spare = tSpare;
    void* header = nullptr;
    void* data = nullptr;
    if (spare.header != nullptr && spare.alignment == sectorSize && spare.bytes == bytes) {
        header = spare.header;
        data = spare.data;
        spare.header = nullptr;
    } else {
        header = ::operator new(sizeof(CacheEntry), std::nothrow);
        if (header == nullptr) {
            return nullptr;
        }
        data = TakeRunMemory(sectorSize, bytes);
        if (data == nullptr) {
            ::operator delete(header);
            return nullptr;
        }
    }
    return new (header) CacheEntry(owner, block, blockCount, static_cast<uint8_t*>(data));
}

void FileSystemDriver::CacheEntry::Destroy(CacheEntry* entry) noexcept {
    const uint32_t sectorSize = entry->owner_->sector_size();
    const size_t bytes = static_cast<size_t>(entry->blockCount_) * sectorSize;
    uint8_t* const data = entry->data_;
    entry->~CacheEntry();
    SpareRun& spare = tSpare;
    if (spare.header != nullptr && (spare.alignment != sectorSize || spare.bytes != bytes)) {
        // A spare of another length would stay unused while runs of this one come and go: the
        // newer one takes its place.
        ::operator delete(spare.header);
        GiveRunMemory(spare.data, spare.alignment, spare.bytes);
        spare.header = nullptr;
    }
    if (spare.header == nullptr && !spare.gone) {
        spare.header = entry;
        spare.data = data;
        spare.alignment = sectorSize;
        spare.bytes = bytes;
        return;
    }
    ::operator delete(entry);
    GiveRunMemory(data, sectorSize, bytes);
}

uint64_t FileSystemDriver::CacheTotal() {
    CacheState& cache = Cache();
    Common::MutexLock global(cache.mutex);
    return cache.total;
}

size_t FileSystemDriver::CachedRunCount() {
    Common::MutexLock lock(cacheLock_);
    return blocks_.size();
}

uint32_t FileSystemDriver::CachedRunLength(uint64_t block) {
    Common::MutexLock lock(cacheLock_);
    const auto it = blocks_.find(block);
    return it == blocks_.end() ? 0 : it->second->blockCount_;
}

void FileSystemDriver::DropAllRuns() noexcept {
    CacheState& cache = Cache();
    Common::MutexLock global(cache.mutex);
    Common::MutexLock lock(cacheLock_);
    ClearDirectoryCache();
    uint64_t lost = 0;
    while (!blocks_.empty()) {
        CacheEntry& entry = *blocks_.begin()->second;
        assert(entry.count() == 0 && "a block reference outlives its driver");
        if (entry.dirty()) {
            ++lost;
        }
        FreeEntry(entry);
    }
    if (lost != 0 || pendingFailure_) {
        // The driver's own destructor flushed first: what is still dirty could not be written.
        const Common::Error failure =
            pendingFailure_ ? pendingFailure_ : Common::Error(kLostTag, file_error::write);
        TraceWriteBackFailure(firstSector_, failure,
                              u"Changed sectors that could not be written are dropped with their "
                              u"volume's driver");
    }
}

void FileSystemDriver::CheckRange(uint64_t block, uint64_t count, uint64_t tag) const {
    if (block >= sectorCount_ || count > sectorCount_ - block) {
        throw Common::Error(tag, file_error::seek);
    }
}

FileSystemDriver::BlockRef FileSystemDriver::GetBlock(uint64_t block, uint64_t count, bool noRead) {
    if (count == 0 || count > UINT32_MAX) {
        throw Common::Error(kCountTag, file_error::out_of_memory);
    }
    CheckRange(block, count, kRangeTag);
    for (;;) {
        RunLookup found;
        uint64_t changes = 0;
        {
            Common::MutexLock lock(cacheLock_);
            found = FindRun(block, count);
            if (found.run != nullptr) {
                found.run->count_.fetch_add(1, std::memory_order_acq_rel);
                return BlockRef(found.run, found.offset);
            }
            changes = blocksChanges_;
        }
        if (found.overlap) {
            CacheState& cache = Cache();
            Common::MutexLock global(cache.mutex);
            Common::MutexLock lock(cacheLock_);
            DropOverlappingRuns(block, count, nullptr, kOverlapBusyTag);
            continue;
        }

        CacheEntry* entry = CacheEntry::Make(*this, block, static_cast<uint32_t>(count));
        if (entry == nullptr) {
            throw Common::Error(kAllocationTag, file_error::out_of_memory);
        }
        void* data = entry->data_;
        if (noRead) {
            // Never let heap contents reach the disk should the caller fill only part of it.
            std::memset(data, 0, count * sectorSize_);
        } else {
            const Common::Error failure = DeviceTransfer(device_, Fdisk::SimpleDisk::kRead,
                                                         firstSector_ + block, data, count);
            if (failure) {
                CacheEntry::Destroy(entry);
                Common::Error error(kReadTag, file_error::read);
                error.SetCause(failure);
                throw error;
            }
        }

        // One pass under both locks: the insertion, the charge, the budget pass and the recent
        // list. The budget pass takes this driver's lock over and releases it.
        CacheState& cache = Cache();
        Common::MutexLock global(cache.mutex);
        cacheLock_.Lock();
        if (changes != blocksChanges_) {
            // Runs came or went while this one was read: look again. A run cached meanwhile
            // over any of these blocks holds them, and may be newer than what was read.
            found = FindRun(block, count);
            if (found.run != nullptr || found.overlap) {
                CacheEntry::Destroy(entry);
                if (found.run != nullptr) {
                    found.run->count_.fetch_add(1, std::memory_order_acq_rel);
                }
                cacheLock_.Unlock();
                if (found.run != nullptr) {
                    return BlockRef(found.run, found.offset);
                }
                continue;
            }
        }
        if (cache.total + entry->charge() > kCacheBudget) {
            // The budget pass to come reads the oldest run and, when it is this driver's, looks
            // it up in this index: start those fetches now, so that they overlap the insertion.
            if (CacheEntry* oldest = cache.recent.Oldest(); oldest != nullptr) {
                __builtin_prefetch(oldest);
                if (&oldest->owner() == this) {
                    blocks_.Prefetch();
                }
            }
        }
        try {
            InsertRun(entry, found.place);
        } catch (const std::bad_alloc&) {
            CacheEntry::Destroy(entry);
            cacheLock_.Unlock();
            throw Common::Error(kInsertTag, file_error::out_of_memory);
        }
        const uint64_t charge = entry->charge();
        cache.total += charge;
        if (cache.total > kCacheBudget && cache.total - charge <= kCacheBudget) {
            Evict(cache, this);
        } else {
            cacheLock_.Unlock();
        }
        cache.recent.PushNewest(*entry);
        return BlockRef(entry);
    }
}

FileSystemDriver::RunLookup FileSystemDriver::FindRun(uint64_t block, uint64_t count) {
    RunLookup found;
    const auto place = blocks_.lower_bound(block);
    found.place = place;
    const uint64_t end = block + count;
    if (place != blocks_.end() && place->first == block) {
        if (place->second.blocks >= count) {
            found.run = place->second.entry;
        } else {
            found.overlap = true;
        }
        return found;
    }
    if (place != blocks_.begin()) {
        const auto before = std::prev(place);
        const uint64_t beforeEnd = before->first + before->second.blocks;
        if (beforeEnd >= end) {
            found.run = before->second.entry;
            found.offset = static_cast<uint32_t>(block - before->first);
            return found;
        }
        if (beforeEnd > block) {
            found.overlap = true;
            return found;
        }
    }
    found.overlap = place != blocks_.end() && place->first < end;
    return found;
}

FileSystemDriver::RunMap::iterator FileSystemDriver::FirstRunEndingAfter(uint64_t block) {
    auto it = blocks_.upper_bound(block);
    if (it != blocks_.begin()) {
        const auto before = std::prev(it);
        if (before->first + before->second.blocks > block) {
            --it;
        }
    }
    return it;
}

void FileSystemDriver::DropOverlappingRuns(uint64_t block, uint64_t count, const CacheEntry* keep,
                                           uint64_t busyTag) {
    const uint64_t end = block + count;
    const auto first = FirstRunEndingAfter(block);
    for (auto it = first; it != blocks_.end() && it->first < end; ++it) {
        if (it->second.entry != keep && it->second->count() != 0) {
            throw Common::Error(busyTag, file_error::corrupted);
        }
    }
    // All are written before any goes, so a failed write leaves every run as it was.
    for (auto it = first; it != blocks_.end() && it->first < end; ++it) {
        if (it->second.entry != keep && it->second->dirty()) {
            WriteBlock(*it->second, it->first);
        }
    }
    // Each removal moves the index's entries: look up the next run after each one.
    uint64_t runEnd = block;
    for (auto it = first; it != blocks_.end() && it->first < end;
         it = FirstRunEndingAfter(runEnd)) {
        CacheEntry& run = *it->second;
        runEnd = it->first + it->second.blocks;
        if (&run != keep) {
            FreeEntry(run);
        }
    }
}

void FileSystemDriver::InsertRun(CacheEntry* entry, RunMap::iterator place) {
    blocks_.insert(place, entry->block_, RunSlot{entry, entry->blockCount_});
    ++blocksChanges_;
}

void FileSystemDriver::FreeEntry(CacheEntry& entry) noexcept {
    ++blocksChanges_;
    // The oldest run of a sequential reading is the driver's first: no search for it.
    auto place = blocks_.begin();
    if (place == blocks_.end() || place->first != entry.block_) {
        place = blocks_.find(entry.block_);
    }
    assert(place != blocks_.end() && place->second.entry == &entry);
    blocks_.erase(place);
    Cache().total -= entry.charge();
    entry.Unlink();
    CacheEntry::Destroy(&entry);
}

void FileSystemDriver::Evict(CacheState& cache, FileSystemDriver* held) noexcept {
    FileSystemDriver* locked = held;
    // Drivers whose dirty runs this pass has written, or could not write.
    std::vector<FileSystemDriver*> written;
    CacheEntry* entry = cache.recent.Oldest();
    while (entry != nullptr && cache.total > kCacheBudget) {
        CacheEntry* next = cache.recent.NewerThan(*entry);
        if (entry->count() != 0) {
            entry = next;
            continue;
        }
        FileSystemDriver& driver = entry->owner();
        if (&driver != locked) {
            if (locked != nullptr) {
                locked->cacheLock_.Unlock();
            }
            driver.cacheLock_.Lock();
            locked = &driver;
        }
        if (entry->count() != 0) {
            entry = next;
            continue;
        }
        if (entry->dirty()) {
            if (std::find(written.begin(), written.end(), &driver) == written.end()) {
                try {
                    written.push_back(&driver);
                } catch (const std::bad_alloc&) {
                    break;
                }
                // The driver's runs may be changed only by a thread inside one of its operations;
                // write them only when no other thread is inside one. A busy driver's dirty runs
                // stay until its own flush or release.
                if (driver.operationLock_.TryLock()) {
                    try {
                        driver.WriteDirtyBlocks();
                    } catch (const Common::Error& failure) {
                        TraceWriteBackFailure(driver.firstSector_, failure,
                                              u"Changed sectors could not be written back to make "
                                              u"room in the block cache; they stay cached");
                    }
                    driver.operationLock_.Unlock();
                    // The write-back may have changed the list: walk again from the oldest.
                    entry = cache.recent.Oldest();
                    continue;
                }
            }
            if (entry->dirty()) {
                entry = next;
                continue;
            }
        }
        driver.FreeEntry(*entry);
        entry = next;
    }
    if (locked != nullptr) {
        locked->cacheLock_.Unlock();
    }
}

void FileSystemDriver::ReleaseBlock(CacheEntry& entry) noexcept {
    CacheState& cache = Cache();
    bool flushed = false;
    for (;;) {
        {
            Common::MutexLock global(cache.mutex);
            const bool over = cache.total > kCacheBudget;
            if (!over || (entry.dirty() && flushed)) {
                // Stays cached as the most recently used unreferenced run; a dirty run whose
                // write failed stays too, for the next flush to try again.
                uint32_t one = 1;
                if (entry.count_.compare_exchange_strong(one, 0, std::memory_order_acq_rel)) {
                    if (!cache.recent.IsNewest(entry)) {
                        cache.recent.PushNewest(entry);
                    }
                } else {
                    entry.count_.fetch_sub(1, std::memory_order_acq_rel);
                }
                return;
            }
            if (!entry.dirty()) {
                Common::MutexLock lock(cacheLock_);
                uint32_t one = 1;
                if (entry.count_.compare_exchange_strong(one, 0, std::memory_order_acq_rel)) {
                    FreeEntry(entry);
                } else {
                    entry.count_.fetch_sub(1, std::memory_order_acq_rel);
                }
                return;
            }
        }
        // Dirty while over budget: write the driver back, then decide again.
        try {
            Flush();
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(firstSector_, failure,
                                  u"Changed sectors could not be written back when they were "
                                  u"released; they stay cached");
        }
        flushed = true;
    }
}

void FileSystemDriver::WriteBlock(CacheEntry& entry, uint64_t block) {
    CheckRange(block, entry.blockCount_, kWriteRangeTag);
    entry.set_dirty(false);
    modified = true;
    const Common::Error failure = DeviceTransfer(
        device_, Fdisk::SimpleDisk::kWrite, firstSector_ + block, entry.data_, entry.blockCount_);
    if (failure) {
        entry.set_dirty(true);
        Common::Error error(kWriteTag, file_error::write);
        error.SetCause(failure);
        throw error;
    }
}

void FileSystemDriver::WriteDirtyBlocks() {
    Common::Error first;
    for (const auto& [block, entry] : blocks_) {
        if (!entry->dirty()) {
            continue;
        }
        try {
            WriteBlock(*entry, block);
        } catch (const Common::Error& failure) {
            if (!first) {
                first = failure;
            }
        }
    }
    if (first) {
        throw first;
    }
}

void FileSystemDriver::Flush() {
    Common::MutexLock operation(operationLock_);
    Common::MutexLock lock(cacheLock_);
    Common::Error failure = std::move(pendingFailure_);
    pendingFailure_ = Common::Error();
    try {
        WriteDirtyBlocks();
    } catch (const Common::Error& writeFailure) {
        if (!failure) {
            failure = writeFailure;
        }
    }
    if (failure) {
        throw failure;
    }
}

void FileSystemDriver::KeepWriteBackFailure(const Common::Error& failure) noexcept {
    TraceWriteBackFailure(firstSector_, failure,
                          u"A file's changes could not be written when it was closed; the "
                          u"volume's next flush reports it");
    Common::MutexLock lock(cacheLock_);
    if (!pendingFailure_) {
        pendingFailure_ = failure;
    }
}

void FileSystemDriver::RebindBlock(const BlockRef& ref, uint64_t newBlock) {
    CacheEntry& entry = *ref.Entry();
    CheckRange(newBlock, entry.blockCount_, kRebindRangeTag);
    CacheState& cache = Cache();
    Common::MutexLock global(cache.mutex);
    Common::MutexLock lock(cacheLock_);
    if (ref.Offset() != 0) {
        // Only a whole run moves: part of it cannot.
        throw Common::Error(kRebindBusyTag, file_error::corrupted);
    }
    if (entry.block_ != newBlock) {
        DropOverlappingRuns(newBlock, entry.blockCount_, &entry, kRebindBusyTag);
        // The place is free: the runs that held any of it were taken out above. The run goes in
        // at its new place before it leaves the old one, so a failed insertion changes nothing.
        const uint64_t oldBlock = entry.block_;
        try {
            blocks_.insert(newBlock, RunSlot{&entry, entry.blockCount_});
        } catch (const std::bad_alloc&) {
            throw Common::Error(kRebindMemoryTag, file_error::out_of_memory);
        }
        blocks_.erase(blocks_.find(oldBlock));
        entry.block_ = newBlock;
        ++blocksChanges_;
    }
    entry.set_dirty(true);
}

void FileSystemDriver::DiscardBlock(uint64_t block) noexcept {
    CacheState& cache = Cache();
    Common::MutexLock global(cache.mutex);
    Common::MutexLock lock(cacheLock_);
    const auto it = blocks_.find(block);
    if (it != blocks_.end() && it->second->count() == 0) {
        FreeEntry(*it->second);
    }
}

// BlockRef

FileSystemDriver::BlockRef::BlockRef(const BlockRef& other) noexcept
    : entry_(other.entry_), offset_(other.offset_) {
    if (entry_ != nullptr) {
        entry_->count_.fetch_add(1, std::memory_order_acq_rel);
    }
}

FileSystemDriver::BlockRef& FileSystemDriver::BlockRef::operator=(const BlockRef& other) noexcept {
    if (this != &other) {
        BlockRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FileSystemDriver::BlockRef& FileSystemDriver::BlockRef::operator=(BlockRef&& other) noexcept {
    if (this != &other) {
        Reset();
        entry_ = other.entry_;
        offset_ = other.offset_;
        other.entry_ = nullptr;
        other.offset_ = 0;
    }
    return *this;
}

void FileSystemDriver::BlockRef::Reset() noexcept {
    CacheEntry* entry = entry_;
    entry_ = nullptr;
    offset_ = 0;
    if (entry == nullptr) {
        return;
    }
    // Releases above the last one need no lock; the last goes through the cache.
    uint32_t count = entry->count_.load(std::memory_order_acquire);
    while (count > 1) {
        if (entry->count_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
            return;
        }
    }
    entry->owner().ReleaseBlock(*entry);
}
