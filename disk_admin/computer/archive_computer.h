// The archive computer: the content of a backup archive, described by an archive facet, shown as
// disks and partitions. Its disks are archive_disk objects (placeholders for archived disks
// without information), their holders archive_partition_holder objects read from the facet; an
// archived disk's sectors are read on demand through its plain view, an arc_pln_disk over the
// facet's reader. The holder refresh never runs on it: its letters and tables are the archive's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/error.h"
#include "disk_admin/computer/archive_facet.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/holder/partition_holder.h"

class archive_computer : public da_computer {
public:
    // Takes the facet over.
    explicit archive_computer(archive_facet* facet);
    // Releases the facet (when destroy has not).
    ~archive_computer() override;

    // Releases the facet first.
    void destroy() override;
    [[nodiscard]] bool refreshes_holders() const override { return false; }

    [[nodiscard]] archive_facet* facet() const { return facet_; }
    [[nodiscard]] uint32_t last_group() const { return last_group_; }
    void set_last_group(uint32_t group) { last_group_ = group; }

private:
    void release_facet();

    archive_facet* facet_;
    uint32_t last_group_ = UINT32_MAX;
};

// The plain view of an archived disk: its sectors through the facet's reader.
class arc_pln_disk : public plain_disk {
public:
    // Last sector, sector size and geometry from the reader; present.
    explicit arc_pln_disk(std::shared_ptr<Fdisk::SimpleDisk> reader);

    // Through the reader; without one not supported.
    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    [[nodiscard]] uint64_t sector_offset() const override { return 0; }

private:
    std::shared_ptr<Fdisk::SimpleDisk> reader_;
};

class archive_disk : public stddisk {
public:
    // A disk of item in group: with a computer, filled from the facet's disk record of the item;
    // a placeholder takes only the facet's attribute of the item.
    archive_disk(archive_computer* computer, uint32_t item, uint32_t group, bool placeholder,
                 uint32_t number);
    ~archive_disk() override;

    // Through the plain view (made on demand); without one only the re-read succeeds.
    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    [[nodiscard]] uint32_t chain_length() const override { return number_; }
    [[nodiscard]] uint32_t nt_disk_signature() const override;
    [[nodiscard]] bool has_partition_table() const override { return has_table_; }
    [[nodiscard]] bool is_virtual() const override { return is_placeholder_; }

    [[nodiscard]] uint32_t item() const { return item_; }
    [[nodiscard]] uint32_t number() const { return number_; }
    [[nodiscard]] uint32_t group() const { return group_; }
    [[nodiscard]] bool readable() const { return readable_; }
    [[nodiscard]] bool view_unavailable() const { return view_unavailable_; }
    // Whether the record was read (its fields taken).
    [[nodiscard]] bool record_read() const { return record_read_; }
    // The record's first table flag: the disk shows its root table.
    [[nodiscard]] bool root_table_flag() const { return root_table_flag_; }
    // The existing plain view, or the one made now; null when the facet has no reader for it.
    [[nodiscard]] arc_pln_disk* plain_view();
    // The 16-byte name of the disk's archive (the name of its group), asked of the archive once
    // and kept with the disk, so that the address stays valid while the disk lives; null while the
    // disk belongs to no archive computer with a facet.
    [[nodiscard]] const uint8_t* archive_name();

private:
    void fill_from_record(archive_computer* computer);

    std::unique_ptr<arc_pln_disk> plain_view_;
    std::optional<std::array<uint8_t, 16>> archive_name_;
    bool has_table_ = false;
    bool is_placeholder_ = false;
    bool view_unavailable_ = false;
    bool readable_ = false;
    bool record_read_ = false;
    bool root_table_flag_ = false;
    uint32_t item_;
    uint32_t number_;
    uint32_t group_;
};

class archive_partition_holder : public partition_holder {
public:
    // A partition of item on the disk, read from the facet (without one it stays empty); not
    // yet in the disk's list.
    archive_partition_holder(archive_disk* disk, archive_facet* facet, uint32_t item,
                             void* context);
    // Leaves the disk's list.
    ~archive_partition_holder() override;

    [[nodiscard]] stddisk* disk() const override { return nullptr; }
    [[nodiscard]] stddisk* listing_disk() const override;
    // The partition's archived sectors through the facet's reader of the item (sector 0 the
    // partition's first); null when the facet has no reader for it.
    [[nodiscard]] std::unique_ptr<Fdisk::SimpleDisk> open_own_device() const override;
    [[nodiscard]] const uint8_t* volume_guid() const override { return info_.volume_id(); }
    [[nodiscard]] uint8_t letter(da_letter_scheme scheme) const override;
    [[nodiscard]] uint8_t stored_letter() const override { return stored_letter_; }
    [[nodiscard]] uint32_t type() const override { return info_.type(); }
    [[nodiscard]] const char* label_text() const override;
    [[nodiscard]] bool is_active() const override { return info_.active(); }
    [[nodiscard]] uint32_t hide_code() const override { return info_.hide_code(); }
    [[nodiscard]] bool is_primary() const override { return info_.primary(); }
    [[nodiscard]] bool is_used() const override { return info_.type() != 0; }
    void set_stored_letter(uint8_t letter) override { stored_letter_ = letter; }
    [[nodiscard]] uint32_t archive_state() const override;

    [[nodiscard]] uint32_t item() const { return item_; }
    // The facet that restores the partition and the archive disk it lies on.
    [[nodiscard]] archive_facet* facet() const { return facet_; }
    [[nodiscard]] archive_disk* owner() const { return owner_; }
    [[nodiscard]] const archive_partition_info& info() const { return info_; }
    [[nodiscard]] const Common::Error& read_error() const { return read_error_; }
    [[nodiscard]] const archive_fs_record& fs_record() const { return record_; }

private:
    archive_disk* owner_;
    archive_facet* facet_;
    uint32_t item_;
    archive_partition_info info_;
    uint8_t stored_letter_ = 0;
    Common::Error read_error_;
    archive_fs_record record_;
    std::string label_;
};

// A new archive computer filled from the facet (taken over; null makes an empty computer),
// registered.
[[nodiscard]] archive_computer* da_create_archive_computer(archive_facet* facet, void* context);
[[nodiscard]] bool is_archive_computer(const da_computer* computer);
[[nodiscard]] archive_facet* archive_facet_of(const da_computer* computer);
// -1 for other computers.
[[nodiscard]] uint32_t archive_last_group(const da_computer* computer);

[[nodiscard]] bool is_archive_disk(const stddisk* disk);
[[nodiscard]] arc_pln_disk* archive_plain_view(stddisk* disk);
[[nodiscard]] uint32_t archive_disk_group(const stddisk* disk);
[[nodiscard]] uint32_t archive_disk_item(const stddisk* disk);
[[nodiscard]] bool archive_disk_readable(const stddisk* disk);

[[nodiscard]] bool is_archive_partition(const holder* h);
[[nodiscard]] uint32_t archive_partition_item(const holder* h);
// An archive partition whose info begins with 0.
[[nodiscard]] bool archive_info_flag_clear(const holder* h);
