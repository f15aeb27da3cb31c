#include "fdisk/ver2/contiguous_disk.h"

#include "fdisk/ver2/profile.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagBeyondWindow = 0x5B0E7C24D1A90001ull;
constexpr uint64_t kTagEmptyWindow = 0x5B0E7C24D1A90002ull;
constexpr uint64_t kTagNoDiskBeneath = 0x5B0E7C24D1A90003ull;
}  // namespace

ContiguousDisk::ContiguousDisk(SimpleDisk* disk, uint64_t start, uint64_t count)
    : disk_(disk), start_(start), count_(count) {
    if (disk != nullptr) {
        SetSectorSize(disk->GetSectorSize());
        CopyGeometry(*disk);
    }
    SetLastSector(count - 1);
}

void ContiguousDisk::SetCount(uint64_t count) {
    count_ = count;
    SetLastSector(count - 1);
}

Error ContiguousDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    const Profile::CheckPoint checkPoint(__FILE__, __LINE__, "IoOp");
    const Profile::HistogramCheckPoint histogram(__FILE__, __LINE__, "IoOp", count);
    // An entry of count 0 read from a damaged table makes an empty window: nothing lies in it,
    // not even a request of no sectors.
    if (count_ == 0)
        return Error(kTagEmptyWindow, Codes::kBeyondWindow);
    // first + count <= count_, in the form that cannot wrap around; and start + first must be a
    // sector number, or the request would reach the start of the disk beneath.
    if (count > count_ || first > count_ - count || first > UINT64_MAX - start_)
        return Error(kTagBeyondWindow, Codes::kBeyondWindow);
    if (disk_ == nullptr)
        return Error(kTagNoDiskBeneath, Codes::kNoDisk);
    return disk_->IoOp(operation, start_ + first, buffer, count);
}

}  // namespace Fdisk
