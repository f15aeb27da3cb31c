/*
 * Queues timers and chores as linked records, keeps a table of signal registrations, and turns due
 * or pending entries into messages to their target objects. A record moves between a live queue, a
 * held queue during suspension and a free list, and is deleted only when the core is destroyed.
 * Signals take two steps: the system handler sets an atomic flag and wakes the event loop, then a
 * later handleSignals call sends the message. A non-zero answer from a target sets refresh_. Apart
 * from the signal flags and the global core pointer, the state is plain and these methods take no
 * lock, so callers must serialise access.
 */
#include "toolkit/app/fx_app_core.h"

#include <csignal>
#include <cstring>

#include "graphics/event/gr_wake_up.h"
#include "platform/clock.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"

struct FXTimerRecord {
    FXTimerRecord* next = nullptr;
    FXObject* target = nullptr;
    uint32_t id = 0;
    uint64_t due = 0;  // monotonic milliseconds
    // Counts the uses of this record and survives recycling; a handle matches only while its own
    // copy equals this value.
    uint32_t serial = 0;
    uint32_t pass = 0;  // the timer pass it was added in
};

struct FXChoreRecord {
    FXChoreRecord* next = nullptr;
    FXObject* target = nullptr;
    uint32_t id = 0;
    uint32_t serial = 0;
};

namespace {

// Must equal the length of pending_ in the class, since it bounds the indexing of both that array
// and signals_.
constexpr int32_t kSignals = 64;

// A signal handler receives no object pointer, so the core has to be reachable through a global;
// it is atomic because a handler may read it at any moment.
std::atomic<FXAppCore*> gCore{nullptr};

// A recycled record keeps its serial, while target, id and the other fields still hold old values
// or null until the caller sets them.
template <class Record>
Record* TakeRecord(Record*& freeList) {
    Record* record = freeList;
    if (record == nullptr) {
        return new Record;
    }
    freeList = record->next;
    record->next = nullptr;
    return record;
}

// A spent record: its serial moves on, so the handles given out for its last use match no more.
template <class Record>
void Spend(Record* record, Record*& freeList) {
    ++record->serial;
    record->target = nullptr;
    record->next = freeList;
    freeList = record;
}

// Unlinks the handle's record from the queue when it is there for that use.
template <class Record>
bool Unlink(Record*& head, FXQueueHandle<Record> handle) {
    // The address is compared before the serial, so a handle's record is read only once it is
    // known to be in this queue. Example: a handle with serial 0 whose record was spent and reused
    // finds the address, but the serial is now 1, so nothing is unlinked.
    for (Record** link = &head; *link != nullptr; link = &(*link)->next) {
        if (*link == handle.record && handle.record->serial == handle.serial) {
            *link = handle.record->next;
            return true;
        }
    }
    return false;
}

// Unlinks the handle's record from the queue (or, while suspended, the held queue) and spends
// it; a handle that is not queued for its use only warns. A null handle does nothing.
template <class Record>
void Remove(FXQueueHandle<Record> handle, Record*& head, Record*& held, Record*& freeList,
            bool suspended, const char* notFound) {
    if (!handle) {
        return;
    }
    if (Unlink(head, handle) || (suspended && Unlink(held, handle))) {
        Spend(handle.record, freeList);
    } else {
        fxwarning("%s", notFound);
    }
}

template <class Record>
void DropTarget(Record*& head, Record*& freeList, FXObject* target) {
    // The link advances only past a record that stays. After a removal it already points at the
    // following record, so two neighbours with the same target are both dropped.
    for (Record** link = &head; *link != nullptr;) {
        Record* record = *link;
        if (record->target == target) {
            *link = record->next;
            Spend(record, freeList);
        } else {
            link = &record->next;
        }
    }
}

template <class Record>
void FreeAll(Record*& head) {
    while (head != nullptr) {
        Record* next = head->next;
        delete head;
        head = next;
    }
}

template <class Record>
void AppendQueue(Record*& head, Record*& tail) {
    Record** link = &head;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = tail;
    tail = nullptr;
}

}  // namespace

const FXMapEntry FXAppCoreMap[] = {
    FXMAPFUNC(SEL_SIGNAL, 0, FXAppCore::onSignal),
};
FXIMPLEMENT_ABSTRACT(FXAppCore, FXObject, FXAppCoreMap, ARRAYNUMBER(FXAppCoreMap))

FXAppCore::FXAppCore(FXApp* app) : app_(app), event_(&event_record_) {
    dragTypes_[1] = FXString(u"*** STRING ***");
    FXAppCore* none = nullptr;
    // Claims the global slot only if it is empty, so a second core leaves the first one
    // registered.
    if (!gCore.compare_exchange_strong(none, this)) {
        fxerror("Warning: Trying to construct multiple application objects.\n");
    }
}

