/*
 * Button changes enter the ring at write_ and leave at read_, one event per take. Plain motion is
 * never stored: take finds it by comparing positions with lastX_ and lastY_, which it updates as
 * it reports a motion.
 */
#include "graphics/event/gr_mouse_queue.h"

#include "graphics/event/gr_event.h"

namespace {

constexpr uint32_t kButtonBits = 2 | 4 | 8 | 16 | 32 | 64;

}  // namespace

void GrMouseQueue::reset() {
    *this = GrMouseQueue{};
}

bool GrMouseQueue::record(uint32_t bits, uint32_t rawButtons, int32_t x, int32_t y, uint32_t time) {
    if ((bits & kButtonBits) == 0) {
        return true;
    }
    // Set ahead of the full check, so the button state follows even a dropped change.
    buttons_ = rawButtons;
    const int32_t next = (write_ + 1) % kSize;
    // One slot stays free, since equal indices mean an empty ring.
    if (next == read_) {
        return false;
    }
    ring_[write_] = Entry{bits & kButtonBits, x, y, time};
    write_ = next;
    return true;
}

bool GrMouseQueue::pending(int32_t x, int32_t y) const {
    return read_ != write_ || x != lastX_ || y != lastY_;
}

bool GrMouseQueue::take(int32_t x, int32_t y, uint32_t& type, int32_t& atX, int32_t& atY) {
    uint32_t time = 0;
    return take(x, y, 0, type, atX, atY, time);
}

bool GrMouseQueue::take(int32_t x, int32_t y, uint32_t now, uint32_t& type, int32_t& atX,
                        int32_t& atY, uint32_t& atTime) {
    atTime = now;
    if (read_ == write_) {
        if (x == lastX_ && y == lastY_) {
            return false;
        }
        type = kGrMotion;
        atX = lastX_ = x;
        atY = lastY_ = y;
        return true;
    }
    Entry& entry = ring_[read_];
    atTime = entry.time;
    atX = entry.x;
    atY = entry.y;
    // The entry stays in the ring, so the next call finds the positions equal and gives its
    // buttons.
    if (entry.x != lastX_ || entry.y != lastY_) {
        type = kGrMotion;
        lastX_ = entry.x;
        lastY_ = entry.y;
        return true;
    }
    // With bits 12 this gives 4, leaving 8 for the next call.
    type = entry.bits & (~entry.bits + 1);  // the lowest set bit
    entry.bits &= ~type;
    if (entry.bits == 0) {
        read_ = (read_ + 1) % kSize;
    }
    return true;
}
