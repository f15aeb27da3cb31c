// The location visitors of the MBR driver: they read and change the MBR location of a portion
// and leave every other kind of location alone.
#pragma once

#include <cstdint>

#include "fdisk/ver2/location_visitor.h"

namespace Fdisk::Mbr {

// Moves the location: its first sector, and its length and table count both to the new length
// (the relative start and the type stay). The location's view moves with it.
class ChangeLocationVisitor : public LocationVisitor {
public:
    ChangeLocationVisitor(uint64_t first, uint64_t length) : first_(first), length_(length) {}
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;

private:
    uint64_t first_;
    uint64_t length_;
};

class ChangeTypeVisitor : public LocationVisitor {
public:
    explicit ChangeTypeVisitor(unsigned long type) : type_(type) {}
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;

private:
    unsigned long type_;
};

// Reads the first sector, the length and the disk id of an MBR location.
class GetLocationVisitor : public LocationVisitor {
public:
    using LocationVisitor::Visit;
    void Visit(MbrLocation& location) override;

    bool IsFound() const { return found_; }
    uint64_t GetFirst() const { return first_; }
    uint64_t GetLength() const { return length_; }
    uint32_t GetDiskId() const { return diskId_; }

private:
    bool found_ = false;
    uint64_t first_ = 0;
    uint64_t length_ = 0;
    uint32_t diskId_ = 0;
};

}  // namespace Fdisk::Mbr