FXAppCore::~FXAppCore() {
    closeDisplay();
    delete theme_;
    theme_ = nullptr;
    for (uint32_t origin = 0; origin < 3; ++origin) {
        clearExchange(origin);
    }
    delete[] exchangeData_;
    if (signals_ != nullptr) {
        for (int32_t sig = 0; sig < kSignals; ++sig) {
            // Gives installed signals back their default action, so they no longer lead to
            // onSignalArrived once the core is gone.
            if (signals_[sig].installed) {
                std::signal(sig, SIG_DFL);
            }
        }
        delete[] signals_;
    }
    FreeAll(timerHead_);
    FreeAll(timerFree_);
    FreeAll(heldTimers_);
    FreeAll(choreHead_);
    FreeAll(choreFree_);
    FreeAll(heldChores_);
    FXAppCore* self = this;
    // Clears the slot only if it holds this core; destroying one that failed to claim it leaves
    // the registered core in place.
    gCore.compare_exchange_strong(self, nullptr);
}

FXAppCore* FXAppCore::instance() {
    return gCore.load();
}

FXTimer FXAppCore::addTimeout(uint32_t milliseconds, FXObject* target, uint32_t id) {
    FXTimerRecord* record = TakeRecord(timerFree_);
    record->target = target;
    record->id = id;
    record->due = Platform::MonotonicMilliseconds() + milliseconds;
    // Outside a pass this is the number of the last finished pass. handleTimeouts increments the
    // counter before comparing, so such a timer is eligible in the very next pass.
    record->pass = timerPass_;
    // Before the first timer that is not due earlier: of equal times the newest fires first.
    FXTimerRecord** link = &timerHead_;
    // Example at time 10000: delays of 50, 20 and 20 ms for ids 1, 2 and 3 give due times 10050,
    // 10020 and 10020. Id 3 stops in front of id 2 because the comparison is strict, so the order
    // is 3, 2, 1.
    while (*link != nullptr && (*link)->due < record->due) {
        link = &(*link)->next;
    }
    record->next = *link;
    *link = record;
    return FXTimer{record, record->serial};
}

FXTimer FXAppCore::removeTimeout(FXTimer timer) {
    Remove(timer, timerHead_, heldTimers_, timerFree_, suspended_,
           " FXAppCore::removeTimeout timer not found!\r\n");
    return FXTimer{};
}

FXChore FXAppCore::addChore(FXObject* target, uint32_t id) {
    FXChoreRecord* record = TakeRecord(choreFree_);
    record->target = target;
    record->id = id;
    FXChoreRecord** link = &choreHead_;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = record;
    return FXChore{record, record->serial};
}

FXChore FXAppCore::removeChore(FXChore chore) {
    Remove(chore, choreHead_, heldChores_, choreFree_, suspended_,
           " FXAppCore::removeChore chore not found!\r\n");
    return FXChore{};
}

// Runs in signal context, so it does no more than an atomic store and a wake-up post; allocating,
// locking or calling a target here could deadlock or corrupt state.
void FXAppCore::onSignalArrived(int sig) {
    FXAppCore* core = gCore.load();
    if (core != nullptr && sig >= 0 && sig < kSignals) {
        core->pending_[sig].store(true);
    }
    GrPostWakeUpFromSignal();
}

void FXAppCore::addSignal(int32_t sig, FXObject* target, uint32_t id, bool immediate,
                          int32_t flags) {
    (void)immediate;
    // The indexing below relies on fxerror not returning for a number outside 0 to 63.
    if (sig < 0 || sig >= kSignals) {
        fxerror("%s::addSignal: bad signal number\n", app_->getClassName());
    }
    if (signals_ == nullptr) {
        signals_ = new SignalEntry[kSignals];
    }
    SignalEntry& entry = signals_[sig];
    entry.target = target;
    entry.id = id;
    // Registering an installed signal again replaces just its target and id; the system handler,
    // its flags and the count stay as they were.
    if (!entry.installed) {
        struct sigaction action {};
        action.sa_handler = &FXAppCore::onSignalArrived;
        sigemptyset(&action.sa_mask);
        action.sa_flags = flags;
        if (::sigaction(sig, &action, nullptr) != 0) {
            fxwarning("%s::addSignal: error setting signal handler\n", app_->getClassName());
        }
        pending_[sig].store(false);
        entry.installed = true;
        ++signalCount_;
    }
}

void FXAppCore::removeSignal(int32_t sig) {
    if (sig < 0 || sig >= kSignals) {
        fxerror("%s::removeSignal: bad signal number\n", app_->getClassName());
    }
    if (signals_ == nullptr || !signals_[sig].installed) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    if (::sigaction(sig, &action, nullptr) != 0) {
        fxwarning("%s::removeSignal: error removing signal handler\n", app_->getClassName());
    }
    signals_[sig] = SignalEntry{};
    pending_[sig].store(false);
    // The table exists only while a signal is registered. handleSignals checks the count before it
    // touches the table, and addSignal makes a new one when needed.
    if (--signalCount_ == 0) {
        delete[] signals_;
        signals_ = nullptr;
    }
}

