// The toolkit's event hook: the one function the toolkit installs to receive window events
// (kGrWindowCreated to kGrWindowUnmapped), exposes (kGrExpose) and layout changes
// (kGrLayoutChanged), called by the window tree and the keyboard with the global GUI lock held.
#pragma once

#include "platform/hook_slot.h"

struct GrEvent;

using GrEventHook = void (*)(const GrEvent& event);

// The slot of the hook (Platform::ScopedHook installs one for a scope); empty at start.
[[nodiscard]] Platform::HookSlot<GrEventHook>& GrEventHookSlot();
void GrSetEventHook(GrEventHook hook);
// The installed hook, or null.
[[nodiscard]] GrEventHook GrCurrentEventHook();
