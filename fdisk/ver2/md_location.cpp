#include "fdisk/ver2/md_location.h"

#include <algorithm>

#include "fdisk/ver2/compound_disk.h"
#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/method_observer.h"
#include "fdisk/ver2/dm/plex_building.h"
#include "fdisk/ver2/md/md_log.h"

namespace Fdisk {

namespace {

constexpr uint64_t kTagNoMemberDisk = 0x4D444C6F63000001ull;
constexpr uint64_t kTagNotMapped = 0x4D444C6F63000002ull;

// MD RAID levels the plex layer maps.
constexpr uint32_t kRaid0 = 0;
constexpr uint32_t kRaid1 = 1;
constexpr uint32_t kRaid4 = 4;
constexpr uint32_t kRaid5 = 5;

// The mapper's key of a role that has no member: no portion carries id 0.
constexpr uint32_t kAbsentMember = 0;

// The disk of an array the plex layer cannot map: it reports the array's sector size and no
// sectors, and refuses every transfer.
class UnmappedArrayDisk : public SimpleDisk {
public:
    UnmappedArrayDisk(uint32_t sectorSize, const Geometry& geometry) {
        SetSectorSize(sectorSize);
        SetLastSector(0);
        SetGeometry(geometry);
    }
    [[nodiscard]] Error IoOp(int32_t, uint64_t, void*, uint64_t) override {
        return Error(kTagNotMapped, Codes::kIoRefused,
                     "the MD array's size or layout cannot be mapped onto its members");
    }
};

bool IsMappedLevel(uint32_t level) {
    return level == kRaid0 || level == kRaid1 || level == kRaid4 || level == kRaid5;
}

}  // namespace

bool MDLocation::TranslateLayout(uint32_t mdLayout, DM::LayoutType& out) {
    // MD numbers its RAID 5 algorithms left-asymmetric 0, right-asymmetric 1, left-symmetric 2,
    // right-symmetric 3.
    switch (mdLayout) {
        case 0:
            out = DM::LayoutType::kLeftAsymmetric;
            return true;
        case 1:
            out = DM::LayoutType::kRightAsymmetric;
            return true;
        case 2:
            out = DM::LayoutType::kLeftSymmetric;
            return true;
        case 3:
            out = DM::LayoutType::kRightSymmetric;
            return true;
        default:
            return false;
    }
}

MDLocation::MDLocation(uint32_t raidDisks, uint64_t size, const Uuid& uuid, uint32_t level,
                       const MemberDisks& memberDisks, std::vector<MDLocationMember> members,
                       uint32_t chunkSectors, uint32_t /*spare*/, uint32_t sectorSize,
                       uint32_t layout, std::shared_ptr<MessageReceiver> receiver)
    : members_(std::move(members)),
      raidDisks_(raidDisks),
      size_(size),
      sectorSize_(sectorSize),
      uuid_(uuid),
      level_(level),
      layout_(layout),
      receiver_(std::move(receiver)),
      memberDisks_(memberDisks) {
    DM::LayoutType translated = DM::LayoutType::kLeftAsymmetric;
    const bool layoutKnown = TranslateLayout(layout, translated);
    (void)vars_.Set(DM::Keys::PlexTypeName, static_cast<DM::PlexType>(level));
    (void)vars_.Set(DM::Keys::ChunkSize, chunkSectors);
    (void)vars_.Set(DM::Keys::LayoutName, translated);
    std::stable_sort(
        members_.begin(), members_.end(),
        [](const MDLocationMember& a, const MDLocationMember& b) { return a.role < b.role; });
    for (const MDLocationMember& member : members_) {
        if (memberDisks_.count(member.portionId) == 0)
            throw Error(kTagNoMemberDisk, Codes::kNoMemberPortion,
                        "an MD array member's portion is not among the array's member disks");
    }
    // A cylinder is 8 sectors; an array smaller than one has cylinder 0.
    geometry_ = Geometry{kSectorsPerTrack, kMaxHead, size_ >= 8 ? size_ / 8 - 1 : 0};

    // Striped and parity plexes need whole chunks, and RAID 5 one of MD's four layouts.
    const bool striped = level == kRaid0 || level == kRaid4 || level == kRaid5;
    const bool mappable = IsMappedLevel(level) && size_ != 0 && size_ != UINT64_MAX &&
                          (!striped || chunkSectors != 0) && (level != kRaid5 || layoutKnown);
    if (!mappable) {
        MD::Log(
            "MD array of level %d over %d raid disks cannot be mapped (size %llu, chunk %u, "
            "layout %u): its disk refuses I/O",
            static_cast<int>(level), static_cast<int>(raidDisks),
            static_cast<unsigned long long>(size_), chunkSectors, layout);
        arrayDisk_ = std::make_shared<UnmappedArrayDisk>(sectorSize_, geometry_);
        return;
    }
    Build(memberDisks);
}

void MDLocation::Build(const MemberDisks& memberDisks) {
    DM::DeviceMapperPtr mapper = DM::CreateDeviceMapper(vars_, memberDisks);
    // Missing roles and their sub-disk: as long as the members have, which is the same for all
    // of an array's members at these levels.
    uint64_t componentLength = 0;
    for (const MDLocationMember& member : members_)
        componentLength = std::max(componentLength, member.dataLength);
    // The member of a role: the first current one, else the first at all.
    const auto byRole = [this](uint32_t role) -> const MDLocationMember* {
        const MDLocationMember* found = nullptr;
        for (const MDLocationMember& member : members_) {
            if (member.role != role)
                continue;
            if (member.inSync)
                return &member;
            if (found == nullptr)
                found = &member;
        }
        return found;
    };
    const auto description = [](uint32_t column, const MDLocationMember& member) {
        return DM::SubDiskDescription{column, member.dataOffset, member.dataLength,
                                      member.portionId, member.inSync};
    };
    if (level_ == kRaid1) {
        // A mirror of one simple plex per member that holds a role; every current member may
        // be read, and every one is written.
        for (uint32_t role = 0; role < raidDisks_; ++role) {
            const MDLocationMember* member = byRole(role);
            if (member == nullptr)
                continue;
            const uint32_t plex = DM::AddPlex(mapper, vars_);
            DM::AddSubDisk(mapper, plex, description(0, *member));
        }
    } else {
        // One plex of raid-disks columns; a role without a member is a column that is not read.
        // Spares hold no column.
        const uint32_t plex = DM::AddPlex(mapper, vars_);
        for (uint32_t role = 0; role < raidDisks_; ++role) {
            const MDLocationMember* member = byRole(role);
            if (member != nullptr)
                DM::AddSubDisk(mapper, plex, description(role, *member));
            else
                DM::AddSubDisk(
                    mapper, plex,
                    DM::SubDiskDescription{role, 0, componentLength, kAbsentMember, false});
        }
    }
    if (receiver_ != nullptr) {
        observer_ = std::make_shared<DM::MethodObserver<MessageReceiver, DM::Message*>>(
            receiver_.get(), &MessageReceiver::Receive);
        mapper->GetObservers().Register(observer_);
    }
    arrayDisk_ =
        std::make_shared<CompoundDisk>(std::move(mapper), size_ - 1, sectorSize_, geometry_);
    mapped_ = true;
}

MDLocation::MDLocation(const MDLocation& other)
    : Detail::LocationKind<MDLocation>(other),
      members_(other.members_),
      raidDisks_(other.raidDisks_),
      size_(other.size_),
      sectorSize_(other.sectorSize_),
      uuid_(other.uuid_),
      level_(other.level_),
      layout_(other.layout_),
      vars_(other.vars_),
      arrayDisk_(other.arrayDisk_),
      receiver_(other.receiver_),
      observer_(other.observer_),
      memberDisks_(other.memberDisks_),
      memberPortions_(other.memberPortions_),
      geometry_(other.geometry_),
      mapped_(other.mapped_) {}

MDLocation::~MDLocation() {
    // The disk (and the mapper with the last copy) goes before the observer and the receiver
    // it delivers to.
    arrayDisk_.reset();
    observer_.reset();
    receiver_.reset();
    memberPortions_.reset();
}

void MDLocation::KeepMemberPortions(PortionMap portions) {
    memberPortions_ = std::make_shared<const PortionMap>(std::move(portions));
}

bool MDLocation::HasMember(uint32_t diskId, uint64_t first, uint64_t length) const {
    return std::any_of(members_.begin(), members_.end(), [&](const MDLocationMember& m) {
        return m.diskId == diskId && m.first == first && m.length == length;
    });
}

}  // namespace Fdisk
