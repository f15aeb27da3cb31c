/*
 * Turns a portion map into grouped arrays and drives a strategy over them. Each candidate is tried
 * against the superblock versions in turn, and the first one that loads settles which array it
 * joins. Grouping is complete before the strategy is first called, so it receives an array's
 * members together. Candidates are taken in ascending portion id, which fixes the order of arrays
 * and members.
 */
#include "fdisk/ver2/md/md_discovery.h"

#include <array>

#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/md/md_super_io.h"

namespace Fdisk::MD {

const std::vector<const MDCandidateDiskFactory*>& CandidateFactories() {
    // The factories are static, so the pointers in the list stay valid for every later caller.
    static const MDCandidateDiskFactoryTemplate<MDSuper90Wrapper, MDSuperPlace90Wrapper> v090;
    static const MDCandidateDiskFactoryTemplate<MDSuper1Wrapper, MDSuperPlace100Wrapper> v100;
    static const MDCandidateDiskFactoryTemplate<MDSuper1Wrapper, MDSuperPlace110Wrapper> v110;
    static const MDCandidateDiskFactoryTemplate<MDSuper1Wrapper, MDSuperPlace120Wrapper> v120;
    static const std::vector<const MDCandidateDiskFactory*> factories{&v090, &v100, &v110, &v120};
    return factories;
}

void FillDisksOnMbrVisitor::Visit(MbrLocation& location) {
    if (location.GetType() != kMdPartitionType)
        return;
    candidates_.emplace(portionId_,
                        MDCandidate{portionId_, location.GetDiskId(), location.GetStart(),
                                    location.GetSize(), location.GetDisk()});
}

CandidateMap CollectCandidates(const PortionMap& portions) {
    CandidateMap candidates;
    FillDisksOnMbrVisitor visitor(candidates);
    for (const auto& [id, portion] : portions) {
        // The visitor sees only the location, so the id must be set before each visit or the
        // candidate would be entered under the previous portion's id.
        visitor.SetPortionId(id);
        portion.GetLocation().Accept(visitor);
    }
    return candidates;
}

bool ReadSuperblock(MDMember& member) {
    SimpleDisk* disk = member.GetDisk();
    if (disk == nullptr)
        return false;
    std::array<uint8_t, kAreaBytes> area;
    // A returned error counts as true, so this branch is the failed read.
    if (ReadSuperblockArea(member.GetPosition(), *disk, area.data()))
        return false;
    // Load keeps the image only when it validates; try on a copy so that a record whose data
    // would leave the member leaves the member's object empty as well.
    auto superblock = member.GetSuperblock().Clone();
    if (!superblock->Load(area.data()))
        return false;
    // The data end at the member's end, or where the superblock begins when it lies behind them
    // (0.90, 1.0).
    const uint64_t position = member.GetPosition().Offset(*disk);
    const uint64_t offset = superblock->DataOffset();
    // With data at 0 and the superblock at sector 9984, the data must end by 9984. With data at
    // 2048 and the superblock at 8, they may run to the member's end.
    const uint64_t limit = position >= offset ? position : MemberUnits(*disk);
    // The offset is compared first so that the unsigned limit - offset cannot wrap and let an
    // oversized record pass.
    if (offset > limit || superblock->ComponentSize() > limit - offset ||
        superblock->DataAreaSize() > limit - offset)
        return false;
    return member.GetSuperblock().Load(area.data());
}

void Group(MDArrayList& list, const CandidateMap& candidates) {
    list.SetCandidates(candidates);
    for (const auto& [id, candidate] : candidates) {
        std::vector<MDMember> tries;
        // Each version gets its own member object, and the vector is filled before a pointer into
        // it is taken, since growing it could move the elements.
        for (const MDCandidateDiskFactory* factory : CandidateFactories())
            tries.push_back(factory->Create(candidate));
        MDMember* found = nullptr;
        for (MDMember& m : tries) {
            if (ReadSuperblock(m)) {
                found = &m;
                break;
            }
        }
        if (found == nullptr)
            continue;
        std::shared_ptr<MDArrayRecord> array;
        for (const auto& a : list.GetArrays()) {
            // The comparison is with the superblock of the member that opened the array, not with
            // those added later.
            if (a->GetReference().IsSameArray(found->GetSuperblock())) {
                array = a;
                break;
            }
        }
        if (!array) {
            // The record gets clones because the tried members are destroyed at the end of this
            // round.
            array = std::make_shared<MDArrayRecord>(found->GetSuperblock().Clone(),
                                                    found->GetPosition().Clone());
            list.GetArrays().push_back(array);
        }
        array->AddMember(*found);
    }
}

void RunBuild(const PortionMap& portions, ProcessStrategy& strategy) {
    // The list lives only for this call, so a strategy that needs a record afterwards must keep
    // the shared pointer it is given.
    MDArrayList list;
    Group(list, CollectCandidates(portions));
    for (const auto& array : list.GetArrays()) {
        strategy.BeginArray(array);
        for (const MDMember& member : array->GetMembers())
            strategy.AddMember(member);
        strategy.EndArray(array);
    }
}

}  // namespace Fdisk::MD
