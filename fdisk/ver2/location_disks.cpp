#include "fdisk/ver2/location_disks.h"

#include <algorithm>

#include "fdisk/ver2/locations.h"

namespace Fdisk {

namespace {

class DiskCollector : public LocationVisitor {
public:
    void Visit(MbrLocation& l) override { Add(l.GetDiskId()); }
    void Visit(GptLocation& l) override { Add(l.GetDiskId()); }
    void Visit(SFLocation& l) override { Add(l.GetDiskId()); }
    void Visit(RawLocation& l) override { Add(l.GetDiskId()); }
    void Visit(ApplePTLocation& l) override { Add(l.GetDiskId()); }
    void Visit(LdmLocation& l) override {
        for (const auto& [index, extent] : l.GetExtents())
            Add(extent.diskId);
    }
    void Visit(MDLocation& l) override {
        for (const auto& member : l.GetMembers()) {
            if (member.marker != MDLocation::kMissingMember)
                Add(member.diskId);
        }
    }
    void Visit(UnsupportedLocation& l) override {
        for (const auto& record : l.GetRecords())
            Add(record.diskId);
    }

    std::vector<uint32_t> ids;

private:
    void Add(uint32_t id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
};

}  // namespace

std::vector<uint32_t> LocationDiskIds(PSPortion::Location& location) {
    DiskCollector collector;
    location.Accept(collector);
    return collector.ids;
}

}  // namespace Fdisk
