/*
 * A circular buffer in which equal indices mean empty, so one place stays free to tell a full ring
 * from an empty one.
 */
#include "graphics/keyboard/gr_key_ring.h"

#include "graphics/screen/gr_screen.h"

bool GrKeyRing::put(uint8_t byte) {
    bool full = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t next = (tail_ + 1) % kSize;
        full = next == head_;
        if (!full) {
            bytes_[tail_] = byte;
            tail_ = next;
        }
    }
    // The bell sounds after the lock is released, so that a take on the other thread need not wait
    // for it.
    if (full) {
        GrBeep();
    }
    return !full;
}

bool GrKeyRing::take(uint8_t& byte) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (head_ == tail_) {
        return false;
    }
    // A 0 byte is removed too, although the answer is false, so it does not block the bytes behind
    // it.
    byte = bytes_[head_];
    head_ = (head_ + 1) % kSize;
    return byte != 0;
}

bool GrKeyRing::notEmpty() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return head_ != tail_;
}

void GrKeyRing::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    head_ = tail_ = 0;
}
