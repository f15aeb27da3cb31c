/*
 * Turns a volume's extents into a flat composite table, and such a table into a device mapper.
 * BuildCompositeTable sorts the extents by plex and column, then writes one header per plex,
 * followed directly by its members. CreateMapper walks the table twice: first it finds the disk of
 * each member and writes that disk's current id back into the table, then it adds plexes and
 * sub-disks using those ids. The match key stored with a member ties the two halves together,
 * since it finds the disk again when its id has changed.
 */
#include "fdisk/ver2/old_fdisk/composite_volumes.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plex_building.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/old_fdisk/old_log.h"
#include "fdisk/ver2/old_fdisk/older_disk.h"

namespace Fdisk::Old {

namespace {

constexpr uint64_t kTagTableTooLarge = 0x434F4D504F530001ull;
constexpr uint64_t kTagStripeTooLarge = 0x434F4D504F530002ull;

// Plex types of the table (the plex layer's numbers).
constexpr uint32_t kPlexStriped = 0;
constexpr uint32_t kPlexSimple = 1;
constexpr uint32_t kPlexRaid5 = 5;

uint32_t PlexTypeOf(LdmVolType layout) {
    switch (layout) {
        case LdmVolType::kStriped:
        case LdmVolType::kRaid01:
            return kPlexStriped;
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity:
            return kPlexRaid5;
        default:
            return kPlexSimple;
    }
}

// CreateMapper casts this number straight to DM::LayoutType, so the values must agree with that
// enum. Layouts without parity get 0.
uint32_t Raid5LayoutOf(LdmVolType layout) {
    switch (layout) {
        case LdmVolType::kRaid5:
            return 1;
        case LdmVolType::kStripeSetWithParity:
            return 2;
        default:
            return 0;
    }
}

// A plex that still needs sync rules its extents out before the member state is looked at. States
// 3 and 4 are usable in every layout, a stalled member only in layouts numbered 1 to 4: stalled in
// layout 2 is usable, in layout 5 not.
bool Usable(const LdmLocation::Extent& extent, LdmVolType layout) {
    if (extent.GetPlexFlag() == LdmLocation::Extent::kPlexNeedsSync)
        return false;
    const uint32_t state = extent.GetMemberState();
    if (state == 3 || state == 4)
        return true;
    const auto value = static_cast<uint32_t>(layout);
    return state == LdmLocation::Extent::kMemberStalled && value >= 1 && value <= 4;
}

}  // namespace

// Key 0 stands for "no key" and finds nothing; without the early return it would match the first
// disk whose own key is 0. If several disks share a key, the first in list order wins.
OlderDisk* FindDiskByMatchKey(OlderDisks& disks, uint64_t key) {
    if (key == 0)
        return nullptr;
    for (OlderDisk* disk = disks.next_disk(nullptr); disk != nullptr;
         disk = disks.next_disk(disk)) {
        if (disk->match_key() == key)
            return disk;
    }
    return nullptr;
}

CompositeVolumeTable BuildCompositeTable(const LdmLocation& location, OlderDisks& disks) {
    std::vector<const LdmLocation::Extent*> extents;
    for (const auto& [index, extent] : location.GetExtents())
        extents.push_back(&extent);
    // The loops below detect plexes and columns by a change from one extent to the next, so equal
    // numbers must lie side by side. The stable sort keeps the location's order for extents that
    // compare equal.
    std::stable_sort(extents.begin(), extents.end(), [](const auto* a, const auto* b) {
        return std::tuple(a->GetPlexNumber(), a->GetColumn(), a->GetVolumeOffset()) <
               std::tuple(b->GetPlexNumber(), b->GetColumn(), b->GetVolumeOffset());
    });

    // Plexes begin at each change of plex number; the first extent always begins one, so that a
    // plex numbered 0 gets its header too.
    uint64_t plexCount = 0;
    std::optional<uint32_t> plex;
    for (const auto* extent : extents) {
        if (plex != extent->GetPlexNumber()) {
            ++plexCount;
            plex = extent->GetPlexNumber();
        }
    }
    // Summed in 64 bits and checked before the counts are narrowed to 32 bits for the table.
    const uint64_t total = CompositeVolumeTable::kHeaderSize +
                           CompositeVolumeTable::kPlexHeaderSize * plexCount +
                           CompositeVolumeTable::kMemberSize * extents.size();
    if (total > std::numeric_limits<uint32_t>::max()) {
        Log("Composite table of %lli bytes too large", static_cast<long long>(total));
        throw Error(kTagTableTooLarge, Codes::kVarDoesNotFit);
    }
    // CreateMapper later narrows the stripe size to an unsigned int for the chunk size; refusing
    // larger values here keeps that cast lossless.
    if (location.GetStripeSize() > std::numeric_limits<uint32_t>::max()) {
        Log("Composite table stripe size %lli too large",
            static_cast<long long>(location.GetStripeSize()));
        throw Error(kTagStripeTooLarge, Codes::kVarDoesNotFit);
    }

    CompositeVolumeTable table(static_cast<uint32_t>(plexCount),
                               static_cast<uint32_t>(extents.size()));
    table.SetHeader(location.GetSize(), static_cast<uint32_t>(plexCount),
                    GuidToBigEndian(location.GetVolumeGuid()));
    const LdmVolType layout = location.GetLayout();
    size_t offset = CompositeVolumeTable::kHeaderSize;
    // No increment here: the member loop at the bottom moves i to the start of the next plex.
    for (size_t i = 0; i < extents.size();) {
        const uint32_t number = extents[i]->GetPlexNumber();
        size_t end = i;
        CompositeVolumeTable::Plex header;
        header.type = PlexTypeOf(layout);
        header.raid5Layout = Raid5LayoutOf(layout);
        header.columnCount = 1;
        header.stripeSize = location.GetStripeSize();
        uint32_t previousColumn = 0;
        // Finds the end of the plex and counts its columns by their changes, starting from 1.
        // Extents in columns 0, 0, 1, 2 give two changes and so 3 columns, with a member count of
        // 4.
        for (; end < extents.size() && extents[end]->GetPlexNumber() == number; ++end) {
            if (extents[end]->GetColumn() != previousColumn)
                ++header.columnCount;
            previousColumn = extents[end]->GetColumn();
        }
        header.memberCount = static_cast<uint32_t>(end - i);
        table.PutPlex(offset, header);
        for (uint32_t m = 0; i < end; ++i, ++m) {
            const LdmLocation::Extent& extent = *extents[i];
            const bool missing = extent.GetMemberState() == LdmLocation::Extent::kMemberMissing;
            CompositeVolumeTable::Member member;
            member.column = extent.GetColumn();
            // A missing member keeps its place in the table under the marker id, so the column
            // still shows up in the plex. It gets no match key, and neither does a member whose
            // disk is not in the list.
            member.diskId = missing ? CompositeVolumeTable::kMissingDisk : extent.GetDiskId();
            if (!missing) {
                if (OlderDisk* disk = disks.find_disk(extent.GetDiskId()))
                    member.matchKey = disk->match_key();
            }
            member.first = extent.GetStart();
            member.length = extent.GetLength();
            member.usable = Usable(extent, layout) ? 1 : 0;
            table.PutMember(CompositeVolumeTable::MemberOffset(offset, m), member);
        }
        // The next plex header starts right where a further member of this plex would have been.
        offset = CompositeVolumeTable::MemberOffset(offset, header.memberCount);
    }
    return table;
}

namespace CompositeVolumeFactory {

// The table is changed: members whose disk is found get that disk's current id. Members without a
// disk are left out of the disk map but still become sub-disks, so the plex keeps its full shape.
DM::DeviceMapperPtr CreateMapper(CompositeVolumeTable& table, OlderDisks& disks) {
    const std::vector<size_t> plexes = table.PlexOffsets();
    DM::DiskMap members;
    for (size_t plexOffset : plexes) {
        const CompositeVolumeTable::Plex plex = table.GetPlex(plexOffset);
        for (uint32_t m = 0; m < plex.memberCount; ++m) {
            const size_t offset = CompositeVolumeTable::MemberOffset(plexOffset, m);
            const CompositeVolumeTable::Member member = table.GetMember(offset);
            if (member.diskId == CompositeVolumeTable::kMissingDisk)
                continue;
            // A stored match key decides alone: if no disk has it, the recorded id is not tried,
            // as that id may now belong to another disk.
            OlderDisk* disk = member.matchKey != 0 ? FindDiskByMatchKey(disks, member.matchKey)
                                                   : disks.find_disk(member.diskId);
            if (disk == nullptr)
                continue;
            // Must happen before the second pass, which reads the members again and needs ids that
            // are keys of the disk map.
            table.SetMemberDiskId(offset, disk->serial_id());
            // A disk holding several members is entered once; emplace ignores the repeats.
            members.emplace(disk->serial_id(), disk);
        }
    }

    DM::DeviceMapperPtr mapper = DM::CreateDeviceMapper(NamedVars::VarContainer(), members);
    for (size_t plexOffset : plexes) {
        const CompositeVolumeTable::Plex plex = table.GetPlex(plexOffset);
        NamedVars::VarContainer vars;
        (void)vars.Set(DM::Keys::PlexTypeName, static_cast<DM::PlexType>(plex.type));
        (void)vars.Set(DM::Keys::ChunkSize, static_cast<unsigned int>(plex.stripeSize));
        (void)vars.Set(DM::Keys::LayoutName, static_cast<DM::LayoutType>(plex.raid5Layout));
        // The returned id ties the following sub-disks to this plex, so the plex has to be added
        // before its members.
        const uint32_t plexId = DM::AddPlex(mapper, vars);
        for (uint32_t m = 0; m < plex.memberCount; ++m) {
            const CompositeVolumeTable::Member member =
                table.GetMember(CompositeVolumeTable::MemberOffset(plexOffset, m));
            // Members marked unusable are added as well, with the flag passed on as false.
            DM::AddSubDisk(
                mapper, plexId,
                {member.column, member.first, member.length, member.diskId, member.usable != 0});
        }
    }
    return DM::TransferDeviceMapper(mapper);
}

}  // namespace CompositeVolumeFactory

}  // namespace Fdisk::Old
