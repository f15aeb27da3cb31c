// The computers workspace over the disk-administration layer. Every object holds only the id of
// its computer, disk or partition in the layer; each operation selects that object first and
// reads its values by id, so the layer's selection moves with every call. Callers bracket a
// series of calls with save_selection and restore_selection.
#pragma once

#include <cstdint>
#include <memory>

#include "products/oss/workspace/workspace_base.h"

namespace oss {

// Error codes of the workspace's sector I/O.
inline constexpr uint32_t kErrorPartitionIo = 0x600064;
inline constexpr uint32_t kErrorSmartLock = 0x600065;
inline constexpr uint32_t kErrorNoDiskObject = 0x600066;
// The layer refused to give the disk its new identity (sector 0 not written).
inline constexpr uint32_t kErrorIdentityNotApplied = 0x600067;

class da1_object_creator;

class da1_computers_workspace : public computers_workspace_base {
public:
    explicit da1_computers_workspace(const da1_object_creator& creator) : creator_(creator) {}
    [[nodiscard]] std::unique_ptr<computers_workspace> clone() override;
    [[nodiscard]] std::unique_ptr<computer_iterator> computers() override;
    // Saves the recording flag and the selection (computer, disk, partition, numbering and
    // lettering) on the layer's save stack and suspends journal recording.
    void save_selection() override;
    // Takes the six saved values back, the recording flag last.
    void restore_selection() override;
    void suspend_recording() override;

private:
    const da1_object_creator& creator_;
};

class da1_computer_iterator : public computer_iterator {
public:
    explicit da1_computer_iterator(const da1_object_creator& creator);
    [[nodiscard]] bool valid() override { return computer_ != 0; }
    void next() override;
    [[nodiscard]] std::unique_ptr<computer_info> current() override;

private:
    const da1_object_creator& creator_;
    uint32_t computer_ = 0;  // the current computer's id, 0 at the end
};

class da1_disk_iterator : public disk_iterator {
public:
    da1_disk_iterator(const da1_object_creator& creator, uint32_t computer);
    [[nodiscard]] bool valid() override { return disk_ != 0; }
    void next() override;
    [[nodiscard]] std::unique_ptr<disk_info> current() override;

private:
    void step();
    const da1_object_creator& creator_;
    uint32_t computer_;
    uint32_t disk_ = 0;
    bool ended_ = false;
};

class da1_partition_iterator : public partition_iterator {
public:
    da1_partition_iterator(const da1_object_creator& creator, uint32_t disk);
    [[nodiscard]] bool valid() override { return handle_ != 0; }
    void next() override;
    [[nodiscard]] std::unique_ptr<partition_info> current() override;

private:
    void step();
    const da1_object_creator& creator_;
    uint32_t disk_;
    uint64_t handle_ = 0;  // the layer's handle of the current partition, 0 at the end
    uint32_t id_ = 0;
    bool ended_ = false;
};

class da1_computer_info : public computer_info_base {
public:
    da1_computer_info(const da1_object_creator& creator, uint32_t id)
        : creator_(creator), id_(id) {}
    [[nodiscard]] std::unique_ptr<disk_iterator> disks() override;
    [[nodiscard]] std::unique_ptr<computer_info> clone() override;
    [[nodiscard]] bool is_local() override;
    // A holder interface object of the operation interfaces (a partition of the browser tree).
    [[nodiscard]] std::unique_ptr<partition_info> partition_of_holder(
        Processor::Interface* holder) override;
    [[nodiscard]] std::unique_ptr<disk_info> disk_by_bios_number(uint32_t number) override;
    [[nodiscard]] uint32_t id() const { return id_; }

private:
    void select() const;
    const da1_object_creator& creator_;
    uint32_t id_;
};

class da1_disk_info : public disk_info_base {
public:
    da1_disk_info(const da1_object_creator& creator, uint32_t id) : creator_(creator), id_(id) {}
    [[nodiscard]] uint32_t bios_number() override;
    // The signature at byte 440 of sector 0, read through the disk's device. Nothing is written:
    // making a copy's signature unique is the repair's own step.
    [[nodiscard]] uint32_t nt_signature() override;
    [[nodiscard]] std::unique_ptr<computer_info> computer() override;
    [[nodiscard]] std::unique_ptr<partition_iterator> partitions() override;
    [[nodiscard]] std::unique_ptr<disk_info> clone() override;
    [[nodiscard]] Common::Error io(int operation, uint64_t firstSector, void* buffer,
                                   uint64_t sectorCount) override;
    [[nodiscard]] uint32_t sector_size() override;
    void geometry(disk_geometry& out) override;
    // Gives this disk the identity of the other one: the value as its signature and the other's
    // BIOS number, the other disk locked meanwhile.
    [[nodiscard]] Common::Error take_identity(disk_info& other, uint32_t value) override;
    // The layer's own signature read (235), which writes a new signature to sector 0 when the
    // disk's is 0 or another disk's.
    [[nodiscard]] uint32_t make_signature_unique() override;
    [[nodiscard]] std::unique_ptr<disk_identifier> identifier() override;
    [[nodiscard]] std::unique_ptr<disk_identifier> source_identifier() override;
    [[nodiscard]] uint32_t id() const { return id_; }

private:
    void select() const;
    const da1_object_creator& creator_;
    uint32_t id_;
};

class da1_partition_info : public partition_info_base {
public:
    da1_partition_info(const da1_object_creator& creator, uint32_t id)
        : creator_(creator), id_(id) {}
    [[nodiscard]] uint64_t start() override;
    [[nodiscard]] uint64_t size() override;
    [[nodiscard]] uint32_t number(uint32_t scheme) override;
    [[nodiscard]] uint8_t scheme_letter(uint32_t scheme) override;
    [[nodiscard]] uint8_t letter() override;
    [[nodiscard]] std::unique_ptr<disk_info> disk() override;
    [[nodiscard]] std::unique_ptr<partition_info> clone() override;
    // Sectors of the disk's sector size, counted from the partition's start; a transfer that
    // would leave the partition is refused.
    [[nodiscard]] Common::Error io(int operation, uint64_t firstSector, void* buffer,
                                   uint64_t sectorCount) override;
    [[nodiscard]] uint32_t sectors_per_cluster() override;
    [[nodiscard]] uint32_t sectors_per_fat() override;
    [[nodiscard]] uint32_t fat_count() override;
    [[nodiscard]] uint32_t root_entries() override;
    [[nodiscard]] uint32_t reserved_sectors() override;
    [[nodiscard]] uint32_t fs_type() override;
    [[nodiscard]] uint8_t partition_type() override;
    [[nodiscard]] std::unique_ptr<rio_dir> root_dir() override;
    [[nodiscard]] std::unique_ptr<partition_identifier> identifier() override;
    [[nodiscard]] std::unique_ptr<partition_identifier> source_identifier() override;
    [[nodiscard]] uint32_t id() const { return id_; }

private:
    void select() const;
    [[nodiscard]] uint32_t value(uint32_t property) const;
    const da1_object_creator& creator_;
    uint32_t id_;
};

class da1_disk_identifier : public disk_identifier_base {
public:
    da1_disk_identifier(const da1_object_creator& creator, uint32_t id)
        : creator_(creator), id_(id) {}
    [[nodiscard]] std::unique_ptr<disk_identifier> clone() override;
    [[nodiscard]] bool matches(disk_identifier& other) override { return other.matches_da1(*this); }
    [[nodiscard]] bool matches_da1(da1_disk_identifier& other) override { return other.id_ == id_; }
    [[nodiscard]] uint32_t id() const { return id_; }

private:
    const da1_object_creator& creator_;
    uint32_t id_;
};

class da1_partition_identifier : public partition_identifier_base {
public:
    da1_partition_identifier(const da1_object_creator& creator, uint32_t id)
        : creator_(creator), id_(id) {}
    [[nodiscard]] std::unique_ptr<partition_identifier> clone() override;
    [[nodiscard]] bool matches(partition_identifier& other) override {
        return other.matches_da1(*this);
    }
    [[nodiscard]] bool matches_da1(da1_partition_identifier& other) override {
        return other.id_ == id_;
    }
    [[nodiscard]] uint32_t id() const { return id_; }

private:
    const da1_object_creator& creator_;
    uint32_t id_;
};

// Makes every da1_ object; the objects keep a reference to it. One lives for the program.
class da1_object_creator {
public:
    virtual ~da1_object_creator() = default;
    [[nodiscard]] virtual std::unique_ptr<partition_identifier> partition_identifier_of(
        uint32_t id) const;
    [[nodiscard]] virtual std::unique_ptr<disk_identifier> disk_identifier_of(uint32_t id) const;
    [[nodiscard]] virtual std::unique_ptr<partition_info> partition(uint32_t id) const;
    [[nodiscard]] virtual std::unique_ptr<partition_iterator> partitions(uint32_t disk) const;
    [[nodiscard]] virtual std::unique_ptr<disk_info> disk(uint32_t id) const;
    [[nodiscard]] virtual std::unique_ptr<disk_iterator> disks(uint32_t computer) const;
    [[nodiscard]] virtual std::unique_ptr<computer_info> computer(uint32_t id) const;
    [[nodiscard]] virtual std::unique_ptr<computer_iterator> computers() const;
    [[nodiscard]] virtual std::unique_ptr<computers_workspace> workspace() const;
};

// The program's creator.
[[nodiscard]] const da1_object_creator& da1_creator();

// A new workspace over the disk-administration layer.
[[nodiscard]] std::unique_ptr<computers_workspace> oss_da1_workspace();

}  // namespace oss
