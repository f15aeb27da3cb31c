// The layout of a disk: its data partitions, primary and logical, and the free gaps between them,
// in disk order. A gap begins on a track start and ends on a cylinder end, inside the disk and
// below sector 2^32, so that a partition made there can be described by 32-bit entry fields.
// The gaps of a damaged table (partitions that overlap, nest or reach past the disk's end) never
// cover a sector of a partition: the cursor that follows the partitions only moves forward.
#include <algorithm>

#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/mbr/disk_table.h"

namespace Fdisk::Mbr {

namespace {
// The last sector that an entry's 32-bit start field can name.
constexpr uint64_t kLastAddressable = 0xFFFFFFFFu;
}  // namespace

std::vector<Entry> DiskTable::GetLayout() const {
    const Geometry& geometry = GetGeometry();
    const uint64_t last = device_->GetLastSector();
    // A disk without one whole cylinder has no room for a partition that ends on a cylinder.
    uint64_t limit = std::min(last, kLastAddressable);
    const bool room = AlignByLocus(AlignMode::kCylinderEndOrPrevious, limit, geometry);
    uint64_t cursor = 1;
    // The first free sector is the start of the second track.
    bool open = AlignByLocus(AlignMode::kCylinderStartOrNextTrack, cursor, geometry);

    std::vector<Entry> layout;
    const auto gap = [&](uint64_t end) {
        end = std::min(end, limit);
        if (room && open && cursor < end)
            layout.push_back(Entry::Init(nullptr, cursor, end - cursor + 1));
    };
    for (size_t i = 1; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // A gap ends on the last cylinder end before the entry, or just before it when the entry
        // begins in the first cylinder.
        if (e.GetStart() > 0) {
            uint64_t end = e.GetStart() - 1;
            if (!AlignByLocus(AlignMode::kCylinderEndOrPrevious, end, geometry))
                end = e.GetStart() - 1;
            gap(end);
        }
        layout.push_back(e);
        // Past a link the cursor stops behind its table sector, so that the partitions of its
        // region are reached; past any other entry behind its last sector, on the next track.
        const uint64_t next = std::min(e.IsLink() ? e.GetStart() + 1 : e.End(), last);
        if (next == 0)
            continue;
        uint64_t aligned = next - 1;
        if (!AlignByLocus(AlignMode::kNextTrackStart, aligned, geometry)) {
            open = false;  // no track follows inside the geometry
            continue;
        }
        cursor = std::max(cursor, aligned);
    }
    gap(limit);
    std::erase_if(layout, [](const Entry& e) { return e.IsLink(); });
    return layout;
}

}  // namespace Fdisk::Mbr
