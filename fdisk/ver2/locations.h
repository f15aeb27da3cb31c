// The location kinds of the partition schemes: where a portion lies, in the terms of its scheme.
// Each kind calls the visitor's visit of its own kind, clones itself and hands out the sector
// device through which the portion is read and written (not owned by the caller). The drivers
// fill in their data (types, GUIDs, table positions) when they read a disk, and move partitions
// through the setters while they prepare a change: a setter that changes the range also gives the
// location a device over the new range, so the portion holding it reads and writes there.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/util/guid.h"
#include "fdisk/ver2/contiguous_disk.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm_vol_type.h"
#include "fdisk/ver2/location_kind.h"
#include "fdisk/ver2/md_location.h"
#include "fdisk/ver2/scheme_constants.h"

namespace Fdisk {

// A piece of one disk: the disk's id and the sectors there.
struct DiskPiece {
    uint32_t diskId = 0;
    uint64_t start = 0;
    uint64_t length = 0;
};

// A partition of an MBR partition table (primary or logical), or free space of such a disk.
class MbrLocation : public Detail::LocationKind<MbrLocation> {
public:
    // The partition-type byte of the GPT protective partition.
    static constexpr uint32_t kGptProtectiveType = 0xEE;

    // start is the partition's absolute first sector on the disk, length the sectors the driver
    // uses (limited to the disk), tableLength the count its table entry stores and relativeStart
    // the entry's LBA field (relative to the table's base sector). The view covers length
    // sectors from start of disk (none without a disk).
    MbrLocation(uint32_t diskId, uint64_t start, uint64_t length, uint64_t tableLength,
                uint64_t relativeStart, uint32_t type, SimpleDisk* disk)
        : diskId_(diskId),
          start_(start),
          length_(length),
          tableLength_(tableLength),
          relativeStart_(relativeStart),
          type_(type),
          view_(disk, start, length) {}

    SimpleDisk* GetDisk() override { return view_.Get(); }

    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetStart() const { return start_; }
    uint64_t GetSize() const { return length_; }
    uint64_t GetTableSize() const { return tableLength_; }
    uint64_t GetRelativeStart() const { return relativeStart_; }
    uint32_t GetType() const { return type_; }  // 0 for free space

    // Both move the view.
    void SetStart(uint64_t start);
    void SetSize(uint64_t size);  // the length and the table length
    void SetRelativeStart(uint64_t relativeStart) { relativeStart_ = relativeStart; }
    void SetType(uint32_t type) { type_ = type; }

private:
    uint32_t diskId_;
    uint64_t start_;
    uint64_t length_;
    uint64_t tableLength_;
    uint64_t relativeStart_;
    uint32_t type_;
    Detail::SharedWindow view_;
};

// A partition or a free region of a GPT disk; a free region has all-zero GUIDs.
class GptLocation : public Detail::LocationKind<GptLocation> {
public:
    GptLocation(uint32_t diskId, uint64_t start, uint64_t length, const Common::Guid& partitionGuid,
                const Common::Guid& typeGuid, SimpleDisk* disk)
        : diskId_(diskId),
          start_(start),
          length_(length),
          partitionGuid_(partitionGuid),
          typeGuid_(typeGuid),
          view_(disk, start, length) {}

    SimpleDisk* GetDisk() override { return view_.Get(); }

    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetStart() const { return start_; }
    uint64_t GetSize() const { return length_; }
    const Common::Guid& GetPartitionGuid() const { return partitionGuid_; }
    const Common::Guid& GetTypeGuid() const { return typeGuid_; }

    // Both move the view.
    void SetStart(uint64_t start);
    void SetSize(uint64_t size);
    void SetTypeGuid(const Common::Guid& typeGuid) { typeGuid_ = typeGuid; }

private:
    uint32_t diskId_;
    uint64_t start_;
    uint64_t length_;
    Common::Guid partitionGuid_;
    Common::Guid typeGuid_;
    Detail::SharedWindow view_;
};

// A partition of an Apple partition map. Its view is its own: a clone gets another view over the
// same range.
class ApplePTLocation : public Detail::LocationKind<ApplePTLocation> {
public:
    ApplePTLocation(uint32_t diskId, uint64_t start, uint64_t length,
                    const ApplePT::ApplePartitionType& typeName, SimpleDisk* disk)
        : diskId_(diskId), typeName_(typeName), view_(disk, start, length) {}

