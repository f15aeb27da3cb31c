// smart_op_disk: the sector device of the disk administration layer between the disk model's
// sector device and the layer's disks (stddisk) and volume handlers. Its transfer tries a whole
// request at once and, when that fails, goes through it sector by sector: before each sector it
// asks whether the device has gone (then the transfer ends, cancelled), and for a sector that
// fails it asks the user, through the I/O-error slot, whether to fail, ignore the sector, ignore
// every later one, or retry.
//
// An ignored sector reads as zeros and is not written. The disk counts the sectors it gave up
// that way, so that an operation can tell a transfer with skipped sectors from a clean one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/old_fdisk/older_disk.h"

class da_computer;
class disk_owner;

class smart_op_disk : public Fdisk::Old::OlderDisk {
public:
    smart_op_disk() = default;
    ~smart_op_disk() override;
    smart_op_disk(const smart_op_disk&) = delete;
    smart_op_disk& operator=(const smart_op_disk&) = delete;

    // The computer the disk belongs to, or null.
    [[nodiscard]] virtual da_computer* computer() const = 0;
    // The same computer as the disks see it (disk_owner.h), or null.
    [[nodiscard]] virtual disk_owner* owner() const { return nullptr; }
    // A text describing the device, filled by the disk kinds; null when unset.
    [[nodiscard]] virtual const char* info_text() const { return info_text_.get(); }
    [[nodiscard]] virtual uint64_t device_handle() const { return 0; }
    // The number the computer gave the disk (0 for none).
    [[nodiscard]] uint32_t disk_number() const override { return 0; }
    // The fourth value of the I/O-error question (a volume handler's volume link; 0 for disks).
    [[nodiscard]] virtual uint32_t question_word() const { return 0; }
    // A name of the disk, null when unset.
    [[nodiscard]] virtual const char* name_text() const { return name_text_.get(); }
    // Reports that sectors of the disk changed to its computer (the local computer when it has
    // none; nothing happens without one), which re-reads them at its next update. A volume
    // handler reports its volume instead.
    virtual void report_change(uint64_t start, uint64_t count);
    // The transfer on the device itself: operation 2 reads, 3 writes, 6 re-reads the partition
    // table. Default: not supported.
    [[nodiscard]] virtual Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                                 uint64_t count);
    // Where the device's sector 0 lies on the disk (named in the I/O-error question).
    [[nodiscard]] virtual uint64_t sector_offset() const = 0;
    // The stop check: whether the device has gone away.
    [[nodiscard]] virtual bool is_gone() { return false; }

    // The whole request through device_io; on failure sector by sector as described above.
    // Reads and writes only; any other operation answers the device's own result.
    [[nodiscard]] Fdisk::Error transfer(int32_t operation, uint64_t sector, void* buffer,
                                        uint64_t count);

    // Set once the stop check has found the device gone; every later retry ends at once.
    [[nodiscard]] bool cancelled() const { return cancelled_; }
    // Set when the user answered ignore-all; later failed sectors are skipped without a question.
    [[nodiscard]] bool ignore_all() const { return ignore_all_; }
    void set_ignore_all(bool on) { ignore_all_ = on; }
    // Sectors given up so far: reads that were zero-filled, writes that were dropped.
    [[nodiscard]] uint64_t skipped_reads() const { return skipped_reads_; }
    [[nodiscard]] uint64_t skipped_writes() const { return skipped_writes_; }

protected:
    // Null or empty texts leave none.
    void set_info_text(std::string_view text);
    void set_name_text(std::string_view text);

private:
    std::unique_ptr<char[]> info_text_;
    std::unique_ptr<char[]> name_text_;
    // A copy's reader and writer threads can transfer on one disk at once: the retry state and
    // the counts are shared between them.
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> ignore_all_{false};
    std::atomic<uint64_t> skipped_reads_{0};
    std::atomic<uint64_t> skipped_writes_{0};
};
