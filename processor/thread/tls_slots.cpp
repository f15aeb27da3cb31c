/*
 * Keeps a thread's slots in one map from slot number to value and deleter, stored under a single
 * pthread key for the whole process. The key is made on first use, the map on the thread's first
 * Set. A thread reaches only its own map, so the maps need no lock. At thread end the key's
 * destructor runs the remaining deleters.
 */
#include "processor/thread/tls_slots.h"

#include <pthread.h>

#include <atomic>
#include <map>
#include <new>

namespace Processor::TlsSlots {
namespace {

struct Record {
    void* value;
    Deleter deleter;
};

using SlotMap = std::map<uint32_t, Record>;

// The key holder; 0 means not created yet (a key numbered 0 is never kept, so 0 is free to mean
// "none").
std::atomic<pthread_key_t> g_key{0};
std::atomic<uint32_t> g_next_slot{0};

void RunDeleters(SlotMap* map) {
    for (auto& [slot, record] : *map) {
        if (record.value != nullptr && record.deleter != nullptr) {
            record.deleter(record.value);
        }
    }
    delete map;
}

// pthreads clears the key's value before this call, so a deleter that calls Set starts a new map
// and leaves the one being walked alone.
void ThreadExit(void* data) {
    RunDeleters(static_cast<SlotMap*>(data));
}

pthread_key_t Key() {
    pthread_key_t key = g_key.load(std::memory_order_acquire);
    if (key != 0) {
        return key;
    }
    pthread_key_t created = 0;
    if (pthread_key_create(&created, ThreadExit) != 0) {
        return 0;
    }
    if (created == 0) {
        // Key 0 would read as "none": take a second one and give the first back.
        pthread_key_t second = 0;
        // Made while key 0 is still held, so this one cannot be 0 as well.
        const int result = pthread_key_create(&second, ThreadExit);
        pthread_key_delete(created);
        if (result != 0) {
            return 0;
        }
        created = second;
    }
    pthread_key_t expected = 0;
    if (!g_key.compare_exchange_strong(expected, created, std::memory_order_acq_rel)) {
        // Another thread made the key first: use its key and release ours.
        pthread_key_delete(created);
        // The failed exchange has loaded the winner's key into expected.
        return expected;
    }
    return created;
}

SlotMap* ThreadMap(bool create) {
    const pthread_key_t key = Key();
    if (key == 0) {
        return nullptr;
    }
    auto* map = static_cast<SlotMap*>(pthread_getspecific(key));
    if (map == nullptr && create) {
        map = new (std::nothrow) SlotMap();
        if (map != nullptr && pthread_setspecific(key, map) != 0) {
            delete map;
            map = nullptr;
        }
    }
    return map;
}

}  // namespace

uint32_t Allocate() noexcept {
    // Only uniqueness matters, so relaxed order is enough; the first calls give 0, 1, 2.
    return g_next_slot.fetch_add(1, std::memory_order_relaxed);
}

void* Get(uint32_t slot) noexcept {
    SlotMap* map = ThreadMap(false);
    if (map == nullptr) {
        return nullptr;
    }
    auto it = map->find(slot);
    return it == map->end() ? nullptr : it->second.value;
}

bool Set(uint32_t slot, void* value, Deleter deleter) noexcept {
    try {
        SlotMap* map = ThreadMap(true);
        if (map == nullptr) {
            return false;
        }
        (*map)[slot] = Record{value, deleter};
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void Free(uint32_t slot) noexcept {
    SlotMap* map = ThreadMap(false);
    if (map == nullptr) {
        return;
    }
    auto it = map->find(slot);
    if (it == map->end()) {
        return;
    }
    // Copied and erased before the deleter runs, so a deleter that uses the slots again cannot
    // meet this record or upset the iterator.
    const Record record = it->second;
    map->erase(it);
    if (record.value != nullptr && record.deleter != nullptr) {
        record.deleter(record.value);
    }
}

}  // namespace Processor::TlsSlots
