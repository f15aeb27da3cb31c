// table_holder: the holder of one partition table, the MBR (a disk's root table, without parent)
// or an extended boot record. Its four entries point to the partition holders and to the tables
// of the next extended boot records. A table holder covers one sector.
#pragma once

#include <array>
#include <cstdint>

#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/partition_entry.h"

class table_holder : public holder {
public:
    // The table at sector start, in slot index of its parent; the entries empty.
    table_holder(stddisk* disk, uint64_t start, uint8_t index, table_holder* parent);
    // A copy of another table for a new tree: its entries without their holders, its read mark,
    // not modified.
    table_holder(stddisk* disk, const table_holder& other, table_holder* parent);

    [[nodiscard]] partition_entry* entries() override { return entries_.data(); }
    using holder::entries;
    [[nodiscard]] partition_entry& entry(uint32_t slot) { return entries_[slot]; }
    [[nodiscard]] const partition_entry& entry(uint32_t slot) const { return entries_[slot]; }
    // Index 0 of a primary table: its slot in the MBR plus 1.
    [[nodiscard]] uint32_t partition_number(uint32_t index) const override;
    [[nodiscard]] bool is_modified() const override { return modified_; }
    [[nodiscard]] bool is_plain() const override { return false; }
    [[nodiscard]] bool is_table() const override { return true; }
    [[nodiscard]] bool is_read() const override { return read_; }
    [[nodiscard]] bool is_used() const override { return true; }
    void set_modified(bool on) override { modified_ = on; }
    void accept_table() override;
    void mark_read() override { read_ = true; }

    // What the partition walker notes while it is inside the table: a table below it was edited,
    // so the links above are brought into line with the chain; and which of its links took over
    // from an extended boot record that was removed. Cleared when the walk enters the table.
    [[nodiscard]] bool chain_changed() const { return chain_changed_; }
    void set_chain_changed() { chain_changed_ = true; }
    [[nodiscard]] bool link_taken_over(uint32_t slot) const {
        return (links_taken_over_ & (1u << slot)) != 0;
    }
    void set_link_taken_over(uint32_t slot) {
        links_taken_over_ |= static_cast<uint8_t>(1u << slot);
    }
    void clear_walk_marks() {
        chain_changed_ = false;
        links_taken_over_ = 0;
    }

private:
    bool read_ = false;
    bool modified_ = false;
    bool chain_changed_ = false;
    uint8_t links_taken_over_ = 0;
    std::array<partition_entry, Fdisk::Mbr::kSlotCount> entries_{};
};

// The holder as a table, or null.
[[nodiscard]] inline table_holder* as_table(holder* h) {
    return h != nullptr && h->is_table() ? static_cast<table_holder*>(h) : nullptr;
}
[[nodiscard]] inline const table_holder* as_table(const holder* h) {
    return h != nullptr && h->is_table() ? static_cast<const table_holder*>(h) : nullptr;
}
