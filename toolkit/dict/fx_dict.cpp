/*
 * Implements an open-addressed table with double hashing, in which an entry's hash field also
 * records whether it is free or deleted. insert and replace go through store, where slot finds a
 * match or a place and add fills a new place; find and remove use lookup. Both add and remove
 * check the load after changing the count and may let resize rebuild the array, so indexes and
 * Entry references must not be kept across them. Data enters through createData and leaves through
 * deleteData.
 */
#include "toolkit/dict/fx_dict.h"

#include <utility>
#include <vector>

#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_hash.h"
#include "toolkit/stream/fx_stream.h"

namespace {

// Both markers are negative, so a test for hash >= 0 selects the entries in use. A free entry ends
// a probe, while a deleted one must be passed over.
constexpr int32_t kFree = -1;
constexpr int32_t kDeleted = -2;
constexpr int32_t kMinSize = 4;
constexpr int32_t kMaxHash = 0xFFFFFFF;

// The arithmetic is unsigned so that a large product wraps instead of overflowing. Hash 65 in an
// array of 8 starts at 845 mod 8 = 5.
uint32_t Home(int32_t hash, int32_t size) {
    return (static_cast<uint32_t>(hash) * 13u) % static_cast<uint32_t>(size);
}

// The OR makes the step odd, and an odd step visits every index of a power-of-two array once
// before repeating. Hash 65 with size 8 gives 1105 mod 7 = 6, then 7, so the probe runs 5, 4, 3
// and so on.
uint32_t Step(int32_t hash, int32_t size) {
    return ((static_cast<uint32_t>(hash) * 17u) % static_cast<uint32_t>(size - 1)) | 1u;
}

}  // namespace

FXIMPLEMENT(FXDict, FXObject, nullptr, 0)

FXDict::FXDict() : entries_(new Entry[kMinSize]), size_(kMinSize) {}

FXDict::~FXDict() {
    // During this destructor virtual calls resolve to FXDict, so a derived class whose deleteData
    // releases something has to call clear in its own destructor.
    clear();
}

void* FXDict::createData(const void* value) {
    return const_cast<void*>(value);
}

void FXDict::deleteData(void*) {}

int32_t FXDict::lookup(const FXString& key, int32_t hash) const {
    if (entries_ == nullptr) {
        return -1;
    }
    uint32_t index = Home(hash, size_);
    const uint32_t step = Step(hash, size_);
    // The count of visits bounds the search, since an array may hold deleted entries and no free
    // one.
    for (int32_t visited = 0; visited < size_; ++visited) {
        const Entry& entry = entries_[index];
        if (entry.hash == kFree) {
            return -1;
        }
        if (entry.hash == hash && comparecase(entry.key, key) == 0) {
            return static_cast<int32_t>(index);
        }
        index = (index + step) % static_cast<uint32_t>(size_);
    }
    return -1;
}

// Needs an existing array, because a size of 0 would divide by zero in Home; store calls
// ensureArray first.
int32_t FXDict::slot(const FXString& key, int32_t hash, bool& found) const {
    found = false;
    int32_t firstDeleted = -1;
    uint32_t index = Home(hash, size_);
    const uint32_t step = Step(hash, size_);
    for (int32_t visited = 0; visited < size_; ++visited) {
        const Entry& entry = entries_[index];
        if (entry.hash == kFree) {
            return firstDeleted >= 0 ? firstDeleted : static_cast<int32_t>(index);
        }
        if (entry.hash == kDeleted) {
            // The place is only remembered here: the key may still sit further along the probe,
            // and stopping now would create a second entry for it.
            if (firstDeleted < 0) {
                firstDeleted = static_cast<int32_t>(index);
            }
        } else if (entry.hash == hash && comparecase(entry.key, key) == 0) {
            found = true;
            return static_cast<int32_t>(index);
        }
        index = (index + step) % static_cast<uint32_t>(size_);
    }
    return firstDeleted;
}

void FXDict::ensureArray() {
    if (entries_ == nullptr) {
        entries_ = new Entry[kMinSize];
        size_ = kMinSize;
    }
}

