// FXStream: opening and closing, raw units with byte swapping, and the object table.
#include "toolkit/stream/fx_stream.h"

#include <cstring>
#include <new>

#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_object.h"

namespace {

constexpr uint32_t kMinTableSize = 32;
// Doubling stops at 2^30 entries, so an object's index keeps bit 31 clear and cannot be mistaken
// for a back reference.
constexpr uint32_t kMaxTableSize = 0x40000000u;
// Marks the first word of a saved reference whose other bits are the index of an object already in
// the table. A first word of 0 is null, and 1 to 256 is the length of a new object's class name.
constexpr uint32_t kBackReference = 0x80000000u;
constexpr uint32_t kMaxClassNameLength = 256;  // with the NUL

uint8_t Swapped(uint8_t unit) {
    return unit;
}
uint16_t Swapped(uint16_t unit) {
    return __builtin_bswap16(unit);
}
char16_t Swapped(char16_t unit) {
    return static_cast<char16_t>(__builtin_bswap16(static_cast<uint16_t>(unit)));
}
uint32_t Swapped(uint32_t unit) {
    return __builtin_bswap32(unit);
}
uint64_t Swapped(uint64_t unit) {
    return __builtin_bswap64(unit);
}

// An object table of the given size with every slot free; null when it cannot be allocated.
template <class Entry>
Entry* NewFreeTable(uint32_t size) {
    Entry* table = new (std::nothrow) Entry[size];
    if (table != nullptr) {
        for (uint32_t i = 0; i < size; ++i) {
            // Tag -1 marks a free slot; a used slot holds the object's index in order of first
            // appearance.
            table[i] = Entry{-1, nullptr};
        }
    }
    return table;
}

}  // namespace

FXStream::FXStream(const FXObject* container) : container_(container) {}

FXStream::~FXStream() {
    delete[] table_;
}

bool FXStream::open(FXStreamDirection save_or_load) {
    if (direction_ != FXStreamDead) {
        fxerror("FXStream::open: stream is already open.\n");
    }
    if (save_or_load != FXStreamSave && save_or_load != FXStreamLoad) {
        fxerror("FXStream::open: illegal stream direction.\n");
    }
    if (tableSizeHint_ < kMinTableSize) {
        tableSizeHint_ = kMinTableSize;
    }
    Entry* table = NewFreeTable<Entry>(tableSizeHint_);
    if (table == nullptr) {
        openFailed(FXStreamAlloc);
        return false;
    }
    delete[] table_;
    table_ = table;
    tableSize_ = tableSizeHint_;
    objectCount_ = 0;
    position_ = 0;
    depth_ = 0;
    direction_ = save_or_load;
    if (container_ != nullptr) {
        // The container is object 0 from the start, so an item that refers to it saves 0x80000000
        // and loads as the container of the loading stream. The slot is found by hash when saving
        // and is the index itself when loading. table_ and tableSize_ must be set by now, since
        // findSaved uses both.
        Entry& entry = save_or_load == FXStreamSave ? findSaved(container_) : table_[0];
        entry = Entry{0, const_cast<FXObject*>(container_)};
        objectCount_ = 1;
    }
    // Clears the error of an earlier run, which stays readable after close until here.
    status_ = FXStreamOK;
    return true;
}

bool FXStream::close() {
    if (direction_ == FXStreamDead) {
        fxerror("FXStream::close: stream is not open.\n");
    }
    // The next open starts with a table fitted to this run.
    uint32_t hint = tableSize_;
    // Halves while half the table would still exceed the count: 128 slots and 40 objects give 64,
    // as 32 is not above 40. With no objects it stops at 1, and open raises that to 32.
    while (hint / 2 > objectCount_) {
        hint /= 2;
    }
    tableSizeHint_ = hint;
    direction_ = FXStreamDead;
    delete[] table_;
    table_ = nullptr;
    tableSize_ = 0;
    objectCount_ = 0;
    return status_ == FXStreamOK;
}

