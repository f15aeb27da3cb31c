// local_computer: the computer of the machine the program runs on. Its first probe prepares the
// Linux side (local_environment.h), reads the BIOS disk order once per process and makes sure
// the change listener runs; its disks are the whole disks of the device table, opened as disk_u
// objects. While the listener runs, the changes its disks and volumes report are posted as
// change messages and applied by the listener under the DA lock. Volume handlers, free letters
// and the media drives' letters come from the current volume mounter.
#pragma once

#include <cstdint>

#include "disk_admin/computer/plain_computer.h"

class local_computer : public plain_computer {
public:
    // Probed, with the change listener running: change reports become messages.
    static constexpr uint32_t kListening = 4;

    local_computer() = default;
    // The disks go first: they still name the computer.
    ~local_computer() override;
    // No longer the local computer (under the DA lock, so the change listener never applies a
    // message to a computer that is going), then destroyed as a plain computer.
    void destroy() override;

    [[nodiscard]] vol_handler* create_volume_handler() override;
    [[nodiscard]] bool discover_disks(uint32_t flags) override;
    // false only when the Linux side cannot be prepared.
    [[nodiscard]] bool probe(uint32_t flags) override;
    // false without a volume mounter (the volumes are then not rescanned).
    [[nodiscard]] bool rescan_volumes() override;
    // The highest id of the device table's disk map after a fresh disk scan; false until
    // probed.
    [[nodiscard]] bool disk_count(uint32_t* count) override;
    // The disk of the device id: null for RAID members, excluded, removable and virtual
    // devices (a virtual device's disk stays open in the table).
    [[nodiscard]] stddisk* create_disk(uint32_t number) override;
    // The mounter's free letters, bit 0 for C.
    [[nodiscard]] uint32_t letter_mask() const override;
    void mark_disks_changed_and_notify() override;
    void mark_volumes_changed_and_notify() override;
    void mark_disk_changed_and_notify(uint32_t disk_number) override;
    void mark_range_changed_and_notify(uint32_t disk_number, uint64_t first,
                                       uint64_t count) override;
    void mark_volume_changed_and_notify(uint32_t volume_number) override;
    // The media drives take their letters once, until the computer goes.
    void after_letters() override;
    // Closes the virtual devices' disks and releases the mounter's letters.
    void before_destroy() override;

private:
    bool removable_scanned_ = false;
};

// The local computer's maker (the default one of da_get_local_computer).
[[nodiscard]] da_computer* make_local_computer(uint32_t flags);
