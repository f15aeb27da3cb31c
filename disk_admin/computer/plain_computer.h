// plain_computer: a computer whose disks are plain disks read from devices (the local and the
// emulated computer). It adds the probe state and whether the computer allows changes, and on
// destruction deletes the holders of its disks.
#pragma once

#include <cstdint>
#include <utility>

#include "common/error.h"
#include "disk_admin/computer/da_computer.h"

class plain_computer : public da_computer {
public:
    // The computer counts as probed from this probe state on.
    static constexpr uint32_t kProbed = 3;

    plain_computer() = default;

    [[nodiscard]] bool allows_changes() const override { return changes_allowed_ != 0; }
    // Deletes the holders of every disk (unless the computer keeps its tables), calls
    // before_destroy, then destroys as every computer does.
    void destroy() override;
    virtual void before_destroy() {}

    // Brings the volume holders up to date (volume_rescan.h).
    [[nodiscard]] bool rescan_volumes() override;

    [[nodiscard]] uint32_t probe_state() const { return probe_state_; }
    void set_probe_state(uint32_t state) { probe_state_ = state; }
    void set_changes_allowed(uint32_t value) { changes_allowed_ = value; }

    // Why the disk model's last refresh of this computer's volumes failed (no model computer, a
    // disk it could not process …); empty after a refresh that succeeded.
    [[nodiscard]] const Common::Error& model_refresh_error() const { return model_refresh_error_; }
    void set_model_refresh_error(Common::Error error) { model_refresh_error_ = std::move(error); }

private:
    Common::Error model_refresh_error_;
    uint32_t probe_state_ = 0;
    uint32_t changes_allowed_ = 1;
};
