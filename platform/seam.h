// The slot of a seam: the interface through which the program reaches one platform interface
// (the framebuffer device, the VGA ports, ...). A program runs over the default, which calls the
// C library; a test installs a stand-in for the length of a scope:
//
//     Platform::MemoryFramebuffer framebuffer(Platform::FramebufferMode::Packed(16, 64, 48));
//     Platform::ScopedSeam<Platform::FramebufferSeam> seam(framebuffer);
//
// Each seam type declares its slot with a `static SeamSlot<Seam>& Slot()` of its own. A seam slot
// is a hook slot (platform/hook_slot.h) of a pointer that falls back to the default when empty.
#pragma once

#include "platform/hook_slot.h"

namespace Platform {

template <class Seam>
class SeamSlot {
public:
    explicit constexpr SeamSlot(Seam& fallback) noexcept : fallback_(fallback) {}

    // The installed seam, or the default.
    [[nodiscard]] Seam& Get() noexcept {
        Seam* seam = installed_.Get();
        return seam != nullptr ? *seam : fallback_;
    }
    // Installs a seam (null restores the default); returns the one installed before (null for
    // the default). The caller keeps the seam alive while it is installed.
    Seam* Set(Seam* seam) noexcept { return installed_.Set(seam); }
    // The installed seam, null for the default.
    [[nodiscard]] HookSlot<Seam*>& Installed() noexcept { return installed_; }

private:
    Seam& fallback_;
    HookSlot<Seam*> installed_;
};

// Installs a seam for the length of a scope.
template <class Seam>
class ScopedSeam : public ScopedHook<Seam*> {
public:
    explicit ScopedSeam(Seam& seam) noexcept : ScopedHook<Seam*>(Seam::Slot().Installed(), &seam) {}
};

}  // namespace Platform