    SimpleDisk* GetDisk() override { return view_.GetDisk() != nullptr ? &view_ : nullptr; }

    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetStart() const { return view_.GetStart(); }
    uint64_t GetSize() const { return view_.GetCount(); }
    const ApplePT::ApplePartitionType& GetTypeName() const { return typeName_; }

    // Both move the view.
    void SetStart(uint64_t start) { view_.SetStart(start); }
    void SetSize(uint64_t size) { view_.SetCount(size); }
    void SetTypeName(const ApplePT::ApplePartitionType& typeName) { typeName_ = typeName; }

private:
    uint32_t diskId_;
    ApplePT::ApplePartitionType typeName_;
    ContiguousDisk view_;  // its start and count are the partition's
};

// A whole disk treated as one portion.
class SFLocation : public Detail::LocationKind<SFLocation> {
public:
    SFLocation(uint32_t diskId, SimpleDisk* disk) : diskId_(diskId), disk_(disk) {}

    SimpleDisk* GetDisk() override { return disk_; }
    uint32_t GetDiskId() const { return diskId_; }

private:
    uint32_t diskId_;
    SimpleDisk* disk_;  // not owned
};

// The raw portion that every disk has, covering the whole disk. Made, it looks at the disk's
// sector 0 for a partition scheme that takes over the whole disk (the foreign scheme).
class RawLocation : public Detail::LocationKind<RawLocation> {
public:
    // Foreign-scheme codes.
    static constexpr uint32_t kNoForeignScheme = 0;
    static constexpr uint32_t kLdmScheme = 1;      // an MBR entry of type 0x42
    static constexpr uint32_t kGoBackScheme = 2;   // 0x44
    static constexpr uint32_t kOntrackScheme = 3;  // 0x54
    static constexpr uint32_t kEzBiosScheme = 4;   // 0x55
    static constexpr uint32_t kGptScheme = 5;      // 0xEE, a protective MBR
    static constexpr uint32_t kApplePTScheme = 6;  // no MBR signature, an Apple driver map

    // Reads sector 0 of disk. A disk that cannot be read gets code 0 and keeps the read's
    // failure (GetProbeError) for the raw driver to report; the location is made all the same.
    // A disk without a device, or with sectors under 512 bytes, is not read and gets code 0.
    RawLocation(uint32_t diskId, SimpleDisk* disk);

    SimpleDisk* GetDisk() override { return disk_; }
    uint32_t GetDiskId() const { return diskId_; }
    // The last sector plus one; 0 without a device.
    uint64_t GetSectorCount() const { return disk_ == nullptr ? 0 : disk_->GetLastSector() + 1; }
    uint32_t GetForeignScheme() const { return foreignScheme_; }
    const Error& GetProbeError() const { return probeError_; }

private:
    uint32_t diskId_;
    SimpleDisk* disk_;  // not owned
    uint32_t foreignScheme_ = kNoForeignScheme;
    Error probeError_;
};

// A dynamic volume or a free region of a dynamic-disk group: its pieces on the member disks.
class LdmLocation : public Detail::LocationKind<LdmLocation> {
public:
    // One piece of the volume.
    class Extent {
    public:
        // Member states: the member disk's type while it is present, or missing.
        static constexpr uint32_t kMemberDynamic = 3;
        static constexpr uint32_t kMemberMissing = 5;
        static constexpr uint32_t kMemberStalled = 6;
        // The plex flag of a plex that needs resynchronisation.
        static constexpr uint32_t kPlexNeedsSync = 1;

