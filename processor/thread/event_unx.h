// Processor::EventUnx: the event implementation over the lower layers' event.
#pragma once

#include "common/event.h"
#include "processor/thread/event.h"

namespace Processor {

class EventUnx final : public Event {
public:
    explicit EventUnx(bool manualReset) : event_(manualReset, false) {}

    void Set() override { event_.Set(); }
    void Reset() override { event_.Reset(); }
    void Pulse() override { event_.PulseAll(); }
    [[nodiscard]] bool Wait(long milliseconds) override;

    // Threads now waiting; for tests and diagnostics.
    [[nodiscard]] int Waiters() const noexcept { return event_.Waiters(); }

private:
    Common::Event event_;
};

}  // namespace Processor
