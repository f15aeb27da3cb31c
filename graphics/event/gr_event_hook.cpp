/*
 * Keeps the hook in one function-local slot, made at first use, which setter and getter share.
 */
#include "graphics/event/gr_event_hook.h"

Platform::HookSlot<GrEventHook>& GrEventHookSlot() {
    static Platform::HookSlot<GrEventHook> slot;
    return slot;
}

void GrSetEventHook(GrEventHook hook) {
    (void)GrEventHookSlot().Set(hook);
}

GrEventHook GrCurrentEventHook() {
    return GrEventHookSlot().Get();
}
