// RunIndex<Slot>: a driver's cached runs by first block, in order. The first blocks lie in
// chunks of up to kChunk sorted keys, the slots beside them in arrays of their own, and one
// packed array holds each chunk's first key beside the chunk's address. A lookup reads that
// array and one chunk's keys, a few cache lines that stay in the processor's caches even while a
// full cache's run buffers stream through them; a tree would take one scattered node per level,
// and each miss of the block cache does a lookup, an insertion and the removal of the oldest run.
// An insertion or removal moves at most one chunk's entries.
//
// A lookup is built so that the cache lines it needs are fetched together rather than one after
// another: the chunk's address lies beside its first key, and a chunk's unused keys hold a key
// above every block, so that its keys are counted whole without waiting for its count.
//
// The interface is the part of an ordered map that the cache uses. Keys are unique and below
// UINT64_MAX. Any insertion or removal invalidates every iterator. No locking: the owner guards
// it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

template <class Slot>
class RunIndex {
    static_assert(std::is_trivially_copyable_v<Slot>, "slots are moved with memmove");

public:
    static constexpr uint32_t kChunk = 32;

    // What an iterator points at: a run's first block and its slot.
    struct Item {
        uint64_t first;
        Slot& second;
    };

    class iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;

        iterator() = default;

        Item operator*() const noexcept {
            Chunk& chunk = *index_->heads_[chunk_].chunk;
            return Item{chunk.keys[slot_], chunk.slots[slot_]};
        }
        struct Arrow {
            Item item;
            const Item* operator->() const noexcept { return &item; }
        };
        Arrow operator->() const noexcept { return Arrow{**this}; }

        iterator& operator++() noexcept {
            if (++slot_ == index_->heads_[chunk_].chunk->count) {
                ++chunk_;
                slot_ = 0;
            }
            return *this;
        }
        iterator& operator--() noexcept {
            if (slot_ == 0) {
                --chunk_;
                slot_ = index_->heads_[chunk_].chunk->count - 1;
            } else {
                --slot_;
            }
            return *this;
        }
        bool operator==(const iterator& other) const noexcept {
            return chunk_ == other.chunk_ && slot_ == other.slot_;
        }

    private:
        friend class RunIndex;
        iterator(const RunIndex* index, size_t chunk, uint32_t slot) noexcept
            : index_(index), chunk_(chunk), slot_(slot) {}

        const RunIndex* index_ = nullptr;
        size_t chunk_ = 0;
        uint32_t slot_ = 0;
    };
    using const_iterator = iterator;

    RunIndex() = default;
    ~RunIndex() { clear(); }
    RunIndex(const RunIndex&) = delete;
    RunIndex& operator=(const RunIndex&) = delete;

    [[nodiscard]] size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] iterator begin() const noexcept { return iterator(this, 0, 0); }
    [[nodiscard]] iterator end() const noexcept { return iterator(this, heads_.size(), 0); }

    // The first run whose first block is at least / more than `key`.
    [[nodiscard]] iterator lower_bound(uint64_t key) const noexcept { return Bound<false>(key); }
    [[nodiscard]] iterator upper_bound(uint64_t key) const noexcept { return Bound<true>(key); }
    [[nodiscard]] iterator find(uint64_t key) const noexcept {
        const iterator it = lower_bound(key);
        return it != end() && (*it).first == key ? it : end();
    }

    // Adds a run whose first block is not in the index yet. Raises std::bad_alloc, with the index
    // unchanged, when memory for a new chunk cannot be had.
    void insert(uint64_t key, const Slot& slot) {
        if (heads_.empty()) {
            InsertFirst(key, slot);
            return;
        }
        const size_t c = ChunkFor(key);
        InsertAt(c, Position<false>(*heads_[c].chunk, key), key, slot);
    }

    // The same, where `place` is lower_bound(key) and nothing was inserted or removed since: the
    // place is not searched for again.
    void insert(iterator place, uint64_t key, const Slot& slot) {
        if (heads_.empty()) {
            InsertFirst(key, slot);
            return;
        }
        // A key above every key of a chunk goes at that chunk's end, not before the next one's
        // first key: where a search for it would put it.
        if (place.slot_ == 0 && place.chunk_ > 0) {
            const size_t c = place.chunk_ - 1;
            InsertAt(c, heads_[c].chunk->count, key, slot);
        } else {
            InsertAt(place.chunk_, place.slot_, key, slot);
        }
    }

    // Takes out the run `it` points at. A chunk left empty goes; one left a quarter full joins a
    // neighbour that has room.
    void erase(iterator it) noexcept {
        const size_t c = it.chunk_;
        Chunk& chunk = *heads_[c].chunk;
        const uint32_t at = it.slot_;
        std::memmove(chunk.keys + at, chunk.keys + at + 1,
                     sizeof(uint64_t) * (chunk.count - at - 1));
        std::memmove(static_cast<void*>(chunk.slots + at), chunk.slots + at + 1,
                     sizeof(Slot) * (chunk.count - at - 1));
        --chunk.count;
        chunk.keys[chunk.count] = kNoKey;
        --size_;
        if (chunk.count == 0) {
            DropChunk(c);
            return;
        }
        heads_[c].key = chunk.keys[0];
        if (chunk.count <= kChunk / 4) {
            if (c + 1 < heads_.size() && chunk.count + heads_[c + 1].chunk->count <= kChunk / 2) {
                Join(c);
            } else if (c > 0 && chunk.count + heads_[c - 1].chunk->count <= kChunk / 2) {
                Join(c - 1);
            }
        }
    }

    // Starts fetching the first keys into the processor's caches, for a lookup to come.
    void Prefetch() const noexcept {
        const char* const first = reinterpret_cast<const char*>(heads_.data());
        const char* const last = reinterpret_cast<const char*>(heads_.data() + heads_.size());
        for (const char* line = first; line < last; line += 64) {
            __builtin_prefetch(line);
        }
    }

    void clear() noexcept {
        for (const Head& head : heads_) {
            delete head.chunk;
        }
        heads_.clear();
        size_ = 0;
    }

