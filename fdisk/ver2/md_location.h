// Fdisk::MDLocation: the location of a Linux MD software-RAID array that the MD driver assembled
// from the superblocks of its member partitions. It owns the array's description and a device
// mapper of the plex layer over the members' partitions, and hands out a compound disk over that
// mapper. The mapper's messages (a failing member) reach the MD driver through the receiver.
//
// Fdisk::MDLiveLocation: the location of an array that the running kernel assembled; it has no
// sector device in the model.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/dm/message.h"
#include "fdisk/ver2/dm/types.h"
#include "fdisk/ver2/geometry.h"
#include "fdisk/ver2/location_kind.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk {

class SimpleDisk;

// One member partition of an array.
struct MDLocationMember {
    // The role of a member that holds no place in the array (a spare, a faulty member).
    static constexpr uint32_t kNoRole = 0xFFFFFFFF;

    uint32_t role = kNoRole;  // the member's place in the array, from its superblock
    uint32_t portionId = 0;   // the member partition's portion
    uint64_t first = 0;       // first sector of the partition on its disk
    uint64_t length = 0;      // sectors of the partition
    uint32_t diskId = 0;      // the disk the partition lies on
    // Where the array's data lie on the member, in the partition's own sectors: the superblock's
    // data offset and the component size.
    uint64_t dataOffset = 0;
    uint64_t dataLength = 0;
    // Active and in sync: the member's data are current and may be read.
    bool inSync = true;
};

class MDLocation : public Detail::LocationKind<MDLocation> {
public:
    // Ties the array's messages back to the driver's record of the array.
    class MessageReceiver {
    public:
        virtual ~MessageReceiver() = default;
        virtual void Receive(DM::Message* message) = 0;
        virtual std::shared_ptr<MessageReceiver> Clone() const = 0;
    };
    using Uuid = std::array<uint8_t, 16>;
    // Portion id of a member to the member partition's sector device (not owned).
    using MemberDisks = std::map<uint32_t, SimpleDisk*>;

    // The array disk's geometry: 4 sectors per track and 2 heads, so a cylinder is 8 sectors.
    static constexpr uint8_t kSectorsPerTrack = 4;
    static constexpr uint8_t kMaxHead = 1;

    // Builds the mapper over the members and the array disk. A member whose portion is not in
    // memberDisks throws Fdisk::Error 0x101B58. An array of size 0 (one whose size cannot be
    // told) or of a level or layout the plex layer cannot map gets a disk that refuses every
    // transfer. spare is not used.
    MDLocation(uint32_t raidDisks, uint64_t size, const Uuid& uuid, uint32_t level,
               const MemberDisks& memberDisks, std::vector<MDLocationMember> members,
               uint32_t chunkSectors, uint32_t spare, uint32_t sectorSize, uint32_t layout,
               std::shared_ptr<MessageReceiver> receiver);
    MDLocation(const MDLocation& other);
    MDLocation& operator=(const MDLocation&) = delete;
    ~MDLocation() override;

    // The array disk; shared by every copy of the location.
    SimpleDisk* GetDisk() override { return arrayDisk_.get(); }

    // Members sorted by role.
    const std::vector<MDLocationMember>& GetMembers() const { return members_; }
    uint32_t GetRaidDisks() const { return raidDisks_; }
    uint64_t GetSize() const { return size_; }
    uint32_t GetSectorSize() const { return sectorSize_; }
    const Uuid& GetArrayUuid() const { return uuid_; }
    uint32_t GetLevel() const { return level_; }
    uint32_t GetLayout() const { return layout_; }
    const Geometry& GetGeometry() const { return geometry_; }
    const NamedVars::VarContainer& GetVars() const { return vars_; }
    // Whether the array disk maps its sectors onto the members (false for one that refuses I/O).
    bool IsMapped() const { return mapped_; }

    // Keeps copies of the member partitions' portions for as long as any copy of the location
    // lives: the member disks are their views.
    void KeepMemberPortions(PortionMap portions);

    // A member with exactly this disk, first sector and length.
    bool HasMember(uint32_t diskId, uint64_t first, uint64_t length) const;

    // The plex layer's layout number of an MD RAID 5 layout (0 to 3); false for other numbers.
    static bool TranslateLayout(uint32_t mdLayout, DM::LayoutType& out);

private:
    void Build(const MemberDisks& memberDisks);

    std::vector<MDLocationMember> members_;
    uint32_t raidDisks_;
    uint64_t size_;
    uint32_t sectorSize_;
    Uuid uuid_;
    uint32_t level_;
    uint32_t layout_;
    NamedVars::VarContainer vars_;
    std::shared_ptr<SimpleDisk> arrayDisk_;
    std::shared_ptr<MessageReceiver> receiver_;
    std::shared_ptr<DM::MessageObserver> observer_;
    MemberDisks memberDisks_;
    std::shared_ptr<const PortionMap> memberPortions_;
    Geometry geometry_{};
    bool mapped_ = false;
};

class MDLiveLocation : public Detail::LocationKind<MDLiveLocation> {
public:
    static constexpr uint32_t kMdMajor = 9;

    MDLiveLocation() = default;
    MDLiveLocation(uint32_t disks, uint64_t size, uint32_t chunkSize, uint32_t level,
                   uint32_t layout, uint32_t minor)
        : disks_(disks),
          size_(size),
          chunkSize_(chunkSize),
          level_(level),
          layout_(layout),
          minor_(minor) {}

    SimpleDisk* GetDisk() override { return nullptr; }

    uint32_t GetDisks() const { return disks_; }
    uint64_t GetSize() const { return size_; }            // KiB, as the kernel reports it
    uint32_t GetChunkSize() const { return chunkSize_; }  // bytes
    uint32_t GetSectorSize() const { return sectorSize_; }
    uint32_t GetLevel() const { return level_; }
    uint32_t GetLayout() const { return layout_; }
    uint32_t GetMajor() const { return major_; }
    uint32_t GetMinor() const { return minor_; }

private:
    uint32_t disks_ = 0;
    uint64_t size_ = 0;
    uint32_t chunkSize_ = 0;
    uint32_t sectorSize_ = 512;
    uint32_t level_ = 0;
    uint32_t layout_ = 0;
    uint32_t major_ = kMdMajor;
    uint32_t minor_ = 0;
};

}  // namespace Fdisk
