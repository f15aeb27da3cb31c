#include <cstring>

#include "fdisk/ver2/md/md_checksum.h"
#include "fdisk/ver2/md/md_super_wrapper.h"

namespace Fdisk::MD {

bool MDSuper1Wrapper::IsSameAs1(const MDSuper1Wrapper& other) const {
    // Level and layout are not compared: a 1.x array keeps its UUID through a reshape.
    return record_.GetMagic() == other.record_.GetMagic() &&
           record_.GetMajor() == other.record_.GetMajor() &&
           std::memcmp(record_.GetUuid(), other.record_.GetUuid(), 16) == 0;
}

std::unique_ptr<MDSuperWrapper> MDSuper1Wrapper::Clone() const {
    return std::make_unique<MDSuper1Wrapper>(*this);
}

uint64_t MDSuper1Wrapper::ComponentSize() const {
    const uint64_t used = record_.GetUsedSize();
    return used != 0 ? used : record_.GetDataSize();
}

MDUuid MDSuper1Wrapper::ArrayUuid() const {
    MDUuid uuid;
    std::memcpy(uuid.data(), record_.GetUuid(), uuid.size());
    return uuid;
}

uint16_t MDSuper1Wrapper::Role() const {
    const uint32_t n = record_.GetDeviceNumber();
    return n < record_.GetMaxDevices() ? record_.GetRole(n) : Super1Record::kRoleSpare;
}

uint32_t MDSuper1Wrapper::RaidSlot() const {
    // The member's place is its role, not its device number: the two differ once a member has
    // been replaced, or when mdadm built a RAID 5 by recovering onto its last member.
    const uint16_t role = Role();
    return role < record_.GetRaidDisks() ? role : kNoSlot;
}

uint32_t MDSuper1Wrapper::DiskState() const {
    const uint16_t role = Role();
    if (role == Super1Record::kRoleFaulty)
        return Super90Record::kStateFaulty;
    return role < record_.GetRaidDisks() ? Super90Record::kStateActiveSync : 0;
}

void MDSuper1Wrapper::MarkFaulty(uint32_t n) {
    if (n < record_.GetMaxDevices())
        record_.SetRole(n, Super1Record::kRoleFaulty);
}

bool MDSuper1Wrapper::Load(const uint8_t* area) {
    Super1Record candidate;
    std::memcpy(candidate.Data(), area, kAreaBytes);
    if (candidate.GetMagic() != kMagic || candidate.GetMajor() != Super1Record::kMajor)
        return false;
    if (candidate.GetMaxDevices() > Super1Record::kMaxDevices)
        return false;
    // An internal bitmap moves no data; every other feature (recovery or reshape under way, a
    // journal, ...) changes where the data lie or what they mean.
    if ((candidate.GetFeatureMap() & ~Super1Record::kFeatureBitmap) != 0)
        return false;
    if (candidate.GetDataSize() < 10)
        return false;
    if (candidate.GetRaidDisks() > candidate.GetMaxDevices())
        return false;
    if (Checksum1(candidate.Data(), candidate.GetImageSize()) != candidate.GetChecksum())
        return false;
    record_ = candidate;
    return true;
}

uint32_t MDSuper1Wrapper::Store(uint8_t* area) const {
    std::memcpy(area, record_.Data(), kAreaBytes);
    const uint32_t checksum = Checksum1(area, record_.GetImageSize());
    PutLittleEndian32(area + Super1Record::kChecksumOffset, checksum);
    return checksum;
}

}  // namespace Fdisk::MD