FXStreamStatus FXStream::setError(FXStreamStatus code) {
    // The first error wins, so status tells where the trouble began and not what followed from it.
    // The return value is the code passed in, even when an older one is kept.
    if (status_ == FXStreamOK) {
        status_ = code;
    }
    return code;
}

bool FXStream::readyToMove(FXStreamDirection wanted, const char* caller) const {
    // A wrong direction is a mistake of the program and ends it; an earlier stream error only
    // makes the transfer do nothing.
    if (direction_ != wanted) {
        fxerror("%s: wrong stream direction.\n", caller);
    }
    return status_ == FXStreamOK;
}

bool FXStream::readyToSeek(const char* caller) const {
    if (direction_ == FXStreamDead) {
        fxerror("%s: stream is not open.\n", caller);
    }
    return status_ == FXStreamOK;
}

bool FXStream::position(uint32_t offset) {
    if (!readyToSeek("FXStream::position")) {
        return false;
    }
    // Only the count is set here. A derived stream moves its file or checks its buffer first and
    // then calls this.
    position_ = offset;
    return true;
}

uint32_t FXStream::saveItems(const void*, uint32_t) {
    return 0;
}

uint32_t FXStream::loadItems(void*, uint32_t) {
    return 0;
}

template <class Unit, class Move>
void FXStream::moveUnits(uint32_t n, FXStreamStatus tooLarge, Move move) {
    // Computed in 64 bits, since 0x80000001 units of 2 bytes would wrap to 2 in 32 bits.
    const uint64_t bytes = uint64_t{n} * sizeof(Unit);
    if (bytes > UINT32_MAX) {
        setError(tooLarge);
    } else {
        move(static_cast<uint32_t>(bytes));
    }
    // Must follow the move, because a memory stream takes position() as the start of the run. The
    // count advances whether or not the move succeeded.
    position_ += static_cast<uint32_t>(bytes);
}

template <class Unit>
FXStream& FXStream::saveUnits(const Unit* units, uint32_t n) {
    moveUnits<Unit>(n, FXStreamFull, [this, units](uint32_t bytes) { saveItems(units, bytes); });
    return *this;
}

template <class Unit>
FXStream& FXStream::loadUnits(Unit* units, uint32_t n) {
    moveUnits<Unit>(n, FXStreamEnd, [this, units](uint32_t bytes) { loadItems(units, bytes); });
    // Only bytes that arrived are turned: a failed load leaves the destination as it was.
    if (swap_ && sizeof(Unit) > 1 && status_ == FXStreamOK) {
        for (uint32_t i = 0; i < n; ++i) {
            units[i] = Swapped(units[i]);
        }
    }
    return *this;
}

FXStream& FXStream::save(const uint8_t* units, uint32_t n) {
    return saveUnits(units, n);
}
FXStream& FXStream::save(const uint16_t* units, uint32_t n) {
    return saveUnits(units, n);
}
FXStream& FXStream::save(const char16_t* units, uint32_t n) {
    return saveUnits(units, n);
}
FXStream& FXStream::save(const uint32_t* units, uint32_t n) {
    return saveUnits(units, n);
}
FXStream& FXStream::save(const uint64_t* units, uint32_t n) {
    return saveUnits(units, n);
}
FXStream& FXStream::load(uint8_t* units, uint32_t n) {
    return loadUnits(units, n);
}
FXStream& FXStream::load(uint16_t* units, uint32_t n) {
    return loadUnits(units, n);
}
FXStream& FXStream::load(char16_t* units, uint32_t n) {
    return loadUnits(units, n);
}
FXStream& FXStream::load(uint32_t* units, uint32_t n) {
    return loadUnits(units, n);
}
FXStream& FXStream::load(uint64_t* units, uint32_t n) {
    return loadUnits(units, n);
}

