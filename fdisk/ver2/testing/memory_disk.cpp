#include "fdisk/ver2/testing/memory_disk.h"

#include <cstring>

#include "fdisk/ver2/testing/io_range.h"

namespace Fdisk::Testing {

namespace {
constexpr uint64_t kTagInjected = 0x7E57000000000001ull;
}  // namespace

MemoryDisk::MemoryDisk(uint64_t sectors, uint32_t sectorSize) : bytes_(sectors * sectorSize) {
    SetSectorSize(sectorSize);
    SetLastSector(sectors - 1);
}

Error MemoryDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    requests_.push_back({operation, first, count});
    if (failOp_ && *failOp_ == operation) {
        failOp_.reset();
        return Error(kTagInjected, failCode_);
    }
    uint64_t bytes = 0;
    const Error refused = CheckRequest(*this, operation, first, count, bytes);
    if (refused || operation == kRereadPartitionTable)
        return refused;
    uint8_t* at = bytes_.data() + first * GetSectorSize();
    if (operation == kRead) {
        std::memcpy(buffer, at, bytes);
    } else {
        std::memcpy(at, buffer, bytes);
    }
    return Error();
}

}  // namespace Fdisk::Testing
