#include "platform/power.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/path_root.h"

extern char** environ;

namespace Platform {
namespace {

// Runs the command by its absolute path with no arguments, without a shell, and waits for it.
class DefaultPowerSeam final : public PowerSeam {
public:
    void RunCommand(PowerAction action) override {
        const std::string path = ResolvePath(PowerCommand(action));
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        const pid_t child = ::fork();
        if (child == 0) {
            sigset_t none;
            sigemptyset(&none);
            pthread_sigmask(SIG_SETMASK, &none, nullptr);
            ::execve(path.c_str(), argv, environ);
            ::_exit(127);
        }
        if (child < 0) {
            return;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    [[noreturn]] void EndProcess(int status) override { std::exit(status); }
};

DefaultPowerSeam g_default;
SeamSlot<PowerSeam> g_slot{g_default};

}  // namespace

const char* PowerCommand(PowerAction action) noexcept {
    return action == PowerAction::kReboot ? "/sbin/reboot" : "/sbin/poweroff";
}

SeamSlot<PowerSeam>& PowerSeam::Slot() noexcept {
    return g_slot;
}

PowerSeam& GetPowerSeam() noexcept {
    return g_slot.Get();
}

PowerSeam* SetPowerSeam(PowerSeam* seam) noexcept {
    return g_slot.Set(seam);
}

void PowerRecorder::RunCommand(PowerAction action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(action);
}

void PowerRecorder::EndProcess(int status) {
    {
        std::lock_guard lock(mutex_);
        statuses_.push_back(status);
    }
    throw ProcessEnded{status};
}

std::vector<PowerAction> PowerRecorder::Actions() const {
    std::lock_guard lock(mutex_);
    return actions_;
}

std::vector<int> PowerRecorder::EndStatuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

}  // namespace Platform
