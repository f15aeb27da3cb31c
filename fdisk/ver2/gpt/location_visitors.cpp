/*
 * Copies a location's fields into a visitor for the GPT driver to read afterwards, or writes a
 * visitor's stored values into a GPT location.
 */
#include "fdisk/ver2/gpt/location_visitors.h"

#include "fdisk/ver2/locations.h"

namespace Fdisk {

void IsEfiTypeVisitor::Visit(MbrLocation& location) {
    kind_ = location.GetType() == MbrLocation::kGptProtectiveType ? kProtective : kOther;
    // Filled in for kOther too, because the driver's DiskOf reads the disk id without checking the
    // kind.
    diskId_ = location.GetDiskId();
    first_ = location.GetStart();
    length_ = location.GetSize();
    tableCount_ = location.GetTableSize();
}

void IsEfiTypeVisitor::Visit(GptLocation& location) {
    kind_ = location.GetPartitionGuid() == Common::Guid{} ? kFreeGpt : kOther;
    diskId_ = location.GetDiskId();
    first_ = location.GetStart();
    length_ = location.GetSize();
}

void GetGptIdVisitor::Visit(GptLocation& location) {
    // FindTarget throws kNoEntry unless this is set.
    found_ = true;
    unique_ = location.GetPartitionGuid();
    diskId_ = location.GetDiskId();
    first_ = location.GetStart();
    length_ = location.GetSize();
}

void ChangeGptLocation::Visit(GptLocation& location) {
    // Through the setters, so that the location's view covers the new sectors.
    location.SetStart(first_);
    location.SetSize(length_);
}

void ChangeGptType::Visit(GptLocation& location) {
    // Changes the location alone; ChangePortion updates the table entry through SetEntryType.
    location.SetTypeGuid(type_);
}

}  // namespace Fdisk
