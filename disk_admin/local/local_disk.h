// local_disk and disk_u: the disks of the machine the program runs on. A disk_u transfers
// sectors to a Linux block device (on 2.4 kernels through a raw device bound to it; from 2.6 on
// with O_DIRECT), or to a disk image file, which takes its size from the file and 255 heads ×
// 63 sectors until its partition table says otherwise. It learns its size, sector size and
// geometry from the device, takes over the names, bus address and BIOS number of its device
// record, and re-reads the partition table on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/ustring.h"
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/local/disk_users.h"

struct device_record;

class local_disk : public plain_disk {
public:
    local_disk() = default;
    ~local_disk() override = default;
};

class disk_u : public local_disk {
public:
    // Tags of the transfer failures (code 0x1003EB).
    static constexpr uint64_t kTagHigh = 0x5F5F7AF6ull << 32;

    ~disk_u() override;

    [[nodiscard]] uint64_t device_handle() const override { return device_id_; }
    [[nodiscard]] uint32_t disk_number() const override { return device_id_; }
    // Operations 2 read, 3 write, 6 re-read the partition table.
    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override;
    // The device id is no longer in the disk map.
    [[nodiscard]] bool is_gone() override;
    [[nodiscard]] const uint8_t* device_index() const override { return identity_.get(); }
    [[nodiscard]] bool allows_changes() const override { return read_write_; }
    [[nodiscard]] bool is_virtual() const override { return virtual_; }
    // Fails while another program, another process of this program or a kernel user (an array,
    // a mapped device, swap) has the disk; the system's mounts of its partitions do not count,
    // the volume lock asks about those.
    [[nodiscard]] bool try_exclusive_open(const char16_t* open_files, bool owned) override;
    // The other program's name, the open-files text for this program's other process, null for a
    // user without a name.
    [[nodiscard]] const char16_t* busy_user_text(const char16_t* open_files) const override;
    // The numbers of the device record it took over.
    bool device_numbers(uint32_t& major, uint32_t& minor) const override;
    // The second descriptor opens the node the disk's own descriptor has open, with the same
    // flags but O_SYNC, is announced to the snapshot driver as the first one is, and takes only
    // writes within the disk. None on a read-only disk or through a raw device (whose transfers
    // are unbuffered already), nor when the node no longer is the device the disk has open.
    [[nodiscard]] bool begin_unsynced_writes() override;
    // One fdatasync of the second descriptor, then it is closed.
    [[nodiscard]] Fdisk::Error end_unsynced_writes() override;

    // Takes over the record of the device id: names, bus address, BIOS order and geometry
    // (from the BIOS disk table, or guessed from the partition table), the model name.
    virtual void attach_record(uint32_t device_id, device_record& record);
    [[nodiscard]] virtual uint32_t device_id() const { return device_id_; }

    [[nodiscard]] bool read_write() const { return read_write_; }
    [[nodiscard]] int raw_number() const { return raw_number_; }

private:
    friend disk_u* local_disk_open(const std::string& path);
    disk_u() = default;
    [[nodiscard]] bool open(const std::string& path);
    // Opens the path for transfers (through a raw device before 2.6); -1 when it cannot.
    [[nodiscard]] int open_device_for_io(const std::string& path);
    [[nodiscard]] int open_and_probe(const std::string& path, int flags);
    // The flags of the disk's own descriptor: read-write, synchronous, and on 2.6 kernels direct
    // for a device.
    [[nodiscard]] int io_flags() const;
    // Tells the snapshot driver (when there is one) about a descriptor that may write the disk.
    static void announce_descriptor(int fd);
    [[nodiscard]] bool find_record(device_record& record) const;
    [[nodiscard]] bool ensure_bounce_buffer();
    [[nodiscard]] Fdisk::Error transfer_bounced(bool write, uint64_t sector, uint8_t* buffer,
                                                uint64_t count);
    [[nodiscard]] Fdisk::Error transfer_direct(bool write, uint64_t sector, uint8_t* buffer,
                                               uint64_t count);
    [[nodiscard]] Fdisk::Error transfer_page_aligned(bool write, uint64_t sector, uint8_t* buffer,
                                                     uint64_t count);
    // Moves bytes at a byte offset completely, finishing at the device's last sector through
    // the block layer's last-sector request; false when not everything moved.
    [[nodiscard]] bool move(bool write, uint64_t offset, uint8_t* buffer, uint64_t bytes);
    [[nodiscard]] uint32_t transfer_last_sector(bool write, uint8_t* buffer);
    [[nodiscard]] Fdisk::Error reread_table();
    void guess_geometry_from_table();
    void set_model_name(device_record& record);

    int fd_ = -1;
    // The node fd_ was opened on (a raw device's when one is bound).
    std::string io_path_;
    // The descriptor of begin_unsynced_writes; the copy's writer thread reads it.
    std::atomic<int> write_fd_{-1};
    bool read_write_ = true;
    bool image_file_ = false;
    std::unique_ptr<uint8_t[]> identity_;
    int raw_number_ = -1;
    std::unique_ptr<void, void (*)(void*)> bounce_storage_{nullptr, nullptr};
    uint8_t* bounce_buffer_ = nullptr;
    uint32_t device_id_ = 0;
    uint32_t major_ = 0;
    uint32_t minor_ = 0;
    bool has_numbers_ = false;
    bool virtual_ = false;
    bool write_announced_ = false;
    uint64_t page_size_ = 4096;
    // Who kept the disk busy at the last failed exclusive open.
    DiskUsers::User busy_user_;
    UString busy_user_name_;
};

// A disk_u for the node path; null when it cannot be opened or sized.
[[nodiscard]] disk_u* local_disk_open(const std::string& path);

// The Adler-32 of the disk's sector 0 (after its scheme code is known); 0 for no disk or a
// failed read.
[[nodiscard]] uint32_t mbr_adler32(stddisk* disk);

// Gives the disk the geometry of BIOS disk 0x80 + index from the entry, when the BIOS table's
// rule accepts it (the BIOS number then counts as detected); otherwise it keeps its geometry.
void apply_bios_entry(plain_disk& disk, uint32_t index, const bios_disk_entry& entry);
