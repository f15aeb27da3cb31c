#include "disk_admin/disk/stddisk.h"

#include <atomic>

#include "disk_admin/disk/disk_owner.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/disk/shared_sector_buffer.h"

namespace {

// Serial ids: each new disk takes the counter plus one; a disk destroyed while it holds the last
// id issued gives it back, so a scratch disk leaves the numbering as it was. 0 names no disk.
std::atomic<uint32_t> g_serial_counter{0};

constexpr uint32_t kDefaultSectorSize = 512;
// A measuring window shorter than this, or with fewer sectors read, says nothing of the rate.
constexpr uint64_t kShortestWindowMs = 549;
constexpr uint64_t kFewestSectors = 100;

bool IsBlank(char byte) {
    return static_cast<unsigned char>(byte) <= 32;
}

}  // namespace

stddisk::stddisk() : serial_id_(g_serial_counter.fetch_add(1) + 1) {
    // The default size is a power of two: only a failed allocation of 512 bytes could refuse it
    (void)set_sector_size(kDefaultSectorSize);
}

stddisk::~stddisk() {
    if (owner_ != nullptr)
        owner_->unlink_disk(this);
    uint32_t last = serial_id_;
    g_serial_counter.compare_exchange_strong(last, serial_id_ - 1);
    holder_snapshot_.delete_all();
    holders_.delete_all();
}

Fdisk::Error stddisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    if (first == 0 && split_sector0()) {
        // The real MBR lies in sector 1, behind a boot overlay: sector 0 is served from there
        // and every other sector is itself, so sector 1 of a longer request is that same
        // physical sector. A write puts the rest of the request first and sector 0 last, so that
        // the MBR it leaves is the one written for sector 0.
        set_split_sector0(false);
        Fdisk::Error error;
        // A re-read of the partition table has no buffer.
        auto* rest = count > 1 ? static_cast<uint8_t*>(buffer) + GetSectorSize() : nullptr;
        if (operation == kWrite && count > 1)
            error = IoOp(operation, 1, rest, count - 1);
        if (!error && count != 0)
            error = IoOp(operation, 1, buffer, 1);
        if (!error && operation != kWrite && count > 1)
            error = IoOp(operation, 1, rest, count - 1);
        set_split_sector0(true);
        // The MBR was written all the same: the device re-reads its table afterwards.
        if (operation == kWrite && count != 0)
            sector0_written_ = true;
        return error;
    }
    if (operation == kRead)
        sectors_read_ += count;
    else if (operation == kWrite && first == 0)
        sector0_written_ = true;
    return transfer(operation, first, buffer, count);
}

uint32_t stddisk::chain_length() const {
    uint32_t length = 0;
    for (const stddisk* disk = this; disk != nullptr; disk = disk->prev_disk_)
        ++length;
    return length;
}

bool stddisk::is_modifiable() const {
    return allows_changes() && owner_ != nullptr && owner_->allows_changes();
}

bool stddisk::set_sector_size(uint32_t size) {
    if (size == 0 || (size & (size - 1)) != 0)
        return false;
    if (!reserve_shared_sector_buffer(size))
        return false;
    SetSectorSize(size);
    return true;
}

void stddisk::set_device_address(uint32_t bus_kind, uint32_t major, uint32_t minor, uint32_t unit) {
    bus_kind_ = bus_kind > kBusLast ? 0 : bus_kind;
    address_major_ = major;
    address_minor_ = minor;
    address_unit_ = unit;
}

void stddisk::set_display_name(const char* bytes, size_t length) {
    display_name_.clear();
    bool blank = false;
    for (size_t i = 0; i < length; ++i) {
        if (IsBlank(bytes[i])) {
            blank = true;
            continue;
        }
        if (blank && !display_name_.empty())
            display_name_ += ' ';
        blank = false;
        display_name_ += bytes[i];
    }
}

void stddisk::meter_start() {
    sectors_read_ = 0;
    measuring_ = true;
    window_start_ms_ = da_meter_now_ms();
}

bool stddisk::meter_sample(bool final) {
    if (!measuring_)
        return true;
    const uint64_t now = da_meter_now_ms();
    const uint64_t elapsed = now > window_start_ms_ ? now - window_start_ms_ : 0;
    if (final)
        measuring_ = false;
    if (elapsed <= kShortestWindowMs || sectors_read_ < kFewestSectors)
        return false;
    measured_ms_ += elapsed;
    measured_sectors_ += sectors_read_;
    const unsigned __int128 bytes =
        static_cast<unsigned __int128>(measured_sectors_) * GetSectorSize() * 1000;
    bytes_per_second_ = static_cast<uint64_t>(bytes / measured_ms_);
    return true;
}

bool stddisk::hold(const char16_t* open_files, bool owned) {
    if (held_)
        return true;
    if (hold_count_ == 0 && !try_exclusive_open(open_files, owned))
        return false;
    ++hold_count_;
    held_ = true;
    return true;
}

uint32_t stddisk::release_hold() {
    if (!held_)
        return hold_count_;
    --hold_count_;
    if (hold_count_ == 0)
        on_hold_released();
    held_ = false;
    return hold_count_;
}

bool stddisk::reread_partition_table() {
    if (!sector0_written_)
        return false;
    if (!IoOp(kRereadPartitionTable, 0, nullptr, 1))
        sector0_written_ = false;
    return true;
}

uint32_t da_disk_serial(const stddisk* disk) {
    return disk != nullptr ? disk->serial_id() : 0;
}
