// plain_disk: the disk with an MBR partition table, from which every real disk kind derives
// (the Linux block-device disks, the emulated disk, the plain view of an archive disk). It adds
// the BIOS disk table's entry, the CHS-limit cache, the boot-overlay mark (split_sector0), the
// creation flags of the holder refresh, the roots of the current and the original partition
// table, the stored boot entry, the NT disk signature and the pending and committed attribute
// bytes, and it writes the MBR's boot code and signature.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "disk_admin/device/bios_disk_entry.h"
#include "disk_admin/disk/stddisk.h"

class plain_disk : public stddisk {
public:
    // Attribute bytes until they are detected.
    static constexpr uint8_t kSchemeUndetected = 0xBB;
    static constexpr uint8_t kDefaultDiskType = 2;

    // What write_mbr_code takes from its source or sets.
    static constexpr uint32_t kMbrBootEntry = 1;        // bytes 426-439 from the source
    static constexpr uint32_t kMbrSourceSignature = 2;  // bytes 440-443 from the source
    static constexpr uint32_t kMbrFreshSignature = 4;   // a new signature unique in the computer
    static constexpr uint32_t kMbrSourceBytes444 = 8;   // bytes 444-445 from the source
    static constexpr uint32_t kMbrGivenSignature = 16;  // the value given

    // Where the MBR keeps its parts.
    static constexpr uint32_t kBootCodeEnd = 426;
    static constexpr uint32_t kSignatureOffset = 440;
    static constexpr uint32_t kTableOffset = 446;
    static constexpr uint32_t kMarkerOffset = 510;
    static constexpr uint32_t kMbrSize = 512;

    plain_disk() = default;

    // Deletes both table trees with the disk, unless someone took them before.
    ~plain_disk() override;

    void commit_pending_state() override;
    // Empties the holder list; the plain copies in it are deleted, the others belong to the table
    // tree.
    void clear_holders() override;
    // Empties the holder list and deletes the current tree.
    void destroy_current_table() override;
    void revert_pending_state() override;
    [[nodiscard]] const bios_disk_entry* bios_disk_text() const override {
        return bios_entry_.get();
    }
    [[nodiscard]] const uint8_t* bios_disk_id() const override {
        return bios_disk_id_ ? bios_disk_id_->data() : nullptr;
    }
    [[nodiscard]] bool split_sector0() const override { return split_sector0_; }
    [[nodiscard]] uint64_t chs_limit_cached() const override { return chs_limit_; }
    [[nodiscard]] table_holder* current_root() const override { return current_table_; }
    [[nodiscard]] da_boot_entry* boot_entry() override { return &boot_entry_; }
    [[nodiscard]] table_holder** current_table() override { return &current_table_; }
    [[nodiscard]] table_holder** original_table() override { return &original_table_; }
    [[nodiscard]] uint8_t aux_flag() const override { return aux_flag_; }
    [[nodiscard]] uint32_t nt_disk_signature() const override { return nt_disk_signature_; }
    [[nodiscard]] uint32_t state_flags() const override { return state_flags_; }
    [[nodiscard]] bool foreign_volumes() const override { return foreign_volumes_; }
    [[nodiscard]] uint8_t scheme_code() const override { return scheme_code_; }
    [[nodiscard]] uint8_t disk_type() const override { return disk_type_; }
    [[nodiscard]] bool geometry_from_bios() const override { return geometry_from_bios_; }
    [[nodiscard]] bool has_partition_table() const override { return true; }
    [[nodiscard]] bool can_create() const override { return can_create_; }
    [[nodiscard]] bool can_create_more() const override { return can_create_more_; }
    [[nodiscard]] bool boot_entry_present() const override { return boot_entry_present_; }
    [[nodiscard]] bool primary_slot_free() const override { return primary_slot_free_; }
    [[nodiscard]] bool allows_changes() const override { return true; }
    [[nodiscard]] bool pending_state_unchanged() const override {
        return scheme_code_ == original_scheme_code_;
    }
    void set_split_sector0(bool on) override { split_sector0_ = on; }
    void set_can_create(bool on) override { can_create_ = on; }
    void set_can_create_more(bool on) override { can_create_more_ = on; }
    void set_boot_entry_present(bool on) override { boot_entry_present_ = on; }
    void set_aux_flag(uint8_t value) override { aux_flag_ = value; }
    void set_nt_disk_signature(uint32_t signature) override { nt_disk_signature_ = signature; }
    void set_primary_slot_free(bool on) override { primary_slot_free_ = on; }
    void set_state_flags(uint32_t flags) override { state_flags_ = flags; }
    void set_foreign_volumes(bool on) override { foreign_volumes_ = on; }
    void set_scheme_code(uint8_t code) override { scheme_code_ = code; }
    void set_disk_type(uint8_t type) override { disk_type_ = type; }
    virtual void set_current_root(table_holder* root) { current_table_ = root; }

