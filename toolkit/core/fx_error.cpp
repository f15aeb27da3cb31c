/*
 * Sends fatal errors down one path and plain messages down another. fxerror and fxassertfail
 * format their text and pass it to Fatal, which tries the installed handler and then falls through
 * to fxfatal, which never returns. Warnings, notes and traces go straight to the error stream and
 * come back to the caller. The two hooks and the trace level are shared by the whole program.
 */
#include "toolkit/core/fx_error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

Platform::HookSlot<FXFatalHandler> gHandler;
Platform::HookSlot<FXShutdownStep> gShutdown;
// Relaxed access is enough, since the level guards no other data.
std::atomic<int32_t> gTraceLevel{0};

// Fatal texts are formatted into a fixed buffer: the program may be out of memory.
constexpr size_t kFatalText = 2048;

[[noreturn]] void Fatal(const char* message) {
    FXFatalHandler handler = gHandler.Get();
    if (handler != nullptr) {
        // A handler may leave by throwing; if it returns, control drops to fxfatal, which keeps
        // the noreturn promise.
        handler(message);
    }
    fxfatal(message);
}

void Print(const char* format, va_list arguments) {
    std::vfprintf(stderr, format, arguments);
    std::fflush(stderr);
}

}  // namespace

Platform::HookSlot<FXFatalHandler>& fxfatalhandlerslot() {
    return gHandler;
}

Platform::HookSlot<FXShutdownStep>& fxshutdownstepslot() {
    return gShutdown;
}

FXFatalHandler fxsetfatalhandler(FXFatalHandler handler) {
    return gHandler.Set(handler);
}

FXShutdownStep fxsetshutdownstep(FXShutdownStep step) {
    return gShutdown.Set(step);
}

void fxfatal(const char* message) {
    // Taken once: a second fatal error inside the shutdown step does not run it again.
    FXShutdownStep step = gShutdown.Set(nullptr);
    if (step != nullptr) {
        step();
    }
    // fputs prints the text as it stands, so a percent sign in an already formatted message is not
    // read again as a format.
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::abort();
}

void fxerror(const char* format, ...) {
    char message[kFatalText];
    va_list arguments;
    va_start(arguments, format);
    // Longer texts are cut to 2047 characters and still end in a NUL.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    Fatal(message);
}

void fxassertfail(const char* expression, const char* file, int32_t line) {
    char message[kFatalText];
    std::snprintf(message, sizeof(message), "%s:%d: FXASSERT(%s) failed.\n", file, line,
                  expression);
    Fatal(message);
}

void fxwarning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Print(format, arguments);
    va_end(arguments);
}

void fxnote(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Print(format, arguments);
    va_end(arguments);
}

void fxtracef(int32_t level, const char* format, ...) {
    // The level must be strictly below the threshold: at the starting threshold of 0, level 0 is
    // silent and level -1 prints.
    if (level >= gTraceLevel.load(std::memory_order_relaxed)) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    Print(format, arguments);
    va_end(arguments);
}

int32_t fxgettracelevel() {
    return gTraceLevel.load(std::memory_order_relaxed);
}

void fxsettracelevel(int32_t level) {
    gTraceLevel.store(level, std::memory_order_relaxed);
}
