#include "common/rendezvous.h"

#include <algorithm>
#include <cstring>

namespace Common {

bool Rendezvous::Transfer(int side, void* buffer, uint32_t length, uint32_t& moved) {
    const int s = side != 0 ? 1 : 0;
    auto* data = static_cast<uint8_t*>(buffer);
    uint32_t left = length;
    moved = length;
    mutex_.Lock();
    if (closed_) {
        mutex_.Unlock();
        moved = 0;
        return false;
    }
    if (Record* other = posted_) {
        if (!other->open) {
            posted_ = nullptr;
            closed_ = !other->streamEnd;
            semaphores_[s].Post();
            mutex_.Unlock();
            moved = 0;
            return false;
        }
        const uint32_t n = std::min(left, other->left);
        if (n > 0) {
            if (s == kReceiver) {
                std::memcpy(data, other->buffer, n);
            } else {
                std::memcpy(other->buffer, data, n);
            }
        }
        data += n;
        other->buffer += n;
        left -= n;
        other->left -= n;
        if (left == 0) {
            if (other->left == 0) {
                posted_ = nullptr;
                semaphores_[s].Post();
            }
            mutex_.Unlock();
            moved = n;
            return true;
        }
        // The other side's buffer is used up and ours is not: wake it and wait for more.
        posted_ = nullptr;
        semaphores_[s].Post();
    }
    Record mine{data, left, true, false};
    posted_ = &mine;
    mutex_.Unlock();
    semaphores_[1 - s].SpinThenWait();
    moved -= mine.left;
    return mine.open;
}

void Rendezvous::Meet(int side) {
    Close(side, false);
}

void Rendezvous::EndStream(int side) {
    Close(side, true);
}

void Rendezvous::Close(int side, bool streamEnd) {
    const int s = side != 0 ? 1 : 0;
    mutex_.Lock();
    if (closed_) {
        mutex_.Unlock();
        return;
    }
    if (Record* other = posted_) {
        // A waiting transfer returns false; a waiting close returns. The channel stays closed
        // unless both ends only ended a stream.
        const bool both = !other->open;
        closed_ = !streamEnd || (both && !other->streamEnd);
        other->open = false;
        posted_ = nullptr;
        semaphores_[s].Post();
        mutex_.Unlock();
        return;
    }
    Record closing{nullptr, 0, false, streamEnd};
    posted_ = &closing;
    mutex_.Unlock();
    semaphores_[1 - s].SpinThenWait();
}

}  // namespace Common
