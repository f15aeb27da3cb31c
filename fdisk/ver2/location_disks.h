// The disks a location lies on, in the order the location names them, each once.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

// Collects the disks of the locations it visits: single-disk kinds give their disk; a dynamic
// volume the disks of its extents; an MD array the disks of its member partitions; an unsupported
// location the disks of its records; a kernel-assembled array none. A disk met again is not listed
// again.
class LocationDiskCollector : public LocationVisitor {
public:
    void Visit(MbrLocation& location) override;
    void Visit(GptLocation& location) override;
    void Visit(SFLocation& location) override;
    void Visit(RawLocation& location) override;
    void Visit(ApplePTLocation& location) override;
    void Visit(LdmLocation& location) override;
    void Visit(MDLocation& location) override;
    void Visit(UnsupportedLocation& location) override;

    const std::vector<uint32_t>& GetDiskIds() const { return ids_; }

protected:
    void Add(uint32_t id);

private:
    std::vector<uint32_t> ids_;
};

// The disks of one location, as the collector lists them.
std::vector<uint32_t> LocationDiskIds(PSPortion::Location& location);

}  // namespace Fdisk
