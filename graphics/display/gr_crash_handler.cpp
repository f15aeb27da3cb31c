#include "graphics/display/gr_crash_handler.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/screen/gr_crash_report.h"

namespace {

constexpr size_t kSignalStack = 64 * 1024;

struct Handlers {
    struct sigaction previousSegv {};
    struct sigaction previousUser1 {};
    stack_t previousStack{};
    bool installed = false;
};

Handlers& Installed() {
    static Handlers handlers;
    return handlers;
}

// The probe pipe of the report: made before any fault, since the handler may not make it.
std::atomic<int> gProbeRead{-1};
std::atomic<int> gProbeWrite{-1};

void Ignore(int) {}

}  // namespace

void GrCrashHandler(int, siginfo_t* info, void* context) {
    // The console first, so that the report can be read there.
    if (GrKeyboard* keyboard = GrProgramKeyboard()) {
        keyboard->restoreConsoleFromSignal();
    }
    GrWriteCrashReport(STDERR_FILENO, GrRegistersOf(info, context), GrThreadStack(),
                       gProbeRead.load(), gProbeWrite.load());
    std::abort();
}

void GrInstallSignalHandlers() {
    Handlers& handlers = Installed();
    if (handlers.installed) {
        return;
    }
    GrNoteThreadStack();
    if (gProbeRead.load() < 0) {
        int probe[2];
        if (::pipe2(probe, O_CLOEXEC | O_NONBLOCK) == 0) {
            gProbeRead.store(probe[0]);
            gProbeWrite.store(probe[1]);
        }
    }
    // Kept for the program: a signal may still arrive on it while the handler is replaced.
    static const std::unique_ptr<char[]> stack(new char[kSignalStack]);
    stack_t own{};
    own.ss_sp = stack.get();
    own.ss_size = kSignalStack;
    ::sigaltstack(&own, &handlers.previousStack);

    struct sigaction crash {};
    crash.sa_sigaction = GrCrashHandler;
    crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&crash.sa_mask);
    ::sigaction(SIGSEGV, &crash, &handlers.previousSegv);
    struct sigaction user {};
    user.sa_handler = Ignore;
    sigemptyset(&user.sa_mask);
    ::sigaction(SIGUSR1, &user, &handlers.previousUser1);
    handlers.installed = true;
}

void GrRemoveSignalHandlers() {
    Handlers& handlers = Installed();
    if (!handlers.installed) {
        return;
    }
    ::sigaction(SIGSEGV, &handlers.previousSegv, nullptr);
    ::sigaction(SIGUSR1, &handlers.previousUser1, nullptr);
    ::sigaltstack(&handlers.previousStack, nullptr);
    handlers.installed = false;
}
