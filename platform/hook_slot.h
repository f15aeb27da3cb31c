// A process-wide replaceable hook: one value that the program reads where it calls the hook and
// that start-up code or a test replaces. The value is a function pointer, a pointer to an
// interface, a function object or a small table of entries; every hook of the program lives in a
// HookSlot, and ScopedHook installs one for the length of a scope and puts the one before back
// afterwards:
//
//     Platform::ScopedHook<FXFatalHandler> catcher(fxfatalhandlerslot(), &Throw);
//
// A pointer is held in an atomic, so a reader on another thread sees either the old hook or the
// new one; a function object or a table is copied under a lock, so a reader gets a whole one and
// may call it while another thread replaces it.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Platform {

template <class Hook>
class HookSlot {
public:
    constexpr HookSlot() noexcept(std::is_nothrow_default_constructible_v<Hook>) = default;
    explicit constexpr HookSlot(Hook initial) noexcept(std::is_nothrow_move_constructible_v<Hook>)
        : hook_(std::move(initial)) {}
    HookSlot(const HookSlot&) = delete;
    HookSlot& operator=(const HookSlot&) = delete;

    // The hook in force (a copy for a table).
    [[nodiscard]] Hook Get() const {
        if constexpr (kAtomic) {
            return hook_.load(std::memory_order_acquire);
        } else {
            std::lock_guard lock(mutex_);
            return hook_;
        }
    }
    // Installs the hook; answers the one it replaces.
    Hook Set(Hook hook) {
        if constexpr (kAtomic) {
            return hook_.exchange(hook, std::memory_order_acq_rel);
        } else {
            std::lock_guard lock(mutex_);
            std::swap(hook_, hook);
            return hook;
        }
    }

    // Installs the hook only while `expected` is in force, and answers whether it did: an owner
    // that installed itself puts its predecessor back without undoing a later installation.
    bool SetIf(Hook expected, Hook hook) noexcept requires std::is_pointer_v<Hook> {
        return hook_.compare_exchange_strong(expected, hook, std::memory_order_acq_rel);
    }

private:
    static constexpr bool kAtomic = std::is_pointer_v<Hook>;
    struct NoLock {};

    std::conditional_t<kAtomic, std::atomic<Hook>, Hook> hook_{};
    [[no_unique_address]] mutable std::conditional_t<kAtomic, NoLock, std::mutex> mutex_;
};

// The program's one slot of a hook type that is a table of its own (no other hook has its type),
// empty at start.
template <class Hook>
[[nodiscard]] HookSlot<Hook>& SlotOf() {
    static HookSlot<Hook> slot;
    return slot;
}

// Installs a hook in a slot for the length of a scope.
template <class Hook>
class ScopedHook {
public:
    ScopedHook(HookSlot<Hook>& slot, Hook hook)
        : slot_(slot), previous_(slot.Set(std::move(hook))) {}
    ~ScopedHook() { slot_.Set(std::move(previous_)); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    HookSlot<Hook>& slot_;
    Hook previous_;
};

}  // namespace Platform
