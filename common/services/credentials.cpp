/*
 * Keeps one callback for the process and one per thread; setting either answers the previous value
 * of that same slot.
 */
#include "common/services/credentials.h"

#include "platform/hook_slot.h"

namespace Common {
namespace {

Platform::HookSlot<CredentialsCallback> g_processWide;
thread_local CredentialsCallback t_own = nullptr;

}  // namespace

CredentialsCallback set_credentials_callback(CredentialsCallback function, bool processWide) {
    if (processWide)
        return g_processWide.Set(function);
    const CredentialsCallback previous = t_own;
    // Null removes the thread's own function, and lookups fall back to the process-wide one.
    t_own = function;
    return previous;
}

CredentialsCallback credentials_callback() {
    return t_own != nullptr ? t_own : g_processWide.Get();
}

}  // namespace Common
