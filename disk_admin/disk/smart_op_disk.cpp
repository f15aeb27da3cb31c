/*
 * Tries a transfer as a whole and, when that fails, repeats it sector by sector, asking what to do
 * about each failing one. The answers outlast the call: transfer sets ignore_all_ and cancelled_
 * but does not clear them, so they also govern later transfers.
 */
#include "disk_admin/disk/smart_op_disk.h"

#include <cstring>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/disk/disk_owner.h"
#include "disk_admin/disk/transfer_errors.h"

namespace {

constexpr uint64_t kTagNoDeviceIo = 0x5D0B7A1C00000001ull;
constexpr uint64_t kTagGone = 0x5D0B7A1C00000002ull;

std::unique_ptr<char[]> CopyText(std::string_view text) {
    if (text.empty())
        return nullptr;
    // A string_view need not end in a null character, so one byte is added: "abc" takes 4.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

}  // namespace

smart_op_disk::~smart_op_disk() = default;

void smart_op_disk::set_info_text(std::string_view text) {
    info_text_ = CopyText(text);
}

void smart_op_disk::set_name_text(std::string_view text) {
    name_text_ = CopyText(text);
}

void smart_op_disk::report_change(uint64_t start, uint64_t count) {
    disk_owner* owner = this->owner();
    // A disk without an owner reports to the local one; with neither, the change goes unreported.
    if (owner == nullptr)
        owner = local_disk_owner();
    if (owner != nullptr)
        owner->mark_range_changed_and_notify(disk_number(), start, count);
}

Fdisk::Error smart_op_disk::device_io(int32_t, uint64_t, void*, uint64_t) {
    return Fdisk::Error(kTagNoDeviceIo, da_codes::kNotSupported);
}

Fdisk::Error smart_op_disk::transfer(int32_t operation, uint64_t sector, void* buffer,
                                     uint64_t count) {
    Fdisk::Error error = device_io(operation, sector, buffer, count);
    if (!error || (operation != kRead && operation != kWrite))
        return error;
    const uint32_t size = GetSectorSize();
    auto* data = static_cast<uint8_t*>(buffer);
    while (count != 0) {
        // A skipped sector reads as zeros.
        if (operation == kRead)
            std::memset(data, 0, size);
        // Checked before every sector, so a vanished disk ends the loop instead of raising a
        // question for each remaining sector.
        if (!cancelled_ && is_gone())
            cancelled_ = true;
        if (cancelled_)
            return Fdisk::Error(kTagGone, da_codes::kCancelled);
        error = device_io(operation, sector, data, 1);
        if (error) {
            if (!ignore_all_) {
                const da_io_error_answer answer =
                    da_ask_io_error(serial_id(), static_cast<uint32_t>(operation),
                                    sector + sector_offset(), question_word());
                if (answer == da_io_error_answer::kFail)
                    return error;
                // Nothing has advanced yet, so the same sector is tried again.
                if (answer == da_io_error_answer::kRetry)
                    continue;
                if (answer == da_io_error_answer::kIgnoreAll)
                    ignore_all_ = true;
            }
            // A failed read may have left part of the sector behind.
            if (operation == kRead) {
                std::memset(data, 0, size);
                ++skipped_reads_;
            } else {
                ++skipped_writes_;
            }
        }
        ++sector;
        data += size;
        --count;
    }
    // Skipped sectors do not make the transfer fail. If sector 102 of a read of 100 to 103 is
    // ignored, its part of the buffer is zeros, skipped_reads_ grows by 1 and the error is empty.
    return Fdisk::Error();
}
