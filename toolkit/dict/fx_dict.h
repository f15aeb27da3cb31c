// FXDict: the toolkit's hash table from a text key to a data pointer, with a mark per entry.
// Keys are case-insensitive: keys that differ only in letter case name one entry, which keeps
// the spelling it was made with. Derived classes decide what the data is through createData and
// deleteData (FXStringDict stores copies of texts; the settings store its sections).
//
// The table is an array of a power of two entries (4 or more), probed by the key's hash
// (fxstrhash): home index (hash x 13) mod size, step ((hash x 17) mod (size - 1)) OR 1. It grows
// when an insert brings the count to 80 % of the size and shrinks when a remove brings it to
// 10 %. Positions (first, next, ...) are indexes into the array, stable until it is resized.
//
// The stream form (save, load): the size and the count as 32-bit integers, then for each entry
// its hash (-1 free, -2 deleted, otherwise the key's hash), and for an entry in use the key's
// length in code units (32-bit), the mark (one byte) and the key's units. Data is not written:
// loaded entries hold null data.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"
#include "toolkit/text/fx_string.h"

class FXDict : public FXObject {
    FXDECLARE(FXDict)
public:
    // An array of 4 free entries.
    FXDict();
    ~FXDict() override;
    FXDict(const FXDict&) = delete;
    FXDict& operator=(const FXDict&) = delete;

    // The data of the entry with the key. When there is none, one is made with createData of the
    // value and the mark; an existing entry is left as it is (insert never replaces). An empty key
    // is a fatal error.
    void* insert(const FXString& key, const void* value, bool mark = false);
    // As insert, but an existing entry gets createData of the value and the mark when the mark is
    // at least the entry's (a marked entry is replaced only by a marked write); its old data goes
    // to deleteData. Answers the entry's data.
    void* replace(const FXString& key, const void* value, bool mark = false);
    // Removes the entry with the key (its data goes to deleteData). An empty key is a fatal error.
    void remove(const FXString& key);
    // The data of the entry with the key, or null. An empty key is a fatal error.
    void* find(const FXString& key) const;

    // Entries in the array, and entries in use.
    int32_t size() const { return size_; }
    int32_t no() const { return count_; }
    // The first and last entry in use (size, -1 when none), and the next and previous one.
    int32_t first() const;
    int32_t last() const;
    int32_t next(int32_t position) const;
    int32_t prev(int32_t position) const;
    // An entry's key, data and mark; the empty key, null and false outside the array.
    const FXString& key(int32_t position) const;
    void* data(int32_t position) const;
    bool mark(int32_t position) const;

    // Every entry's data goes to deleteData and the array is freed (size 0); insert and replace
    // then start a fresh array of 4.
    void clear();

    void save(FXStream& store) const override;
    // A damaged form (a size that is not 0 with count 0 or a power of two of at least 4, a hash
    // outside -2 to 0xFFFFFFF, a negative key length, a count unlike the entries in use) is
    // status 5; data that ends early is the stream's end status. The dictionary changes only
    // when the whole form was read.
    void load(FXStream& store) override;

protected:
    // The data stored for a caller's value; FXDict stores the pointer as it is.
    virtual void* createData(const void* value);
    // Releases stored data; FXDict does nothing.
    virtual void deleteData(void* data);
    // Re-enters every entry in use into an array fitted to n entries (see the class comment).
    void resize(int32_t n);

private:
    struct Entry {
        FXString key;
        void* data = nullptr;
        int32_t hash = -1;  // -1 free, -2 deleted
        bool mark = false;
    };

    // The entry matching the key with its hash, or -1. Keys match when their hashes are equal
    // and they are equal after case folding.
    int32_t lookup(const FXString& key, int32_t hash) const;
    // The entry for the key: its match (found set), or where a new one goes (the first deleted
    // entry on the probe, else the free one that ended it); -1 when the array has no room.
    int32_t slot(const FXString& key, int32_t hash, bool& found) const;
    // Makes the array of 4 when there is none.
    void ensureArray();
    // Inserts a new entry; answers its data.
    void* add(const FXString& key, int32_t hash, const void* value, bool mark);
    void* store(const FXString& key, const void* value, bool mark, bool replacing,
                const char* operation);

    Entry* entries_ = nullptr;
    int32_t size_ = 0;
    int32_t count_ = 0;
};
