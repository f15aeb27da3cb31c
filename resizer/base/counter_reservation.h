// A reservation against a free counter (32-bit or 16-bit): it takes what a request can have of
// the counter and gives the rest back later, so that a search never takes more than the counter
// allows and the counter falls by exactly what was used.
#pragma once

#include <cstdint>

namespace resizer {

class CounterReservation {
public:
    // Takes min(request, counter) from the counter; the request becomes what was taken.
    template <typename Counter>
    void Take(Counter& counter, uint32_t& request) noexcept {
        const uint32_t taken = request < counter ? request : static_cast<uint32_t>(counter);
        counter = static_cast<Counter>(counter - taken);
        request = taken;
        taken_ += taken;
    }
    // Marks `used` of the taken amount as used for good.
    void Use(uint32_t used) noexcept { taken_ -= used < taken_ ? used : taken_; }
    // Adds what is still taken back to the counter and forgets it.
    template <typename Counter>
    void GiveBack(Counter& counter) noexcept {
        counter = static_cast<Counter>(counter + taken_);
        taken_ = 0;
    }
    [[nodiscard]] uint32_t Taken() const noexcept { return taken_; }

private:
    uint32_t taken_ = 0;
};

}  // namespace resizer
