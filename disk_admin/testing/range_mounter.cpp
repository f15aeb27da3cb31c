/*
 * Gives volumes handlers that pass transfers to a range of a disk, shifted by the range's first
 * sector. The mounter makes itself current when built and restores the one before it when
 * destroyed, so nested mounters must end in reverse order. Each handler enters itself in the
 * mounter's list, which holds plain pointers and owns nothing.
 */
#include "disk_admin/testing/range_mounter.h"

#include <cstring>

namespace DaTesting {

RangeHandler::RangeHandler(std::vector<RangeHandler*>* made) : vol_handler(kKeptTaken) {
    made->push_back(this);
}

bool RangeHandler::attach(smart_op_disk* disk, uint64_t first, uint64_t size, uint8_t) {
    disk_ = disk;
    first_ = first;
    size_ = size;
    return true;
}

uint32_t RangeHandler::detach() {
    ++detached;
    // Only the disk is cleared: later transfers fail, but the range can still be read by the test.
    disk_ = nullptr;
    return 0;
}

Fdisk::Error RangeHandler::device_io(int32_t operation, uint64_t sector, void* buffer,
                                     uint64_t count) {
    // Subtracting after the first check avoids the overflow that sector + count could have. In a
    // range of 100, 10 sectors at 90 pass and 11 fail.
    if (disk_ == nullptr || sector > size_ || size_ - sector < count)
        return Fdisk::Error(0x52414E4745000001ull, 0x1003EB);
    return disk_->IoOp(operation, first_ + sector, buffer, count);
}

void RangeHandler::set_volume_id(const uint8_t* id) {
    // Reads exactly 16 bytes, so id must point to at least that many.
    id_.assign(id, id + 16);
}

std::unique_ptr<uint8_t[]> RangeHandler::get_volume_id() const {
    if (id_.empty())
        return nullptr;
    auto copy = std::make_unique<uint8_t[]>(16);
    std::memcpy(copy.get(), id_.data(), 16);
    return copy;
}

RangeMounter::RangeMounter() {
    previous_ = set_current_volume_mounter(this);
}

RangeMounter::~RangeMounter() {
    (void)set_current_volume_mounter(previous_);
}

}  // namespace DaTesting
