/*
 * Serves process-wide values and hooks to the file layer. The working directory and the executable
 * path are function-local statics, computed on first call and then fixed, so a later chdir does
 * not change them. The prompt hook has a process-wide slot and a per-thread value, and lookups try
 * the thread's first.
 */
#include "common/file/process_paths.h"

#include <unistd.h>

#include <string>

#include "common/file/posix_dir.h"
#include "common/ustring.h"
#include "platform/clock.h"
#include "platform/hook_slot.h"

const std::string& working_directory() {
    static const std::string path = [] {
        char buffer[4096];
        const char* cwd = ::getcwd(buffer, sizeof(buffer));
        return cwd != nullptr ? std::string(cwd) : std::string("/");
    }();
    return path;
}

posix_dir* current_posix_dir() {
    // Never deleted, so the pointer stays valid even while other statics are being destroyed at
    // exit.
    static posix_dir* instance = new posix_dir(working_directory());
    return instance;
}

const char16_t* executable_path() {
    // The process's own link, not a path of the boot medium: never resolved against the path
    // root.
    static const UString path = [] {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        UString wide;
        // readlink adds no terminator, so n alone bounds the copy; on failure n is -1 and the text
        // stays empty. The uint8_t step stops sign extension: byte 0xC3 becomes 0x00C3, not
        // 0xFFC3.
        for (ssize_t i = 0; i < n; ++i) {
            wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(buffer[i])));
        }
        return wide;
    }();
    return path.c_str();
}

int64_t current_time_ms() {
    return Platform::WallClockMilliseconds();
}

namespace {

Platform::HookSlot<directory_provider> gDirectoryProvider;
Platform::HookSlot<share_prompt> gSharePrompt;
// The thread's value as its bitwise complement, so that an empty slot (0) reads as "not set".
thread_local uintptr_t tThreadSharePrompt = 0;

}  // namespace

void set_directory_provider(directory_provider provider) {
    (void)gDirectoryProvider.Set(provider);
}

rio_dir* call_directory_hook() {
    // Read once, so the null test and the call use the same pointer.
    const directory_provider provider = gDirectoryProvider.Get();
    return provider != nullptr ? provider() : nullptr;
}

share_prompt set_share_prompt(share_prompt prompt, bool processWide) {
    if (processWide) {
        return gSharePrompt.Set(prompt);
    }
    const uintptr_t old = tThreadSharePrompt;
    // A null prompt is stored as all ones, which still counts as set and hides the process-wide
    // prompt for this thread.
    tThreadSharePrompt = ~reinterpret_cast<uintptr_t>(prompt);
    return old != 0 ? reinterpret_cast<share_prompt>(~old) : nullptr;
}

share_prompt get_share_prompt() {
    if (tThreadSharePrompt != 0) {
        return reinterpret_cast<share_prompt>(~tThreadSharePrompt);
    }
    return gSharePrompt.Get();
}
