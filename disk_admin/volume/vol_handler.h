// vol_handler: the content of one partition as a sector device over the partition's range (a
// smart_op_disk, so its transfers retry as the disks' do), the place where the partition is taken
// for an operation, and the anchor of its volume id and drive letter. Holders refer to it through
// counted references: each holder that stands for the partition holds one, and the handler is
// deleted with the last. Every root table gets one for the whole disk.
//
// What is declared here is the handle the holders and the partition walker use: the fields, the
// counted reference and the device operations; the handler kinds and the take and release of a
// volume complete it.
#pragma once

#include <cstdint>

#include "disk_admin/disk/smart_op_disk.h"

class vol_handler : public smart_op_disk {
public:
    // Bits of flags.
    static constexpr uint32_t kTaken = 1;      // taken for an operation
    static constexpr uint32_t kKeptTaken = 2;  // taken until the run ends
    static constexpr uint32_t kIgnoreAll = 4;  // taken in ignore-all mode, without the lock
    static constexpr uint32_t kCheckOnly = 8;  // a check-only take
    // Values of open_mode.
    static constexpr uint32_t kLeaveOpenMode = 2;

    // One reference (the creator's); 512-byte sectors; nothing taken unless the flags say so.
    explicit vol_handler(uint32_t flags = 0);
    ~vol_handler() override;

    // The transfer over the device's sectors, with the layer's retry.
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;
    [[nodiscard]] da_computer* computer() const override { return nullptr; }
    [[nodiscard]] uint32_t serial_id() const override { return disk_serial_; }
    [[nodiscard]] uint32_t question_word() const override { return volume_link_; }
    [[nodiscard]] uint64_t sector_offset() const override { return first_sector_; }
    virtual void set_volume_link(uint32_t value) { volume_link_ = value; }
    // The class bits of the handler's kind; bit value 2 marks a volume that must be locked
    // before any other. No kind of this system has it.
    [[nodiscard]] virtual uint32_t handler_class() const { return 0; }

    // The counted reference: add_ref adds one, release drops one and deletes the handler with
    // the last.
    void add_ref() { ++refcount_; }
    void release();
    [[nodiscard]] uint32_t refcount() const { return refcount_; }

    [[nodiscard]] uint64_t first_sector() const { return first_sector_; }
    void set_first_sector(uint64_t sector) { first_sector_ = sector; }
    void set_disk_serial(uint32_t serial) { disk_serial_ = serial; }
    [[nodiscard]] bool ignored() const { return ignored_; }
    void set_ignored(bool on) { ignored_ = on; }
    [[nodiscard]] uint32_t flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }
    [[nodiscard]] uint32_t held_word() const { return held_word_; }
    void set_held_word(uint32_t value) { held_word_ = value; }
    [[nodiscard]] uint32_t volume_link() const { return volume_link_; }
    [[nodiscard]] uint32_t open_mode() const { return open_mode_; }
    void set_open_mode_value(uint32_t mode) { open_mode_ = mode; }
    [[nodiscard]] bool kept_mark() const { return kept_mark_; }
    void set_kept_mark(bool on) { kept_mark_ = on; }

private:
    uint64_t first_sector_ = 0;
    uint32_t disk_serial_ = 0;
    bool ignored_ = false;
    uint32_t flags_;
    uint32_t held_word_ = 0;
    uint32_t volume_link_ = 0;
    uint32_t refcount_ = 1;
    uint32_t open_mode_ = kLeaveOpenMode;
    bool kept_mark_;
};

// The handler of a partition on a dynamic or GPT disk when the computer asks for one: its volume
// always counts as open, so that taking it always has to lock it.
class ldm_stub_vol_handler : public vol_handler {
public:
    ldm_stub_vol_handler() : vol_handler(0) {}
    [[nodiscard]] uint64_t device_handle() const override { return 1; }
};