void* FXDict::add(const FXString& key, int32_t hash, const void* value, bool mark) {
    bool found = false;
    int32_t index = slot(key, hash, found);
    if (index < 0) {
        // Only a loaded array can be full: make room first.
        resize(count_ + 1);
        // The rebuilt array has a different size, so the place must be searched again.
        index = slot(key, hash, found);
    }
    void* data = createData(value);
    Entry& entry = entries_[index];
    entry.key = key;
    entry.data = data;
    entry.hash = hash;
    entry.mark = mark;
    ++count_;
    // In an array of 4 the fourth entry triggers this (400 >= 320) and the size becomes 8. The
    // 64-bit products cannot overflow. The rebuild invalidates entry, which is why the local data
    // pointer is returned.
    if (int64_t{count_} * 100 >= int64_t{size_} * 80) {
        resize(count_);
    }
    return data;
}

void* FXDict::store(const FXString& key, const void* value, bool mark, bool replacing,
                    const char* operation) {
    if (key.empty()) {
        fxerror("FXDict::%s: NULL key argument.\n", operation);
    }
    ensureArray();
    const int32_t hash = fxstrhash(key);
    bool found = false;
    const int32_t index = slot(key, hash, found);
    if (!found) {
        return add(key, hash, value, mark);
    }
    Entry& entry = entries_[index];
    // An unmarked write to a marked entry skips this block and gets the existing data back. The
    // key's spelling stays as first stored in either case.
    if (replacing && (mark || !entry.mark)) {
        // The new data is made before the old is released: the value may be the old data.
        void* fresh = createData(value);
        void* old = entry.data;
        entry.data = fresh;
        entry.mark = mark;
        deleteData(old);
    }
    return entry.data;
}

void* FXDict::insert(const FXString& key, const void* value, bool mark) {
    return store(key, value, mark, false, "insert");
}

void* FXDict::replace(const FXString& key, const void* value, bool mark) {
    return store(key, value, mark, true, "replace");
}

void FXDict::remove(const FXString& key) {
    if (key.empty()) {
        fxerror("FXDict::remove: NULL key argument.\n");
    }
    if (count_ == 0) {
        return;
    }
    const int32_t index = lookup(key, fxstrhash(key));
    if (index < 0) {
        return;
    }
    Entry& entry = entries_[index];
    void* data = entry.data;
    // Marking the entry free would cut the probe of keys stored beyond it. The entry is emptied
    // before deleteData runs, so the table no longer refers to data being released.
    entry.hash = kDeleted;
    entry.mark = false;
    entry.key.clear();
    entry.data = nullptr;
    --count_;
    deleteData(data);
    // Three entries in an array of 32 pass this test (300 <= 320) and the size drops to 16. At 16
    // or below resize keeps the size, as it fits for at least 4 entries.
    if (int64_t{count_} * 100 <= int64_t{size_} * 10) {
        resize(count_);
    }
}

void* FXDict::find(const FXString& key) const {
    if (key.empty()) {
        fxerror("FXDict::find: NULL key argument.\n");
    }
    if (count_ == 0) {
        return nullptr;
    }
    const int32_t index = lookup(key, fxstrhash(key));
    return index < 0 ? nullptr : entries_[index].data;
}

int32_t FXDict::first() const {
    return next(-1);
}

int32_t FXDict::last() const {
    return prev(size_);
}

int32_t FXDict::next(int32_t position) const {
    // Starting from -1 examines index 0, and lower positions are treated the same way. In a
    // cleared dictionary the size is 0, so the missing array is not touched.
    for (int32_t i = position < -1 ? 0 : position + 1; i < size_; ++i) {
        if (entries_[i].hash >= 0) {
            return i;
        }
    }
    return size_;
}

int32_t FXDict::prev(int32_t position) const {
    for (int32_t i = position > size_ ? size_ - 1 : position - 1; i >= 0; --i) {
        if (entries_[i].hash >= 0) {
            return i;
        }
    }
    return -1;
}

const FXString& FXDict::key(int32_t position) const {
    // A static empty string gives the returned reference something lasting to refer to when the
    // position is outside the array.
    static const FXString kNone;
    return position >= 0 && position < size_ ? entries_[position].key : kNone;
}

void* FXDict::data(int32_t position) const {
    return position >= 0 && position < size_ ? entries_[position].data : nullptr;
}

bool FXDict::mark(int32_t position) const {
    return position >= 0 && position < size_ && entries_[position].mark;
}

