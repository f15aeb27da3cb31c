// Process-wide services of the local file layer: the working directory and its object, the
// program's own executable path, wall-clock milliseconds, the directory-provider hook and the
// share-prompt hook.
#pragma once

#include <cstdint>
#include <string>

class posix_dir;
class rio_dir;

// The working directory at first use ("/" when it cannot be read), computed once.
[[nodiscard]] const std::string& working_directory();

// The posix_dir of working_directory, kept for the rest of the run. Like every file object it is
// used by one thread at a time; code that runs on several threads makes its own posix_dir of
// working_directory.
[[nodiscard]] posix_dir* current_posix_dir();

// The program's own executable path (the target of /proc/self/exe, each byte widened to one
// code unit; empty when it cannot be read), computed once.
[[nodiscard]] const char16_t* executable_path();

// Wall-clock time in milliseconds since 1970 (the platform's wall clock, which a test can fix).
[[nodiscard]] int64_t current_time_ms();

// An installable provider of a directory; with none installed the hook answers null.
using directory_provider = rio_dir* (*)();
void set_directory_provider(directory_provider provider);
[[nodiscard]] rio_dir* call_directory_hook();

// The share-prompt hook: asked with the UNC-style name of a network host or share, it answers
// whether to go on. A per-thread value overrides the process-wide one.
using share_prompt = bool (*)(const char16_t* uncName);
// Replaces the process-wide value (processWide true) or the calling thread's; returns the
// previous one.
share_prompt set_share_prompt(share_prompt prompt, bool processWide);
[[nodiscard]] share_prompt get_share_prompt();
