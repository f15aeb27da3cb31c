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
            closed_ = true;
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
    Record mine{data, left, true};
    posted_ = &mine;
    mutex_.Unlock();
    semaphores_[1 - s].Wait();
    moved -= mine.left;
    return mine.open;
}

void Rendezvous::Meet(int side) {
    const int s = side != 0 ? 1 : 0;
    mutex_.Lock();
    if (closed_) {
        mutex_.Unlock();
        return;
    }
    if (Record* other = posted_) {
        other->open = false;
        posted_ = nullptr;
        closed_ = true;
        semaphores_[s].Post();
        mutex_.Unlock();
        return;
    }
    Record closing{nullptr, 0, false};
    posted_ = &closing;
    mutex_.Unlock();
    semaphores_[1 - s].Wait();
}

}  // namespace Common