FXStream& FXStream::operator<<(int32_t value) {
    return saveUnits(reinterpret_cast<const uint32_t*>(&value), 1);
}
FXStream& FXStream::operator<<(uint32_t value) {
    return saveUnits(&value, 1);
}
FXStream& FXStream::operator<<(int64_t value) {
    return saveUnits(reinterpret_cast<const uint64_t*>(&value), 1);
}
FXStream& FXStream::operator<<(uint64_t value) {
    return saveUnits(&value, 1);
}
FXStream& FXStream::operator>>(int32_t& value) {
    return loadUnits(reinterpret_cast<uint32_t*>(&value), 1);
}
FXStream& FXStream::operator>>(uint32_t& value) {
    return loadUnits(&value, 1);
}
FXStream& FXStream::operator>>(int64_t& value) {
    return loadUnits(reinterpret_cast<uint64_t*>(&value), 1);
}
FXStream& FXStream::operator>>(uint64_t& value) {
    return loadUnits(&value, 1);
}

// Saving hashes object addresses: the home index is (address x 13) mod size and the probe step
// ((address x 17) mod (size - 1)) OR 1, in unsigned 32-bit arithmetic. The size is a power of
// two and the step odd, so a probe visits every entry.
uint32_t FXStream::homeIndex(const FXObject* object) const {
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
    // With 32 slots, address 4112 gives 53456 mod 32, which is 16.
    return (address * 13u) % tableSize_;
}

uint32_t FXStream::probeStep(const FXObject* object) const {
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
    // The same address gives 69904 mod 31, which is 30, and the OR makes it 31: the probe visits
    // 16, 15, 14 and so on.
    return ((address * 17u) % (tableSize_ - 1)) | 1u;
}

// Gives the object's slot, or the free slot where it belongs when the table does not hold it; the
// caller tells them apart by tag -1. The loop ends only because saveObject grows the table before
// it fills. The reference is void once growTable has replaced the table.
FXStream::Entry& FXStream::findSaved(const FXObject* object) {
    uint32_t index = homeIndex(object);
    const uint32_t step = probeStep(object);
    while (table_[index].tag != -1 && table_[index].object != object) {
        index = (index + step) % tableSize_;
    }
    return table_[index];
}

bool FXStream::growTable() {
    if (tableSize_ >= kMaxTableSize) {
        setError(FXStreamAlloc);
        return false;
    }
    const uint32_t size = tableSize_ * 2;
    Entry* bigger = NewFreeTable<Entry>(size);
    if (bigger == nullptr) {
        setError(FXStreamAlloc);
        return false;
    }
    Entry* old = table_;
    const uint32_t oldSize = tableSize_;
    // The new table must be in place before the loop, because findSaved works on table_ and
    // tableSize_.
    table_ = bigger;
    tableSize_ = size;
    for (uint32_t i = 0; i < oldSize; ++i) {
        if (old[i].tag == -1) {
            continue;
        }
        if (direction_ == FXStreamSave) {
            // A hashed slot depends on the table's size, so each entry is placed anew. When
            // loading, the slot is the index a back reference names and must not change.
            findSaved(old[i].object) = old[i];
        } else {
            table_[i] = old[i];
        }
    }
    delete[] old;
    return true;
}

