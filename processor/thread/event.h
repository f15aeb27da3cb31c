// Processor::Event: the runtime's event object, made by Create; EventUnx is its implementation.
#pragma once

namespace Processor {

class Event {
public:
    // A new event, not signalled; the caller deletes it.
    [[nodiscard]] static Event* Create(bool manualReset);

    virtual ~Event() = default;

    // Signals the event: all waiters of a manual-reset event go on, one of an automatic-reset
    // event. An event that is signalled already wakes nobody.
    virtual void Set() = 0;
    virtual void Reset() = 0;
    // Clears a signalled event; otherwise releases every present waiter without leaving the
    // event signalled.
    virtual void Pulse() = 0;
    // Waits up to `milliseconds` (-1: without limit, 0: no waiting); true when signalled or
    // pulsed. An automatic-reset event is cleared by the wait it releases.
    [[nodiscard]] virtual bool Wait(long milliseconds) = 0;

protected:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
};

}  // namespace Processor
