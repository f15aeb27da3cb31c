// Fdisk::GetRawLocationVisitor: finds the raw location among the locations it visits and reads
// the disk's id and size from it. The scheme drivers use it to learn the size of the disk they
// work on.
#pragma once

#include <cstdint>

#include "fdisk/ver2/location_visitor.h"

namespace Fdisk {

class GetRawLocationVisitor : public LocationVisitor {
public:
    using LocationVisitor::Visit;
    void Visit(RawLocation& location) override;

    bool IsFound() const { return found_; }
    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetSectorCount() const { return sectorCount_; }

private:
    uint64_t sectorCount_ = 0;
    uint32_t diskId_ = 0;
    bool found_ = false;
};

}  // namespace Fdisk
