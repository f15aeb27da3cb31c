// The screen as the drawing code sees it: the framebuffer's memory as the open mode maps it,
// whether the console belongs to the program, the bracket that every drawing on the screen runs
// in, and the console's bell.
//
// The display's state holds the memory and installs it when it is first used; while nothing is
// installed the screen counts as closed: no address, lengths of 0, no screen factory, and the
// console away.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "graphics/screen/gr_display_facts.h"
#include "platform/hook_slot.h"

struct GrRect;

struct GrScreenMemory {
    uint8_t* address = nullptr;
    uint64_t mappingLength = 0;
    int64_t lineLength = 0;
    GrScreenContextCreator screenFactory = nullptr;
    // 3 values per screen column for the dithering of the 1- and 2-byte modes.
    std::unique_ptr<int32_t[]> lineBuffer;
    // Changed by the GUI thread; read by whoever draws.
    std::atomic<bool> active{false};
};

// Installs the memory of the display (null withdraws it); returns the one installed before. The
// caller keeps the object alive while it is installed.
GrScreenMemory* GrSetScreenMemory(GrScreenMemory* memory);
// Withdraws the memory only while it is the one installed.
void GrWithdrawScreenMemory(GrScreenMemory* memory);

// The console belongs to the program: screen drawing draws only then (nothing is drawn while
// the console is switched away, nor while the display is closed).
[[nodiscard]] bool GrDisplayActive();

// Of the open mode (0 or null while closed): bytes per framebuffer row, the framebuffer's
// address, and the shared rows of dithering errors of the 1- and 2-byte modes (3 values per
// screen column).
[[nodiscard]] int64_t GrScreenLineLength();
[[nodiscard]] uint8_t* GrScreenAddress();
[[nodiscard]] int32_t* GrScreenDitherRows();
// Bytes of framebuffer memory mapped.
[[nodiscard]] uint64_t GrScreenMemoryLength();
// Makes screen contexts of the open mode (for windows: their visible region and position).
[[nodiscard]] GrScreenContextCreator GrScreenContextFactory();

// The screen-drawing bracket the screen contexts run every operation on the framebuffer in: the
// area about to be touched goes to a begin, and an end follows. The mouse cursor's code installs
// GrBeginDraw and GrEndDraw here before main (whatever shows a cursor links them), so that the
// cursor is taken off where drawing goes; with none installed drawing runs unbracketed.
struct GrDrawBracketHook {
    void (*beginRegion)(const GrRegion& area);
    void (*beginRect)(const GrRect& area);
    void (*end)();
};
[[nodiscard]] Platform::HookSlot<const GrDrawBracketHook*>& GrDrawBracketSlot();

// The bell: code 7 on standard output, flushed.
void GrBeep();
