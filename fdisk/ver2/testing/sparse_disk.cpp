#include "fdisk/ver2/testing/sparse_disk.h"

#include <algorithm>
#include <cstring>

#include "fdisk/ver2/testing/io_range.h"

namespace Fdisk::Testing {

namespace {
constexpr uint64_t kTagInjected = 0x7E57000000000301ull;
}  // namespace

SparseDisk::SparseDisk(uint64_t sectors, uint32_t sectorSize, const Geometry& geometry) {
    SetSectorSize(sectorSize);
    SetLastSector(sectors - 1);
    SetGeometry(geometry);
}

Error SparseDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    requests_.push_back({operation, first, count});
    if (failOp_ == operation) {
        failOp_ = -1;
        return Error(kTagInjected, failCode_);
    }
    uint64_t bytes = 0;
    const Error refused = CheckRequest(*this, operation, first, count, bytes);
    if (refused || operation == kRereadPartitionTable)
        return refused;
    auto* data = static_cast<uint8_t*>(buffer);
    const uint32_t size = GetSectorSize();
    for (uint64_t i = 0; i < count; ++i, data += size) {
        if (operation == kRead) {
            const std::vector<uint8_t> sector = Get(first + i);
            std::memcpy(data, sector.data(), size);
        } else {
            sectors_[first + i].assign(data, data + size);
        }
    }
    return Error();
}

std::vector<uint8_t> SparseDisk::Get(uint64_t sector) const {
    const auto found = sectors_.find(sector);
    if (found == sectors_.end())
        return std::vector<uint8_t>(GetSectorSize(), 0);
    return found->second;
}

void SparseDisk::Put(uint64_t sector, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t>& stored = sectors_[sector];
    stored.assign(GetSectorSize(), 0);
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), stored.size()), stored.begin());
}

}  // namespace Fdisk::Testing
