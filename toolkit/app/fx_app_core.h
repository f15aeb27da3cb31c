// FXAppCore: the application core behind FXApp. This file holds its queues: timers (due on the
// monotonic clock, platform/clock.h), chores (first in, first out) and signals (marked pending by
// their handler, delivered by the event loop), with the held queues of a suspended application.
//
// Timer and chore records are recycled through free lists; a handle names its record together
// with the record's use count, so a handle kept after its timer fired or was removed no longer
// matches the record once it serves someone else: removing it only warns.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/core/fx_object.h"

class FXApp;

struct FXTimerRecord;
struct FXChoreRecord;

// A timer or chore handle; the default one is none.
template <class Record>
struct FXQueueHandle {
    Record* record = nullptr;
    uint32_t serial = 0;
    explicit operator bool() const { return record != nullptr; }
    bool operator==(const FXQueueHandle&) const = default;
};
using FXTimer = FXQueueHandle<FXTimerRecord>;
using FXChore = FXQueueHandle<FXChoreRecord>;

class FXAppCore : public FXObject {
    FXDECLARE_ABSTRACT(FXAppCore)
public:
    explicit FXAppCore(FXApp* app);
    ~FXAppCore() override;
    FXAppCore(const FXAppCore&) = delete;
    FXAppCore& operator=(const FXAppCore&) = delete;

    // The core of the program's application (null before one is made); the signal handlers
    // reach the pending flags through it.
    static FXAppCore* instance();
    FXApp* getApp() const { return app_; }

    FXTimer addTimeout(uint32_t milliseconds, FXObject* target, uint32_t id);
    FXTimer removeTimeout(FXTimer timer);
    FXChore addChore(FXObject* target, uint32_t id);
    FXChore removeChore(FXChore chore);
    // Signal numbers 0 to 63. Both kinds of handler only mark the signal pending and wake the
    // event loop; an immediate signal is delivered by the next cycle like the others (toolkit
    // code does not run inside a signal handler).
    void addSignal(int32_t sig, FXObject* target, uint32_t id, bool immediate, int32_t flags);
    void removeSignal(int32_t sig);

    // Sends every due timer its message; answers 0.
    int32_t handleTimeouts();
    // Runs the first chore; answers whether chores remain.
    int32_t handleChore();
    // Delivers pending signals until a handler answers non-zero (answer 1); 0 when none did.
    int32_t handleSignals();
    // Milliseconds to the first timer (0 when due); false with no timer queued.
    bool timeToNextTimer(uint64_t& milliseconds) const;
    bool hasChores() const { return choreHead_ != nullptr; }
    bool firstTimerDue() const;
    bool signalsPending() const;

    // Takes the timer and chore queues aside, and gives them back after those queued meanwhile.
    void suspendQueues();
    void resumeQueues();
    bool isSuspended() const { return suspended_; }

    // Drops every timer and chore whose target is the object, held ones included.
    void forgetTarget(FXObject* target);

    // Set when a handler answered non-zero: a GUI update pass is due.
    bool refreshRequested() const { return refresh_; }
    void requestRefresh() { refresh_ = true; }
    void clearRefresh() { refresh_ = false; }

    // The argument of timer, chore and signal messages (the current event record).
    void setEventRecord(void* event) { event_ = event; }

private:
    struct SignalEntry {
        FXObject* target = nullptr;
        uint32_t id = 0;
        bool installed = false;
    };

    static void onSignalArrived(int sig);

    FXApp* app_;
    FXTimerRecord* timerHead_ = nullptr;
    FXTimerRecord* timerFree_ = nullptr;
    FXTimerRecord* heldTimers_ = nullptr;
    FXChoreRecord* choreHead_ = nullptr;
    FXChoreRecord* choreFree_ = nullptr;
    FXChoreRecord* heldChores_ = nullptr;
    SignalEntry* signals_ = nullptr;  // 64 entries, made on the first registration
    int32_t signalCount_ = 0;
    std::atomic<bool> pending_[64] = {};
    uint32_t timerPass_ = 0;
    bool suspended_ = false;
    bool refresh_ = true;
    void* event_ = nullptr;
};
