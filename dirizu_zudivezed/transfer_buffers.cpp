/*
 * Keeps one shared pair of lazily allocated buffers and a record of which move object has pieces
 * in them. Claiming them for another user makes the present holder put its pieces back first, and
 * freeing them begins with such a claim for nobody.
 */
#include "dirizu_zudivezed/transfer_buffers.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "dirizu_zudivezed/mover_file.h"

namespace dirizu_zudivezed {

namespace {

struct Buffers {
    std::unique_ptr<uint8_t[]> a;
    std::unique_ptr<uint8_t[]> b;
    MoverFile* holder = nullptr;
    bool hooked = false;
};

Buffers& buffers() {
    static Buffers state;
    return state;
}

void free_at_exit() {
    Buffers& state = buffers();
    state.holder = nullptr;
    state.a.reset();
    state.b.reset();
}

uint8_t* buffer(std::unique_ptr<uint8_t[]>& slot) {
    Buffers& state = buffers();
    if (!state.hooked) {
        state.hooked = true;
        // Registered after the static state was built, so it runs before that state is destroyed.
        std::atexit(free_at_exit);
    }
    if (slot == nullptr) {
        // A failed allocation gives null, and the next call tries again.
        slot.reset(new (std::nothrow) uint8_t[kChunkSize]);
    }
    return slot.get();
}

}  // namespace

uint8_t* transfer_buffer_a() {
    return buffer(buffers().a);
}

uint8_t* transfer_buffer_b() {
    return buffer(buffers().b);
}

void claim_transfer_buffers(MoverFile* user) {
    Buffers& state = buffers();
    MoverFile* holder = state.holder;
    if (holder != nullptr && holder != user) {
        // Cleared before the call, so that a release or claim made from inside it finds no holder
        // to ask again.
        state.holder = nullptr;
        holder->put_pieces_back();
    }
    state.holder = user;
}

void release_transfer_buffer_hold(MoverFile* holder) {
    Buffers& state = buffers();
    if (state.holder == holder) {
        state.holder = nullptr;
    }
}

void release_transfer_buffers() {
    claim_transfer_buffers(nullptr);
    Buffers& state = buffers();
    state.a.reset();
    state.b.reset();
}

}  // namespace dirizu_zudivezed