        // The defaults are those of free space.
        Extent(uint32_t diskId, uint64_t start, uint64_t length, uint64_t volumeOffset = 0,
               uint32_t plexNumber = 0, uint32_t column = 0, uint32_t plexFlag = 0,
               uint32_t memberState = kMemberDynamic)
            : diskId_(diskId),
              start_(start),
              length_(length),
              volumeOffset_(volumeOffset),
              plexNumber_(plexNumber),
              column_(column),
              plexFlag_(plexFlag),
              memberState_(memberState) {}

        uint32_t GetDiskId() const { return diskId_; }
        // Absolute on the member disk when it is present, else relative to its public region.
        uint64_t GetStart() const { return start_; }
        uint64_t GetLength() const { return length_; }
        // Within the piece's plex or column, in sectors.
        uint64_t GetVolumeOffset() const { return volumeOffset_; }
        uint32_t GetPlexNumber() const { return plexNumber_; }
        uint32_t GetColumn() const { return column_; }
        uint32_t GetPlexFlag() const { return plexFlag_; }
        uint32_t GetMemberState() const { return memberState_; }

    private:
        uint32_t diskId_;
        uint64_t start_;
        uint64_t length_;
        uint64_t volumeOffset_;
        uint32_t plexNumber_;
        uint32_t column_;
        uint32_t plexFlag_;
        uint32_t memberState_;
    };
    using ExtentMap = std::map<uint32_t, Extent>;

    // The pieces keyed by their index, in the order the group's database lists them (plex by
    // plex, sub-disk by sub-disk); the disk through which the volume is read, none for free
    // space. GUIDs and numbers start at zero, except the size, which starts as the sum of the
    // pieces' lengths (the size of free space); the driver sets a volume's through the setters.
    explicit LdmLocation(ExtentMap extents, std::shared_ptr<SimpleDisk> volumeDisk = nullptr);

    SimpleDisk* GetDisk() override { return volumeDisk_.get(); }

    const ExtentMap& GetExtents() const { return extents_; }
    const Common::Guid& GetVolumeGuid() const { return volumeGuid_; }
    const Common::Guid& GetDiskGroupGuid() const { return diskGroupGuid_; }
    uint64_t GetSize() const { return size_; }
    LdmVolType GetLayout() const { return layout_; }
    // 0 invalid, 1 healthy, 2 failed redundancy, 3 failed.
    uint32_t GetState() const { return state_; }
    uint64_t GetStripeSize() const { return stripeSize_; }

    void SetVolumeGuid(const Common::Guid& guid) { volumeGuid_ = guid; }
    void SetDiskGroupGuid(const Common::Guid& guid) { diskGroupGuid_ = guid; }
    void SetSize(uint64_t size) { size_ = size; }
    void SetLayout(LdmVolType layout) { layout_ = layout; }
    void SetState(uint32_t state) { state_ = state; }
    void SetStripeSize(uint64_t stripeSize) { stripeSize_ = stripeSize; }

private:
    ExtentMap extents_;
    Common::Guid volumeGuid_{};
    Common::Guid diskGroupGuid_{};
    uint64_t size_ = 0;
    LdmVolType layout_ = LdmVolType::kInvalid;
    uint32_t state_ = 0;
    uint64_t stripeSize_ = 0;
    std::shared_ptr<SimpleDisk> volumeDisk_;  // shared with the clones
};

// A portion of a scheme that no driver supports: its disk and records, each beginning with the id
// of a disk it touches. It gives no sector device.
class UnsupportedLocation : public Detail::LocationKind<UnsupportedLocation> {
public:
    using Record = DiskPiece;
    UnsupportedLocation(uint32_t diskId, std::vector<Record> records)
        : diskId_(diskId), records_(std::move(records)) {}

    SimpleDisk* GetDisk() override { return nullptr; }

    uint32_t GetDiskId() const { return diskId_; }
    const std::vector<Record>& GetRecords() const { return records_; }

private:
    uint32_t diskId_;
    std::vector<Record> records_;
};

}  // namespace Fdisk