FXStream& FXStream::saveObject(const FXObject* object) {
    if (direction_ != FXStreamSave) {
        fxerror("FXStream::saveObject: wrong stream direction.\n");
    }
    if (status_ != FXStreamOK) {
        return *this;
    }
    if (object == nullptr) {
        return *this << uint32_t{0};
    }
    Entry& entry = findSaved(object);
    if (entry.tag != -1) {
        return *this << (kBackReference | static_cast<uint32_t>(entry.tag));
    }
    if (depth_ >= kMaxObjectDepth) {
        setError(FXStreamFormat);
        return *this;
    }
    // Entered before the object saves its members, so a member that points back to it becomes a
    // back reference and a cycle ends. The loading side numbers objects in the same order, which
    // makes the indexes agree.
    entry = Entry{static_cast<int32_t>(objectCount_), const_cast<FXObject*>(object)};
    ++objectCount_;
    // Grows at 80 percent: with 32 slots the 26th object does it, as 2600 reaches 2560 and 2500
    // does not.
    if (uint64_t{objectCount_} * 100 >= uint64_t{tableSize_} * 80 && !growTable()) {
        return *this;
    }
    const FXMetaClass* metaclass = object->getMetaClass();
    const uint32_t length = metaclass->getClassNameLength();
    if (length > kMaxClassNameLength) {
        setError(FXStreamFormat);
        return *this;
    }
    *this << length << uint32_t{0};
    // The length counts the NUL, so a class name of 5 letters is saved as 6, a zero word and 6
    // bytes, followed by whatever the object's own save writes.
    save(reinterpret_cast<const uint8_t*>(metaclass->getClassName()), length);
    ++depth_;
    object->save(*this);
    --depth_;
    return *this;
}

// Reads what saveObject wrote. On an error before an object is made, the caller's pointer keeps
// its old value, so callers set it to null first if they mean to test it.
FXStream& FXStream::loadObject(FXObject*& object) {
    if (direction_ != FXStreamLoad) {
        fxerror("FXStream::loadObject: wrong stream direction.\n");
    }
    if (status_ != FXStreamOK) {
        return *this;
    }
    uint32_t tag = 0;
    *this >> tag;
    // Without this test a failed load would leave the tag at 0 and pass for a saved null.
    if (status_ != FXStreamOK) {
        return *this;
    }
    if (tag == 0) {
        object = nullptr;
        return *this;
    }
    if ((tag & kBackReference) != 0) {
        const uint32_t index = tag & ~kBackReference;
        // The index comes from the data, so it must name an object already loaded: with 3 objects,
        // 0x80000002 is accepted and 0x80000003 is a format error. The same pointer is handed out
        // again and no new object is made.
        if (index < objectCount_ && index < tableSize_ &&
            table_[index].tag == static_cast<int32_t>(index)) {
            object = table_[index].object;
        } else {
            setError(FXStreamFormat);
        }
        return *this;
    }
    if (tag > kMaxClassNameLength) {
        setError(FXStreamFormat);
        return *this;
    }
    uint32_t ignored = 0;
    *this >> ignored;
    char name[kMaxClassNameLength];
    load(reinterpret_cast<uint8_t*>(name), tag);
    // One test covers the ignored word and the name, since an error stays set and makes later
    // loads do nothing.
    if (status_ != FXStreamOK) {
        return *this;
    }
    // The name must end in its only NUL.
    if (name[tag - 1] != 0 || std::memchr(name, 0, tag - 1) != nullptr) {
        setError(FXStreamFormat);
        return *this;
    }
    const FXMetaClass* metaclass = FXMetaClass::getMetaClassFromName(name);
    if (metaclass == nullptr) {
        setError(FXStreamUnknown);
        return *this;
    }
    if (depth_ >= kMaxObjectDepth) {
        setError(FXStreamFormat);
        return *this;
    }
    if (objectCount_ >= tableSize_) {
        setError(FXStreamAlloc);
        return *this;
    }
    FXObject* made = metaclass->makeInstance();
    if (made == nullptr) {
        setError(FXStreamAlloc);
        return *this;
    }
    // Entered before the object loads its members, which may refer back to it by this index.
    table_[objectCount_] = Entry{static_cast<int32_t>(objectCount_), made};
    ++objectCount_;
    // Loading uses the index directly and does not probe, so the table may fill completely before
    // it doubles.
    if (objectCount_ >= tableSize_) {
        // A failure sets status 7; the object is still handed to the caller, who owns it.
        (void)growTable();
    }
    object = made;
    ++depth_;
    made->load(*this);
    --depth_;
    return *this;
}
