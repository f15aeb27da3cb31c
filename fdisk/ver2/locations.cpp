/*
 * Keeps a partition's numbers and its window in step: each setter here stores the new number
 * before moving the window.
 */
#include "fdisk/ver2/locations.h"

namespace Fdisk {

void MbrLocation::SetStart(uint64_t start) {
    start_ = start;
    view_.Move(start_, length_);
}

void MbrLocation::SetSize(uint64_t size) {
    length_ = size;
    tableLength_ = size;
    view_.Move(start_, length_);
}

void GptLocation::SetStart(uint64_t start) {
    start_ = start;
    view_.Move(start_, length_);
}

void GptLocation::SetSize(uint64_t size) {
    length_ = size;
    view_.Move(start_, length_);
}

// The sum reads the member, since the parameter has been moved from. Lengths 50 and 25 give 75.
LdmLocation::LdmLocation(ExtentMap extents, std::shared_ptr<SimpleDisk> volumeDisk)
    : extents_(std::move(extents)), volumeDisk_(std::move(volumeDisk)) {
    for (const auto& [index, extent] : extents_)
        size_ += extent.GetLength();
}

}  // namespace Fdisk
