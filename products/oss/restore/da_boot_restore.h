// The execution of the pending operations together with the boot repair: the layer's execute
// routine is given a callback object that records the disks before the first operation and
// repairs the copied systems after the last one.
#pragma once

#include <memory>

#include "disk_admin/ops/da_journal_replay.h"

namespace oss {
class boot_restore;
}

class da_api_boot_restore_impl : public da_api_boot_restore {
public:
    da_api_boot_restore_impl();
    ~da_api_boot_restore_impl() override;
    da_api_boot_restore_impl(const da_api_boot_restore_impl&) = delete;
    da_api_boot_restore_impl& operator=(const da_api_boot_restore_impl&) = delete;

    // Shows the repair the disks as they are, before the pending operations, then brings the
    // model and the selection back. Nothing is thrown out of either callback.
    void before_execute() override;
    // Repairs the copied systems over the disks as the operations left them.
    void after_execute() override;

private:
    std::unique_ptr<oss::boot_restore> restore_;
};

// Executes the pending operations of the layer with the boot repair.
void da_apply_with_boot_restore();
