/*
 * Holds one member's 0.90 superblock as a record in memory and converts it to and from the bytes
 * of the superblock area. Create fills the array-wide fields, then AddDisk enters the member both
 * in the descriptor table and in its own descriptor, kOwn. TakeDescriptor carries table entries
 * over from another member's record. Load replaces the record only when the bytes pass its checks.
 * Store works out the checksum as it writes, so Create, AddDisk and TakeDescriptor leave that
 * field alone.
 */
#include <algorithm>
#include <cstring>
#include <ctime>

#include "common/util/little_endian.h"
#include "fdisk/ver2/md/error.h"
#include "fdisk/ver2/md/md_checksum.h"
#include "fdisk/ver2/md/md_super_wrapper.h"

namespace Fdisk::MD {
namespace {

constexpr uint64_t kTagCreateSize = 0x6D64393043000001ull;
constexpr uint64_t kTagCreateRaidDisks = 0x6D64393043000002ull;
constexpr uint64_t kTagAddDiskNumber = 0x6D64393043000003ull;

}  // namespace

bool MDSuper90Wrapper::IsSameAs90(const MDSuper90Wrapper& other) const {
    const Super90Record& a = record_;
    const Super90Record& b = other.record_;
    if (a.GetMagic() != b.GetMagic() || a.GetMajor() != b.GetMajor() ||
        a.GetMinor() != b.GetMinor())
        return false;
    for (int i = 0; i < 4; ++i) {
        if (a.GetUuidWord(i) != b.GetUuidWord(i))
            return false;
    }
    // Disk counts, size, times and event counts are not compared, so records that differ only
    // there still match.
    return a.GetLevel() == b.GetLevel() && a.GetLayout() == b.GetLayout();
}

std::unique_ptr<MDSuperWrapper> MDSuper90Wrapper::Clone() const {
    return std::make_unique<MDSuper90Wrapper>(*this);
}

MDUuid MDSuper90Wrapper::ArrayUuid() const {
    // The four words laid end to end as they are stored.
    MDUuid uuid;
    for (int i = 0; i < 4; ++i)
        little_endian::PutLe32(uuid.data() + 4 * i, record_.GetUuidWord(i));
    return uuid;
}

void MDSuper90Wrapper::MarkFaulty(uint32_t n) {
    // Descriptor 27 would be the member's own, and beyond it the record ends.
    if (n >= Super90Record::kDescriptors)
        return;
    // If the record belongs to the failed member itself, its own descriptor must agree with the
    // table entry.
    if (n == record_.GetDescNumber(kOwn))
        record_.SetDescState(kOwn, Super90Record::kStateFaultyRemoved);
    // Read before the state is overwritten below, since the counters depend on the earlier state.
    const bool wasFaulty = (record_.GetDescState(n) & Super90Record::kStateFaulty) != 0;
    record_.SetDescMajor(n, 0);
    record_.SetDescMinor(n, 0);
    record_.SetDescState(n, Super90Record::kStateFaultyRemoved);
    // A member marked a second time is counted once.
    if (!wasFaulty) {
        record_.SetFailedDisks(record_.GetFailedDisks() + 1);
        if (record_.GetWorkingDisks() > 0)
            record_.SetWorkingDisks(record_.GetWorkingDisks() - 1);
    }
    record_.SetChecksum(0);
    record_.SetChecksum(StoredChecksum90(record_.Data()));
}

bool MDSuper90Wrapper::Load(const uint8_t* area) {
    // Checked in a local copy, so a refused area leaves the current record as it was.
    Super90Record candidate;
    std::memcpy(candidate.Data(), area, Super90Record::kSize);
    if (candidate.GetMagic() != kMagic || candidate.GetMinor() != Super90Record::kMinor ||
        candidate.GetMajor() != Super90Record::kMajor)
        return false;
    // The descriptor table holds 27 members.
    if (candidate.GetRaidDisks() > Super90Record::kDescriptors)
        return false;
    if (!Checksum90Matches(candidate.Data()))
        return false;
    record_ = candidate;
    return true;
}

uint32_t MDSuper90Wrapper::Store(uint8_t* area) const {
    std::memcpy(area, record_.Data(), Super90Record::kSize);
    // The field is zeroed before summing, as in MarkFaulty. The result goes only into the area and
    // the return value; the record keeps its old checksum.
    little_endian::PutLe32(area + Super90Record::kChecksumOffset, 0);
    const uint32_t checksum = StoredChecksum90(area);
    little_endian::PutLe32(area + Super90Record::kChecksumOffset, checksum);
    return checksum;
}

Error MDSuper90Wrapper::Create(const MDCreateParams& p) {
    if (p.size == 0)
        return Error(kTagCreateSize, Codes::kBadCreateRequest, "the size on each member is 0 KiB");
    if (p.raidDisks > Super90Record::kDescriptors || p.disks > Super90Record::kDescriptors)
        return Error(kTagCreateRaidDisks, Codes::kBadCreateRequest,
                     "more disks than the 0.90 descriptor table holds");
    Super90Record r;
    r.SetMagic(kMagic);
    r.SetMajor(p.major);
    r.SetMinor(p.minor);
    r.SetPatch(1);
    r.SetLevel(p.level);
    r.SetDisks(p.disks);
    r.SetRaidDisks(p.raidDisks);
    for (int i = 0; i < 4; ++i)
        r.SetUuidWord(i, p.uuid[i]);
    r.SetLayout(p.layout);
    r.SetChunkBytes(p.chunk);
    r.SetSizeKiB(p.size);
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    r.SetCreationTime(now);
    r.SetUpdateTime(now);
    r.SetState(1);
    r.SetEvents(10);
    r.SetCheckpointEvents(10);
    r.SetRecoveryCheckpoint(0xFFFFFFFF);
    uint32_t working = 0;
    // The signed cast lets negative levels reach the default, which leaves 0. Levels 4 and 5 count
    // one disk less and level 6 two less: 4 disks at level 5 give 3.
    switch (static_cast<int32_t>(p.level)) {
        case 0:
            working = p.disks;
            break;
        case 1:
            working = 1;
            break;
        case 4:
        case 5:
            working = p.disks - 1;
            break;
        case 6:
            working = p.disks - 2;
            break;
        default:
            break;
    }
    r.SetWorkingDisks(working);
    // Disks beyond the RAID slots are spares: 5 disks with 4 slots give 4 active and 1 spare.
    const uint32_t active = std::min(p.disks, p.raidDisks);
    r.SetActiveDisks(active);
    r.SetFailedDisks(0);
    r.SetSpareDisks(p.disks - active);
    record_ = r;
    return {};
}

void MDSuper90Wrapper::TakeDescriptor(const MDSuper90Wrapper& other, uint32_t k) {
    if (k >= Super90Record::kDescriptors)
        return;
    std::memcpy(record_.Data() + Super90Record::Desc(k),
                other.record_.Data() + Super90Record::Desc(k), Super90Record::kDescriptorSize);
}

// Needs a record from Create or Load, because the level and the RAID disk count decide the
// member's own state.
Error MDSuper90Wrapper::AddDisk(const MDDiskRequest& request) {
    const uint32_t n = request.number;
    if (n >= Super90Record::kDescriptors)
        return Error(kTagAddDiskNumber, Codes::kBadCreateRequest,
                     "a disk number beyond the 0.90 descriptor table");
    record_.SetDescNumber(kOwn, n);
    record_.SetDescRaidSlot(kOwn, request.slot);
    record_.SetDescState(kOwn, Super90Record::kStateActiveSync);
    // Copied before the state may be cleared below, so table entry n stays active and in sync even
    // when the member's own descriptor does not.
    record_.CopyDescriptor(kOwn, n);
    // Members the kernel will rebuild are not yet counted as in sync in their own descriptor.
    const int64_t raidDisks = record_.GetRaidDisks();
    bool rebuilt = false;
    // Signed 64-bit arithmetic keeps the subtraction from wrapping at small counts. With 4 RAID
    // disks, level 5 picks numbers from 3 up, level 6 from 2 up.
    switch (static_cast<int32_t>(record_.GetLevel())) {
        case 1:
            rebuilt = n != 0;
            break;
        case 4:
        case 5:
            rebuilt = int64_t{n} >= raidDisks - 1;
            break;
        case 6:
            rebuilt = int64_t{n} >= raidDisks - 2;
            break;
        default:
            break;
    }
    if (rebuilt)
        record_.SetDescState(kOwn, 0);
    return {};
}

}  // namespace Fdisk::MD
