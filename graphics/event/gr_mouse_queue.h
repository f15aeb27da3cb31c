// GrMouseQueue: the mouse events waiting for the GUI thread. Button changes wait in a ring of 128
// entries (at most 127 in use) with the position they happened at; motion is coalesced: however
// many packets arrive, the GUI thread sees at most one motion event before each button event
// (to that event's position) and one for the latest position.
//
// Not synchronised: the mouse code uses it under the mouse mutex.
#pragma once

#include <array>
#include <cstdint>

class GrMouseQueue {
public:
    static constexpr int32_t kSize = 128;

    // Empty, button state 0, nothing reported yet.
    void reset();

    // A change with button bits (values 2 to 64) at (x, y): the raw buttons become the button
    // state and the change joins the ring, unless the ring is full, when it is dropped (false).
    // Changes without button bits are not queued (true). The time (milliseconds) stamps the
    // change's button events.
    bool record(uint32_t bits, uint32_t rawButtons, int32_t x, int32_t y, uint32_t time = 0);

    // The next event with the pointer now at (x, y): a motion event to the oldest change's place
    // when that differs from the last one reported, else the change's lowest button bit (the
    // change leaves the ring once its last bit is out); with an empty ring a motion event to
    // (x, y) when that differs. False when there is none.
    bool take(int32_t x, int32_t y, uint32_t& type, int32_t& atX, int32_t& atY);
    // The same, with the event's time: the change's own for its button and motion events, now
    // for motion to the latest position.
    bool take(int32_t x, int32_t y, uint32_t now, uint32_t& type, int32_t& atX, int32_t& atY,
              uint32_t& atTime);
    // Whether take would give an event.
    [[nodiscard]] bool pending(int32_t x, int32_t y) const;

    [[nodiscard]] uint32_t buttons() const { return buttons_; }
    [[nodiscard]] int32_t queued() const { return (write_ - read_ + kSize) % kSize; }

private:
    struct Entry {
        uint32_t bits = 0;
        int32_t x = 0;
        int32_t y = 0;
        uint32_t time = 0;
    };

    std::array<Entry, kSize> ring_{};
    int32_t write_ = 0;
    int32_t read_ = 0;
    uint32_t buttons_ = 0;
    // Before anything is reported a place no pointer has, so the first event tells where it is.
    int32_t lastX_ = -1;
    int32_t lastY_ = -1;
};
