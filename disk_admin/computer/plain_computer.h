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
    // Gives the computer's own stage of the disk model back (model_computer_ids).
    ~plain_computer() override;

    [[nodiscard]] bool allows_changes() const override { return changes_allowed_ != 0; }
    // Deletes the holders of every disk (unless the computer keeps its tables), calls
    // before_destroy, then destroys as every computer does.
    void destroy() override;
    virtual void before_destroy() {}

    // Brings the volume holders up to date (volume_rescan.h).
    [[nodiscard]] bool rescan_volumes() override;
    // The computer's own computer of the disk model (da_model_computer).
    [[nodiscard]] Fdisk::LocalComputer* model_computer() override;

    [[nodiscard]] uint32_t probe_state() const { return probe_state_; }
    void set_probe_state(uint32_t state) { probe_state_ = state; }
    void set_changes_allowed(uint32_t value) { changes_allowed_ = value; }

    // Why the disk model's last refresh of this computer's volumes failed (no model computer, a
    // disk it could not process …); empty after a refresh that succeeded.
    [[nodiscard]] const Common::Error& model_refresh_error() const { return model_refresh_error_; }
    void set_model_refresh_error(Common::Error error) { model_refresh_error_ = std::move(error); }

    // Where the computer's own computer of the disk model stands: its stage and its id, 0 and 0
    // before the first refresh that found one (volume_rescan.h, da_model_computer).
    struct model_ids {
        uint32_t stage = 0;
        uint32_t computer = 0;
        bool own_stage = false;  // the stage was made for this computer and goes with it
    };
    [[nodiscard]] const model_ids& model_computer_ids() const { return model_ids_; }
    void set_model_computer_ids(const model_ids& ids) { model_ids_ = ids; }

private:
    model_ids model_ids_;
    Common::Error model_refresh_error_;
    uint32_t probe_state_ = 0;
    uint32_t changes_allowed_ = 1;
};
