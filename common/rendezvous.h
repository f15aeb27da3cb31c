// Rendezvous: moves a byte stream from one thread (side 1, the sender) to another (side 0, the
// receiver) without a buffer of its own. Whichever side arrives second copies directly between
// the two callers' buffers; each call returns when its own buffer has been fully served or the
// other side has closed the stream. Either side ends the stream with Meet.
#pragma once

#include <cstdint>

#include "common/mutex.h"
#include "common/semaphore.h"

namespace Common {

class Rendezvous {
public:
    static constexpr int kReceiver = 0;
    static constexpr int kSender = 1;

    Rendezvous() = default;
    Rendezvous(const Rendezvous&) = delete;
    Rendezvous& operator=(const Rendezvous&) = delete;

    // Side 0 fills `buffer`, side 1 hands it over. Returns true while the stream is open and false
    // once the other side has closed it; `moved` receives the number of bytes copied.
    [[nodiscard]] bool Transfer(int side, void* buffer, uint32_t length, uint32_t& moved);
    // Ends the stream for this side and waits until the other side has noticed. Once the stream
    // is closed, Meet and Transfer return at once (Transfer with false), so a side that calls
    // Meet after it saw the close does not wait for a partner that is gone.
    void Meet(int side);
    // Ends only the current stream of a sequence: waits, like Meet, until the other side has
    // noticed (its Transfer returned false or it ended the stream too), and then the channel
    // carries the next stream. A Meet of either side still closes the channel for good.
    void EndStream(int side);

    // Callers of `side` now waiting in Transfer or Meet for the other side. For tests and
    // diagnostics.
    [[nodiscard]] int Waiting(int side) const noexcept {
        return semaphores_[side != 0 ? 0 : 1].Waiters();
    }

private:
    // The record of the side that waits; it lives on that caller's stack.
    struct Record {
        uint8_t* buffer;
        uint32_t left;
        bool open;
        bool streamEnd;  // a closing record that ends only the current stream
    };

    void Close(int side, bool streamEnd);

    Mutex mutex_;
    Semaphore semaphores_[2];
    Record* posted_ = nullptr;
    bool closed_ = false;
};

}  // namespace Common