void FXDict::clear() {
    // The array is detached and the members reset first, so a deleteData that calls back into the
    // dictionary finds it empty and not half released.
    Entry* entries = entries_;
    const int32_t size = size_;
    entries_ = nullptr;
    size_ = 0;
    count_ = 0;
    for (int32_t i = 0; i < size; ++i) {
        if (entries[i].hash >= 0) {
            entries[i].key.clear();
            deleteData(entries[i].data);
        }
    }
    delete[] entries;
}

// n should be no less than the number of entries in use; the callers here pass count_ or count_ +
// 1. The chosen size is then at least twice n, which leaves free entries for the probe below to
// end on. For example, size 64 with n = 6 halves to 16.
void FXDict::resize(int32_t n) {
    if (n < kMinSize) {
        n = kMinSize;
    }
    int32_t size = entries_ == nullptr ? kMinSize : size_;
    while (size / 4 > n) {
        size /= 2;
    }
    while (size / 2 < n) {
        size *= 2;
    }
    // With an unchanged size nothing is rebuilt, so deleted entries stay in place until the size
    // does change.
    if (entries_ != nullptr && size == size_) {
        return;
    }
    auto* fresh = new Entry[size];
    for (int32_t i = 0; i < size_; ++i) {
        Entry& old = entries_[i];
        // Free and deleted entries are dropped, which shortens later probes.
        if (old.hash < 0) {
            continue;
        }
        uint32_t index = Home(old.hash, size);
        const uint32_t step = Step(old.hash, size);
        // No key comparison is needed, since the keys in the old array are already distinct.
        while (fresh[index].hash != kFree) {
            index = (index + step) % static_cast<uint32_t>(size);
        }
        fresh[index] = std::move(old);
    }
    delete[] entries_;
    entries_ = fresh;
    size_ = size;
}

void FXDict::save(FXStream& store) const {
    FXObject::save(store);
    store << size_ << count_;
    for (int32_t i = 0; i < size_; ++i) {
        const Entry& entry = entries_[i];
        // Deleted markers are written too: load restores entries at the same indexes, and the
        // probes that pass over them must still work.
        store << entry.hash;
        if (entry.hash < 0) {
            continue;
        }
        const int32_t length = entry.key.length();
        const uint8_t mark = entry.mark ? 1 : 0;
        store << length;
        store.save(&mark, 1);
        if (length != 0 && entry.key.data() != nullptr) {
            store.save(entry.key.data(), static_cast<uint32_t>(length));
        }
    }
}

void FXDict::load(FXStream& store) {
    FXObject::load(store);
    int32_t size = 0;
    int32_t count = 0;
    store >> size >> count;
    if (store.status() != FXStreamOK) {
        return;
    }
    // A cleared dictionary is stored with no array at all.
    const bool cleared = size == 0 && count == 0;
    // Clearing the lowest set bit leaves zero just for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
    // A negative size fails the first comparison.
    if (!cleared && (size < kMinSize || (size & (size - 1)) != 0)) {
        store.setError(FXStreamFormat);
        return;
    }
    // Entries are kept as they arrive, so that a damaged size costs no more than the data that
    // is really there.
    std::vector<Entry> loaded;
    loaded.reserve(static_cast<size_t>(size < 1024 ? size : 1024));
    int32_t inUse = 0;
    for (int32_t i = 0; i < size; ++i) {
        Entry entry;
        store >> entry.hash;
        if (store.status() != FXStreamOK) {
            return;
        }
        if (entry.hash < kDeleted || entry.hash > kMaxHash) {
            store.setError(FXStreamFormat);
            return;
        }
        if (entry.hash >= 0) {
            int32_t length = 0;
            uint8_t mark = 0;
            store >> length;
            store.load(&mark, 1);
            if (store.status() != FXStreamOK) {
                return;
            }
            fxloadunits(store, length, entry.key);
            if (store.status() != FXStreamOK) {
                return;
            }
            entry.mark = mark != 0;
            ++inUse;
        }
        loaded.push_back(std::move(entry));
    }
    // The count drives the load checks and the early exits of find and remove, so it must agree
    // with the entries.
    if (inUse != count) {
        store.setError(FXStreamFormat);
        return;
    }
    Entry* fresh = size == 0 ? nullptr : new Entry[size];
    for (int32_t i = 0; i < size; ++i) {
        fresh[i] = std::move(loaded[static_cast<size_t>(i)]);
    }
    // Every failure return lies above this point, so the old contents survive a bad stream. clear
    // also resets the members, so it has to come before the assignments.
    clear();
    entries_ = fresh;
    size_ = size;
    count_ = count;
}
