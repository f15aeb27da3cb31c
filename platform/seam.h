// The slot of a seam: the interface through which the program reaches one platform interface
// (the framebuffer device, the VGA ports, ...). A program runs over the default, which calls the
// C library; a test installs a stand-in for the length of a scope:
//
//     Platform::MemoryFramebuffer framebuffer(Platform::FramebufferMode::Packed(16, 64, 48));
//     Platform::ScopedSeam<Platform::FramebufferSeam> seam(framebuffer);
//
// Each seam type declares its slot with a `static SeamSlot<Seam>& Slot()` of its own.
#pragma once

#include <atomic>

namespace Platform {

template <class Seam>
class SeamSlot {
public:
    explicit constexpr SeamSlot(Seam& fallback) noexcept : fallback_(fallback) {}

    // The installed seam, or the default.
    [[nodiscard]] Seam& Get() noexcept {
        Seam* seam = installed_.load(std::memory_order_acquire);
        return seam != nullptr ? *seam : fallback_;
    }
    // Installs a seam (null restores the default); returns the one installed before (null for
    // the default). The caller keeps the seam alive while it is installed.
    Seam* Set(Seam* seam) noexcept { return installed_.exchange(seam, std::memory_order_acq_rel); }

private:
    Seam& fallback_;
    std::atomic<Seam*> installed_{nullptr};
};

// Installs a seam for the length of a scope.
template <class Seam>
class ScopedSeam {
public:
    explicit ScopedSeam(Seam& seam) noexcept : previous_(Seam::Slot().Set(&seam)) {}
    ~ScopedSeam() { Seam::Slot().Set(previous_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    Seam* previous_;
};

}  // namespace Platform
