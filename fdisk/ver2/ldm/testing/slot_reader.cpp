/*
 * Rebuilds records from raw slots in two passes: the first sorts valid fragments by group number,
 * the second joins the complete groups and unpacks them. AddToGroup then hands the usable ones to
 * a disk group.
 */
#include "fdisk/ver2/ldm/testing/slot_reader.h"

#include <algorithm>
#include <map>

namespace Fdisk::Ldm::Testing {

SlotRecords ReadSlots(const LdmDisk& disk) {
    SlotRecords out;
    uint8_t sector[kSectorSize];
    if (!disk.ReadSector(disk.configStart, sector).IsEmpty())
        return out;
    Vmdb vmdb;
    std::copy_n(sector, kSectorSize, vmdb.Bytes().begin());
    // The stored highest slot is capped at the config area's end: 10 sectors of 4 slots allow slot
    // 39 at most.
    const uint64_t highest =
        std::min<uint64_t>(vmdb.GetHighestSlot(), disk.configSize * kSlotsPerSector - 1);
    // group number -> fragments by number, and the count the first header gave
    std::map<uint32_t, std::map<uint16_t, std::vector<uint8_t>>> fragments;
    std::map<uint32_t, uint16_t> counts;
    uint64_t loaded = UINT64_MAX;
    for (uint64_t slot = kFirstVblkSlot; slot <= highest; ++slot) {
        const uint64_t s = disk.configStart + slot / kSlotsPerSector;
        if (s != loaded) {
            if (!disk.ReadSector(s, sector).IsEmpty())
                break;
            loaded = s;
        }
        const uint8_t* at = sector + SlotOffset(static_cast<uint32_t>(slot));
        const VblkHeader h = VblkHeader::From(at);
        if (!h.IsValid() || h.GetFragmentCount() == 0 || h.GetFragment() >= h.GetFragmentCount())
            continue;
        // emplace keeps the first count seen for a group; later headers do not change it.
        counts.emplace(h.GetGroup(), h.GetFragmentCount());
        fragments[h.GetGroup()][h.GetFragment()].assign(at, at + kVblkSize);
    }
    for (auto& [group, parts] : fragments) {
        if (parts.size() != counts[group])
            continue;
        auto record = std::make_unique<LdmRecord>();
        // The map yields fragments in ascending order, and each keeps its header, so the buffer
        // matches the packed form.
        for (auto& [number, bytes] : parts)
            record->buffer.insert(record->buffer.end(), bytes.begin(), bytes.end());
        record->fragments = counts[group];
        out.unpacked.push_back(record->Unpack().IsEmpty());
        out.records.push_back(std::move(record));
    }
    return out;
}

void AddToGroup(SlotRecords& slots, LdmDiskGroup& group) {
    for (size_t i = 0; i < slots.records.size(); ++i) {
        // Moved records leave null entries behind, which the second condition skips if the same
        // slots are added again.
        if (slots.unpacked[i] && slots.records[i])
            group.AddRecord(std::move(slots.records[i]));
    }
    group.RebuildTree();
}

}  // namespace Fdisk::Ldm::Testing