    [[nodiscard]] uint8_t original_scheme_code() const { return original_scheme_code_; }
    [[nodiscard]] uint8_t original_disk_type() const { return original_disk_type_; }

    // The disk's entry of the BIOS disk table (copied; null for none) and, when the entry marks
    // it valid, its 16-byte value.
    void set_bios_entry(const bios_disk_entry* entry);
    void set_geometry_from_bios(bool on) { geometry_from_bios_ = on; }
    // The cached last sector that CHS addresses reach; 0 until computed.
    void set_chs_limit_cache(uint64_t last) { chs_limit_ = last; }

    // Reads sector 0 into the shared sector buffer and takes the disk signature from it; false
    // when the read fails.
    [[nodiscard]] bool read_nt_signature();
    // Rewrites the MBR's parts outside the partition table: with a source (a 512-byte MBR image)
    // the boot code (bytes 0-425) and the marker (510-511), and by the flags above the boot-entry
    // record, the disk signature and bytes 444-445. The partition table (446-509) and, on a
    // larger sector, the bytes after the first 512 stay as read. A flag that needs the source
    // fails without one, and nothing is written. After a new signature the disk takes it.
    [[nodiscard]] bool write_mbr_code(const uint8_t* source, uint32_t flags, uint32_t value);
    // Gives the disk a fresh signature when another disk of its computer has the same one; out
    // is the signature the disk has afterwards. The disk is held for the write (without asking
    // about failed sectors); a disk that cannot be held is left as it is (false).
    [[nodiscard]] bool renew_duplicate_signature(uint32_t& out);
    // Whether another disk of the computer has the disk's signature (nothing is read or written).
    [[nodiscard]] bool has_duplicate_signature() const {
        return signature_taken_elsewhere(nt_disk_signature_);
    }

private:
    void destroy_tables();
    // Takes the signature from the shared sector buffer; tells the disk when another disk of the
    // computer has it too.
    void take_signature();
    [[nodiscard]] bool signature_taken_elsewhere(uint32_t signature) const;
    // Reads sector 0 into the shared sector buffer.
    [[nodiscard]] bool read_sector0();

    bool geometry_from_bios_ = true;
    std::unique_ptr<bios_disk_entry> bios_entry_;
    std::unique_ptr<std::array<uint8_t, 16>> bios_disk_id_;
    uint64_t chs_limit_ = 0;
    bool split_sector0_ = false;
    bool can_create_ = false;
    bool can_create_more_ = false;
    bool primary_slot_free_ = false;
    table_holder* current_table_ = nullptr;
    table_holder* original_table_ = nullptr;
    da_boot_entry boot_entry_;
    bool boot_entry_present_ = false;
    uint8_t aux_flag_ = 0;
    uint32_t nt_disk_signature_ = 0;
    uint8_t original_scheme_code_ = kSchemeUndetected;
    uint8_t original_disk_type_ = kDefaultDiskType;
    uint8_t scheme_code_ = kSchemeUndetected;
    uint8_t disk_type_ = kDefaultDiskType;
    uint32_t state_flags_ = 0;
    bool foreign_volumes_ = false;
};
