#include "fdisk/ver2/mbr/location_visitors.h"

#include "fdisk/ver2/locations.h"

namespace Fdisk::Mbr {

void ChangeLocationVisitor::Visit(MbrLocation& location) {
    location.SetStart(first_);
    location.SetSize(length_);
}

void ChangeTypeVisitor::Visit(MbrLocation& location) {
    location.SetType(static_cast<uint32_t>(type_));
}

void GetLocationVisitor::Visit(MbrLocation& location) {
    found_ = true;
    first_ = location.GetStart();
    length_ = location.GetSize();
    diskId_ = location.GetDiskId();
}

}  // namespace Fdisk::Mbr
