/*
 * Turns a location into a list of disk ids. LocationDiskIds passes a fresh collector to Accept,
 * which calls back the Visit for the location's kind, and the ids found there go through Add into
 * one shared list.
 */
#include "fdisk/ver2/location_disks.h"

#include <algorithm>

#include "fdisk/ver2/locations.h"

namespace Fdisk {

void LocationDiskCollector::Visit(MbrLocation& location) {
    Add(location.GetDiskId());
}

void LocationDiskCollector::Visit(GptLocation& location) {
    Add(location.GetDiskId());
}

void LocationDiskCollector::Visit(SFLocation& location) {
    Add(location.GetDiskId());
}

void LocationDiskCollector::Visit(RawLocation& location) {
    Add(location.GetDiskId());
}

void LocationDiskCollector::Visit(ApplePTLocation& location) {
    Add(location.GetDiskId());
}

void LocationDiskCollector::Visit(LdmLocation& location) {
    for (const auto& [index, extent] : location.GetExtents())
        Add(extent.GetDiskId());
}

void LocationDiskCollector::Visit(MDLocation& location) {
    for (const MDLocationMember& member : location.GetMembers())
        Add(member.diskId);
}

void LocationDiskCollector::Visit(UnsupportedLocation& location) {
    for (const auto& record : location.GetRecords())
        Add(record.diskId);
}

// Searches the list linearly before appending, so the order of first meeting is kept: ids 4, 3, 4
// leave 4, 3. Sorting the list would lose that order.
void LocationDiskCollector::Add(uint32_t id) {
    if (std::find(ids_.begin(), ids_.end(), id) == ids_.end())
        ids_.push_back(id);
}

std::vector<uint32_t> LocationDiskIds(PSPortion::Location& location) {
    LocationDiskCollector collector;
    location.Accept(collector);
    return collector.GetDiskIds();
}

}  // namespace Fdisk