private:
    // Above every key: what a chunk's unused keys hold.
    static constexpr uint64_t kNoKey = UINT64_MAX;

    struct Chunk {
        Chunk() noexcept { std::fill(keys, keys + kChunk, kNoKey); }
        uint32_t count = 0;
        uint64_t keys[kChunk];
        Slot slots[kChunk];
    };

    struct Head {
        uint64_t key;  // the chunk's first key
        Chunk* chunk;  // owned
    };

    // The chunk a key belongs in: the last whose first key is not above it, else the first.
    // Halving steps without branches (each adds a masked length, so an unpredictable key costs
    // no mispredicted jumps) narrow the heads to a few cache lines, which are then counted: those
    // loads do not wait on one another, where each halving step waits on the load before it.
    [[nodiscard]] size_t ChunkFor(uint64_t key) const noexcept {
        constexpr size_t kCounted = 16;
        const Head* base = heads_.data();
        size_t n = heads_.size();
        while (n > kCounted) {
            const size_t half = n / 2;
            const bool right = base[half - 1].key <= key;
            base += half & (size_t{0} - static_cast<size_t>(right));
            n -= half;
        }
        size_t notAbove = 0;
        for (size_t i = 0; i < n; ++i) {
            notAbove += base[i].key <= key ? 1 : 0;
        }
        const size_t after = static_cast<size_t>(base - heads_.data()) + notAbove;
        return after == 0 ? 0 : after - 1;
    }

    // The number of the chunk's keys below `key` (Upper: not above it), counted over all of its
    // keys: the unused ones are above any key looked up.
    template <bool Upper>
    [[nodiscard]] static uint32_t Position(const Chunk& chunk, uint64_t key) noexcept {
        uint32_t below = 0;
        for (uint32_t i = 0; i < kChunk; ++i) {
            below += (Upper ? chunk.keys[i] <= key : chunk.keys[i] < key) ? 1 : 0;
        }
        // Only a search for UINT64_MAX itself counts unused keys.
        return std::min(below, chunk.count);
    }

    template <bool Upper>
    [[nodiscard]] iterator Bound(uint64_t key) const noexcept {
        if (heads_.empty()) {
            return end();
        }
        const size_t c = ChunkFor(key);
        const Chunk& chunk = *heads_[c].chunk;
        const uint32_t at = Position<Upper>(chunk, key);
        if (at == chunk.count) {
            return iterator(this, c + 1, 0);
        }
        return iterator(this, c, at);
    }

    void InsertFirst(uint64_t key, const Slot& slot) {
        auto chunk = std::make_unique<Chunk>();
        heads_.reserve(1);
        chunk->keys[0] = key;
        chunk->slots[0] = slot;
        chunk->count = 1;
        heads_.push_back(Head{key, chunk.release()});
        ++size_;
    }

    // Inserts at position `at` of chunk c, splitting the chunk first when it is full.
    void InsertAt(size_t c, uint32_t at, uint64_t key, const Slot& slot) {
        if (heads_[c].chunk->count == kChunk) {
            // Split the full chunk in halves; everything that can fail comes first.
            auto upper = std::make_unique<Chunk>();
            heads_.reserve(heads_.size() + 1);
            Chunk& lower = *heads_[c].chunk;
            constexpr uint32_t kHalf = kChunk / 2;
            std::memcpy(upper->keys, lower.keys + kHalf, sizeof(uint64_t) * (kChunk - kHalf));
            std::memcpy(static_cast<void*>(upper->slots), lower.slots + kHalf,
                        sizeof(Slot) * (kChunk - kHalf));
            std::fill(lower.keys + kHalf, lower.keys + kChunk, kNoKey);
            upper->count = kChunk - kHalf;
            lower.count = kHalf;
            const uint64_t upperKey = upper->keys[0];
            heads_.insert(heads_.begin() + static_cast<std::ptrdiff_t>(c) + 1,
                          Head{upperKey, upper.release()});
            // A key between the halves stays at the lower one's end.
            if (at > kHalf) {
                ++c;
                at -= kHalf;
            }
        }
        Chunk& chunk = *heads_[c].chunk;
        std::memmove(chunk.keys + at + 1, chunk.keys + at, sizeof(uint64_t) * (chunk.count - at));
        std::memmove(static_cast<void*>(chunk.slots + at + 1), chunk.slots + at,
                     sizeof(Slot) * (chunk.count - at));
        chunk.keys[at] = key;
        chunk.slots[at] = slot;
        ++chunk.count;
        if (at == 0) {
            heads_[c].key = key;
        }
        ++size_;
    }

    // Moves chunk c + 1's runs to the end of chunk c and drops chunk c + 1.
    void Join(size_t c) noexcept {
        Chunk& into = *heads_[c].chunk;
        const Chunk& from = *heads_[c + 1].chunk;
        std::memcpy(into.keys + into.count, from.keys, sizeof(uint64_t) * from.count);
        std::memcpy(static_cast<void*>(into.slots + into.count), from.slots,
                    sizeof(Slot) * from.count);
        into.count += from.count;
        DropChunk(c + 1);
    }

    void DropChunk(size_t c) noexcept {
        delete heads_[c].chunk;
        heads_.erase(heads_.begin() + static_cast<std::ptrdiff_t>(c));
    }

    std::vector<Head> heads_;
    size_t size_ = 0;
};
