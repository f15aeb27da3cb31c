// Processor::Singleton<T, false>: one shared instance of T for the whole process, made when the
// first user asks for it and destroyed when the last user lets go; the next user makes a new
// one. All singletons of this kind share one process-wide recursive mutex (made on first use
// under a spin lock), and both the instance pointer and the count of users change only under
// it, so a release can never race with a user that takes the instance again.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "common/mutex.h"

namespace Processor {

// Called once when a singleton instance is destroyed, before its destructor.
class SingletonShutdown {
public:
    virtual void Shutdown() noexcept = 0;

protected:
    ~SingletonShutdown() = default;
};

template <bool Tracked>
class SingletonBase;

template <>
class SingletonBase<false> {
public:
    // The mutex shared by every singleton of this kind.
    static Common::Mutex& GetLock();
};

template <class T, bool Tracked>
class Singleton;

template <class T>
class Singleton<T, false> : public SingletonBase<false> {
public:
    // A counted hold on the instance; moving passes it on.
    class Hold {
    public:
        Hold() noexcept = default;
        Hold(Hold&& other) noexcept : instance_(std::exchange(other.instance_, nullptr)) {}
        Hold& operator=(Hold other) noexcept {
            std::swap(instance_, other.instance_);
            return *this;
        }
        ~Hold() {
            if (instance_ != nullptr) {
                Singleton::Release();
            }
        }
        Hold(const Hold& other) : instance_(other.instance_ != nullptr ? Acquire() : nullptr) {}

        [[nodiscard]] T* Get() const noexcept { return instance_; }
        T* operator->() const noexcept { return instance_; }
        explicit operator bool() const noexcept { return instance_ != nullptr; }

    private:
        friend class Singleton;
        explicit Hold(T* instance) noexcept : instance_(instance) {}
        T* instance_ = nullptr;
    };

    // The instance, made now when there is none. Throws what the construction of T throws.
    [[nodiscard]] static Hold Get() { return Hold(Acquire()); }

    // The instance now alive, without holding it (null when there is none); for tests.
    [[nodiscard]] static T* Peek() noexcept { return instance_.load(std::memory_order_acquire); }

private:
    static T* Acquire() {
        Common::MutexLock lock(GetLock());
        T* instance = instance_.load(std::memory_order_relaxed);
        if (instance == nullptr) {
            instance = new T();
            instance_.store(instance, std::memory_order_release);
        }
        ++users_;
        return instance;
    }

    static void Release() noexcept {
        Common::MutexLock lock(GetLock());
        if (--users_ != 0) {
            return;
        }
        T* instance = instance_.load(std::memory_order_relaxed);
        if (instance != nullptr &&
            instance_.compare_exchange_strong(instance, nullptr, std::memory_order_acq_rel)) {
            static_cast<SingletonShutdown*>(instance)->Shutdown();
            delete instance;
        }
    }

    static inline constinit std::atomic<T*> instance_{nullptr};
    static inline uint32_t users_ = 0;  // guarded by GetLock()
};

}  // namespace Processor
