/*
 * Keeps the device's content in one byte vector and copies sectors in and out of it. IoOp wraps
 * its buffer as a single piece for IoOpVector, so both kinds of request are recorded, failed on
 * demand and range-checked alike, in that order.
 */
#include "fdisk/ver2/testing/memory_disk.h"

#include <cstring>

#include "fdisk/ver2/testing/io_range.h"

namespace Fdisk::Testing {

namespace {
constexpr uint64_t kTagInjected = 0x7E57000000000001ull;
}  // namespace

MemoryDisk::MemoryDisk(uint64_t sectors, uint32_t sectorSize) : bytes_(sectors * sectorSize) {
    SetSectorSize(sectorSize);
    // An index, not a count: 16 sectors give 15, so sectors must be at least 1.
    SetLastSector(sectors - 1);
}

Error MemoryDisk::Record(int32_t operation, uint64_t first, uint64_t count) {
    requests_.push_back({operation, first, count});
    if (failOp_ && *failOp_ == operation) {
        // The failure is used up here; requests with other operation codes leave it waiting.
        failOp_.reset();
        return Error(kTagInjected, failCode_);
    }
    return Error();
}

Error MemoryDisk::IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                             size_t count) {
    uint64_t sectors = 0;
    for (size_t i = 0; i < count; ++i)
        sectors += pieces[i].count;
    if (Error failure = Record(operation, first, sectors))
        return failure;
    uint64_t bytes = 0;
    const Error refused = CheckRequest(*this, operation, first, sectors, bytes);
    if (refused || operation == kRereadPartitionTable)
        return refused;
    uint8_t* at = bytes_.data() + first * GetSectorSize();
    // Pieces lie back to back on the device: counts 2 and 3 from sector 10 cover 10-11 and 12-14.
    for (size_t i = 0; i < count; ++i) {
        const size_t length = pieces[i].count * GetSectorSize();
        if (operation == kRead) {
            std::memcpy(pieces[i].buffer, at, length);
        } else {
            std::memcpy(at, pieces[i].buffer, length);
        }
        at += length;
    }
    return Error();
}

Error MemoryDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    const IoPiece whole{buffer, count};
    return IoOpVector(operation, first, &whole, 1);
}

}  // namespace Fdisk::Testing
