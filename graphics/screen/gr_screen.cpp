// The installed screen memory, its accessors, the drawing bracket's slot and the bell.
#include "graphics/screen/gr_screen.h"

#include <cstdio>

namespace {

// The queries below fetch the installed pointer from this slot once, test it and read through that
// same copy, so a withdrawal in between cannot turn the tested pointer null.
Platform::HookSlot<GrScreenMemory*> gMemory;

}  // namespace

GrScreenMemory* GrSetScreenMemory(GrScreenMemory* memory) {
    return gMemory.Set(memory);
}

// After A has been replaced by B, withdrawing A leaves B installed.
void GrWithdrawScreenMemory(GrScreenMemory* memory) {
    (void)gMemory.SetIf(memory, nullptr);
}

bool GrDisplayActive() {
    const GrScreenMemory* memory = gMemory.Get();
    return memory != nullptr && memory->active.load();
}

int64_t GrScreenLineLength() {
    const GrScreenMemory* memory = gMemory.Get();
    return memory != nullptr ? memory->lineLength : 0;
}

uint8_t* GrScreenAddress() {
    const GrScreenMemory* memory = gMemory.Get();
    return memory != nullptr ? memory->address : nullptr;
}

int32_t* GrScreenDitherRows() {
    const GrScreenMemory* memory = gMemory.Get();
    // Lends the buffer; the installed memory keeps ownership.
    return memory != nullptr ? memory->lineBuffer.get() : nullptr;
}

uint64_t GrScreenMemoryLength() {
    const GrScreenMemory* memory = gMemory.Get();
    return memory != nullptr ? memory->mappingLength : 0;
}

GrScreenContextCreator GrScreenContextFactory() {
    const GrScreenMemory* memory = gMemory.Get();
    return memory != nullptr ? memory->screenFactory : nullptr;
}

Platform::HookSlot<const GrDrawBracketHook*>& GrDrawBracketSlot() {
    // Built on the first call, so an installer running before main finds it constructed whatever
    // the initialisation order across source files.
    static Platform::HookSlot<const GrDrawBracketHook*> slot;
    return slot;
}

void GrBeep() {
    std::fputc(7, stdout);
    // Without a newline the byte could otherwise wait in the buffer.
    std::fflush(stdout);
}