int32_t FXAppCore::handleTimeouts() {
    // Read once, so a timer that becomes due while handlers run is left for a later pass.
    const uint64_t now = Platform::MonotonicMilliseconds();
    // Timers added by the handlers of this pass wait for the next one, even when already due,
    // so that a handler that adds a timer of 0 ms cannot keep the pass going.
    const uint32_t pass = ++timerPass_;
    for (;;) {
        // Restarts from the head for each timer, because a handler may have added or removed
        // records and a saved link could be stale.
        FXTimerRecord** link = &timerHead_;
        while (*link != nullptr && (*link)->due <= now && (*link)->pass == pass) {
            link = &(*link)->next;
        }
        FXTimerRecord* record = *link;
        if (record == nullptr || record->due > now) {
            break;
        }
        *link = record->next;
        FXObject* target = record->target;
        const uint32_t id = record->id;
        // Spent before the call, with target and id copied out first: the handler may add a timer
        // that reuses this very record, and the fired timer's handle already no longer matches.
        Spend(record, timerFree_);
        if (target != nullptr && target->handle(app_, FXSEL(SEL_TIMEOUT, id), event_) != 0) {
            refresh_ = true;
        }
    }
    return 0;
}

int32_t FXAppCore::handleChore() {
    if (choreHead_ != nullptr) {
        FXChoreRecord* record = choreHead_;
        choreHead_ = record->next;
        FXObject* target = record->target;
        const uint32_t id = record->id;
        Spend(record, choreFree_);
        if (target != nullptr && target->handle(app_, FXSEL(SEL_CHORE, id), event_) != 0) {
            refresh_ = true;
        }
    }
    // Read after the handler has run, so a chore it added counts as remaining.
    return choreHead_ != nullptr ? 1 : 0;
}

int32_t FXAppCore::handleSignals() {
    if (signalCount_ == 0) {
        return 0;
    }
    for (int32_t sig = 0; sig < kSignals; ++sig) {
        // The flag is cleared before delivery, so a signal arriving during the handler is marked
        // again and not lost. Several arrivals before one scan merge into a single message.
        if (!pending_[sig].exchange(false)) {
            continue;
        }
        const SignalEntry& entry = signals_[sig];
        // The message argument is the signal number itself cast to a pointer, not the event record
        // that timers and chores pass.
        if (entry.target != nullptr &&
            entry.target->handle(app_, FXSEL(SEL_SIGNAL, entry.id),
                                 reinterpret_cast<void*>(static_cast<intptr_t>(sig))) != 0) {
            refresh_ = true;
            // Higher-numbered signals keep their flags for the next call. If 10 and 12 are pending
            // and the target of 10 answers 1, 12 is delivered next time.
            return 1;
        }
    }
    return 0;
}

bool FXAppCore::timeToNextTimer(uint64_t& milliseconds) const {
    if (timerHead_ == nullptr) {
        return false;
    }
    const uint64_t now = Platform::MonotonicMilliseconds();
    // The test keeps the unsigned subtraction from wrapping: due 10020 at 10019 gives 1, while due
    // 10000 at 10019 gives 0.
    milliseconds = timerHead_->due > now ? timerHead_->due - now : 0;
    return true;
}

bool FXAppCore::firstTimerDue() const {
    return timerHead_ != nullptr && timerHead_->due <= Platform::MonotonicMilliseconds();
}

bool FXAppCore::signalsPending() const {
    for (const std::atomic<bool>& flag : pending_) {
        if (flag.load()) {
            return true;
        }
    }
    return false;
}

void FXAppCore::suspendQueues() {
    // A second suspension must not run the moves below, as they would overwrite the held queues
    // and lose their records.
    if (suspended_) {
        return;
    }
    // Held timers keep their absolute due times, so time spent suspended counts towards them.
    heldTimers_ = timerHead_;
    timerHead_ = nullptr;
    heldChores_ = choreHead_;
    choreHead_ = nullptr;
    suspended_ = true;
}

void FXAppCore::resumeQueues() {
    if (suspended_) {
        // After those queued meanwhile, in their own order (not merged by time).
        AppendQueue(timerHead_, heldTimers_);
        AppendQueue(choreHead_, heldChores_);
        suspended_ = false;
    }
    refresh_ = true;
}

// The pointer is only compared, not followed. Records hold plain pointers, so call this before the
// target is destroyed; signal registrations are separate and end through removeSignal.
void FXAppCore::forgetTarget(FXObject* target) {
    DropTarget(timerHead_, timerFree_, target);
    DropTarget(choreHead_, choreFree_, target);
    DropTarget(heldTimers_, timerFree_, target);
    DropTarget(heldChores_, choreFree_, target);
}
