#include <cstring>
#include <ctime>

#include "common/util/guid.h"
#include "common/util/little_endian.h"
#include "fdisk/ver2/md/error.h"
#include "fdisk/ver2/md/md_checksum.h"
#include "fdisk/ver2/md/md_super_place.h"
#include "fdisk/ver2/md/md_super_wrapper.h"

namespace Fdisk::MD {
namespace {

constexpr uint64_t kTagCreateSize = 0x6D64314372000001ull;
constexpr uint64_t kTagCreateRaidDisks = 0x6D64314372000002ull;
constexpr uint64_t kTagAddDiskNumber = 0x6D64314372000003ull;
constexpr uint64_t kTagAddDiskSize = 0x6D64314372000004ull;
constexpr uint64_t kTagCreateVersion = 0x6D64314372000005ull;

// Versions 1.1 and 1.2 start the data 1 MiB into the member, clear of the superblock at its
// start, aligned for any sector size.
constexpr uint64_t kHeadDataOffset = 2048;
// A sector count meaning "all of them".
constexpr uint64_t kAllSectors = ~uint64_t{0};

// Levels whose members hold copies or parity that the kernel must bring in line first.
bool IsRedundant(uint32_t level) {
    switch (static_cast<int32_t>(level)) {
        case 1:
        case 4:
        case 5:
        case 6:
        case 10:
            return true;
        default:
            return false;
    }
}

}  // namespace

uint64_t MDSuper1Wrapper::DataOffsetFor(uint32_t minor) {
    return minor == 0 ? 0 : kHeadDataOffset;
}

uint64_t MDSuper1Wrapper::DataAreaFor(uint32_t minor, uint64_t units) {
    if (minor == 0) {
        // The data end where the superblock at the member's end begins.
        return units < 16 + 8 ? 0 : MDSuperPlace100Wrapper::Rule(units);
    }
    return units <= kHeadDataOffset ? 0 : units - kHeadDataOffset;
}

Error MDSuper1Wrapper::Create(const MDCreateParams& p) {
    if (p.major != Super1Record::kMajor || p.minor > 2)
        return Error(kTagCreateVersion, Codes::kBadVersion, "no such 1.x superblock version");
    if (p.size == 0)
        return Error(kTagCreateSize, Codes::kBadCreateRequest, "the size on each member is 0 KiB");
    if (p.raidDisks > kMadeMaxDevices || p.disks > kMadeMaxDevices)
        return Error(kTagCreateRaidDisks, Codes::kBadCreateRequest,
                     "more disks than the 1.x role table holds");
    Super1Record r;
    r.SetMagic(kMagic);
    r.SetMajor(Super1Record::kMajor);
    r.SetFeatureMap(0);
    std::array<uint8_t, 16> uuid;
    for (size_t i = 0; i < 4; ++i)
        little_endian::PutLe32(uuid.data() + 4 * i, p.uuid[i]);
    r.SetUuid(uuid.data());
    const auto now = static_cast<uint64_t>(std::time(nullptr)) & ((uint64_t{1} << 40) - 1);
    r.SetCreationTime(now);
    r.SetUpdateTime(now);
    r.SetLevel(p.level);
    r.SetLayout(p.layout);
    // Linear and RAID 0 arrays take each member's whole data area and record no used size.
    const bool wholeArea = static_cast<int32_t>(p.level) <= 0;
    r.SetUsedSize(wholeArea ? 0 : uint64_t{p.size} * 2);
    r.SetChunkSectors(p.chunk / kUnitBytes);
    r.SetRaidDisks(p.raidDisks);
    r.SetEvents(1);
    r.SetResyncOffset(IsRedundant(p.level) ? 0 : kAllSectors);
    r.SetRecoveryOffset(0);
    r.SetMaxDevices(kMadeMaxDevices);
    for (uint32_t i = 0; i < kMadeMaxDevices; ++i)
        r.SetRole(i, Super1Record::kRoleSpare);
    record_ = r;
    minor_ = p.minor;
    return {};
}

Error MDSuper1Wrapper::AddDisk(const MDDiskRequest& request) {
    const uint32_t n = request.number;
    if (n >= record_.GetMaxDevices())
        return Error(kTagAddDiskNumber, Codes::kBadCreateRequest,
                     "a disk number beyond the 1.x role table");
    const uint64_t units = request.candidate.disk != nullptr ? MemberUnits(*request.candidate.disk)
                                                             : request.candidate.length;
    const uint64_t area = DataAreaFor(minor_, units);
    if (area < 10 || area < record_.GetUsedSize())
        return Error(kTagAddDiskSize, Codes::kBadCreateRequest,
                     "a member is too small for the size on each member");
    record_.SetSuperOffset(minor_ == 0 ? MDSuperPlace100Wrapper::Rule(units) : minor_ == 1 ? 0 : 8);
    record_.SetDataOffset(DataOffsetFor(minor_));
    record_.SetDataSize(area);
    record_.SetDeviceNumber(n);
    Common::Guid device{};
    static_assert(sizeof(device) == 16);
    (void)Common::create_guid(device, 0);
    record_.SetDeviceUuid(reinterpret_cast<const uint8_t*>(&device));
    record_.SetRole(n, request.slot < record_.GetRaidDisks() ? static_cast<uint16_t>(request.slot)
                                                             : Super1Record::kRoleSpare);
    return {};
}

void MDSuper1Wrapper::TakeRole(const MDSuper1Wrapper& other, uint32_t n) {
    if (n < record_.GetMaxDevices() && n < other.record_.GetMaxDevices())
        record_.SetRole(n, other.record_.GetRole(n));
}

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
    little_endian::PutLe32(area + Super1Record::kChecksumOffset, checksum);
    return checksum;
}

}  // namespace Fdisk::MD
