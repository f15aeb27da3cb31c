// FXWindowCore: the drawable core of a window. Its state word's bit 0 says the window's settings
// were loaded; its contexts are those of the window's surface.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_id.h"

class FXWindowCore : public FXDrawableCore {
public:
    FXWindowCore(FXDrawable* owner, const FXDrawableCore& other) : FXDrawableCore(owner, other) {}

    // A window with a surface gives the surface's drawing context: the one the graphics layer
    // keeps for it while it has one, else a new one over its visible region. None without.
    GrContext* getContext() override;
    // Deletes the context unless it is the one the graphics layer keeps.
    void releaseContext(GrContext* context) override;
    int32_t query() override { return 0; }

    static constexpr uint32_t SETTINGS_LOADED = 0x1;
    uint32_t state = 0;
};
