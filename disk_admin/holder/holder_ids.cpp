/*
 * Hands out partition ids from two atomic counters; the shared step of 2 keeps each on the parity
 * of its start value.
 */
#include "disk_admin/holder/holder_ids.h"

#include <atomic>

namespace {
constexpr uint32_t kFirstReadId = 219;
constexpr uint32_t kFirstCreatedId = 220;
constexpr uint32_t kIdStep = 2;

std::atomic<uint32_t> g_read_ids{kFirstReadId};
std::atomic<uint32_t> g_created_ids{kFirstCreatedId};
std::atomic<uint32_t> g_saved_created{kFirstCreatedId};
}  // namespace

uint32_t da_next_read_id() {
    // fetch_add returns the value before the step: 219, then 221.
    return g_read_ids.fetch_add(kIdStep);
}

uint32_t da_next_created_id() {
    return g_created_ids.fetch_add(kIdStep);
}

void da_save_id_counter() {
    g_saved_created = g_created_ids.load();
}

void da_restore_id_counter() {
    // Without an earlier save this goes back to 220.
    g_created_ids = g_saved_created.load();
}

uint32_t da_saved_id_counter() {
    return g_saved_created;
}

void da_set_id_counter(uint32_t value) {
    g_created_ids = value;
}
