// The key ring: the bytes the keyboard's reader thread has read and the GUI thread has not yet
// turned into events. 128 places, at most 127 in use; guarded by its own mutex.
#pragma once

#include <cstdint>
#include <mutex>

class GrKeyRing {
public:
    // False, and the bell, when the ring is full: the byte is dropped.
    bool put(uint8_t byte);
    // The oldest byte; false when the ring is empty or the byte taken is 0.
    [[nodiscard]] bool take(uint8_t& byte);
    [[nodiscard]] bool notEmpty();
    // Forgets every byte.
    void clear();

private:
    static constexpr uint32_t kSize = 128;
    std::mutex mutex_;
    uint8_t bytes_[kSize] = {};
    uint32_t head_ = 0;  // next to take
    uint32_t tail_ = 0;  // next to put
};
