// The seam through which the program restarts or powers off the machine. The default seam runs
// the boot medium's command by its absolute path (resolved against the path root, without a
// shell) and ends the process. Test processes start with a seam that fails the test instead; a
// test that restarts or powers off installs a PowerRecorder, which only records what was asked,
// so no test can restart the machine it runs on.
#pragma once

#include <mutex>
#include <vector>

#include "platform/seam.h"

namespace Platform {

enum class PowerAction { kReboot, kPowerOff };

// The boot medium's command for the action: "/sbin/reboot" or "/sbin/poweroff".
[[nodiscard]] const char* PowerCommand(PowerAction action) noexcept;

class PowerSeam {
public:
    virtual ~PowerSeam() = default;
    // The slot of the seam in force (ScopedPowerSeam installs one for a scope).
    static SeamSlot<PowerSeam>& Slot() noexcept;
    // Carries out the action (the default runs its command and waits for it).
    virtual void RunCommand(PowerAction action) = 0;
    // Ends the process with the status; does not return.
    [[noreturn]] virtual void EndProcess(int status) = 0;
};

// The seam in force: the installed one, or the default.
[[nodiscard]] PowerSeam& GetPowerSeam() noexcept;
// Installs a seam (null restores the default); returns the one installed before (null for the
// default). The caller keeps the seam alive while it is installed.
PowerSeam* SetPowerSeam(PowerSeam* seam) noexcept;

// A seam that records the actions and, instead of ending the process, throws ProcessEnded.
class PowerRecorder : public PowerSeam {
public:
    struct ProcessEnded {
        int status;
    };

    void RunCommand(PowerAction action) override;
    [[noreturn]] void EndProcess(int status) override;

    [[nodiscard]] std::vector<PowerAction> Actions() const;
    [[nodiscard]] std::vector<int> EndStatuses() const;

private:
    mutable std::mutex mutex_;
    std::vector<PowerAction> actions_;
    std::vector<int> statuses_;
};

// Installs a seam for the length of a scope.
using ScopedPowerSeam = ScopedSeam<PowerSeam>;

}  // namespace Platform
