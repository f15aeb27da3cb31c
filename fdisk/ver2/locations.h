// The location kinds of the partition schemes: where a portion lies, in the terms of its scheme.
// Each kind calls the visitor's visit of its own kind, clones itself and hands out the sector
// device through which the portion is read and written (not owned by the caller). The schemes
// fill in their own data (types, GUIDs, table positions) when they read a disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

namespace Detail {

// The kinds that lie on exactly one disk: the disk's id and the range there. The device is
// either a view shared between a location and its clones (a partition's own window), or the disk
// itself, which no location owns.
template <typename Self>
class SingleDiskLocation : public PSPortion::Location {
public:
    void Accept(LocationVisitor& visitor) override { visitor.Visit(static_cast<Self&>(*this)); }
    std::unique_ptr<PSPortion::Location> Clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
    SimpleDisk* GetDisk() override { return disk_; }

    uint32_t GetDiskId() const { return diskId_; }
    uint64_t GetStart() const { return start_; }
    uint64_t GetSize() const { return length_; }

protected:
    SingleDiskLocation(uint32_t diskId, uint64_t start, uint64_t length,
                       std::shared_ptr<SimpleDisk> view)
        : diskId_(diskId), start_(start), length_(length), view_(std::move(view)) {
        disk_ = view_.get();
    }
    // The whole disk, not owned.
    SingleDiskLocation(uint32_t diskId, SimpleDisk* disk)
        : diskId_(diskId),
          start_(0),
          length_(disk == nullptr ? 0 : disk->GetLastSector() + 1),
          disk_(disk) {}

private:
    uint32_t diskId_;
    uint64_t start_;
    uint64_t length_;
    std::shared_ptr<SimpleDisk> view_;
    SimpleDisk* disk_;
};

}  // namespace Detail

// A piece of one disk: the disk's id and the sectors there.
struct DiskPiece {
    uint32_t diskId = 0;
    uint64_t start = 0;
    uint64_t length = 0;
};

// A partition of an MBR partition table (primary or logical), or free space of such a disk.
class MbrLocation : public Detail::SingleDiskLocation<MbrLocation> {
public:
    MbrLocation(uint32_t diskId, uint64_t start, uint64_t length, std::shared_ptr<SimpleDisk> view)
        : SingleDiskLocation(diskId, start, length, std::move(view)) {}
};

// A partition or a free region of a GPT disk.
class GptLocation : public Detail::SingleDiskLocation<GptLocation> {
public:
    GptLocation(uint32_t diskId, uint64_t start, uint64_t length, std::shared_ptr<SimpleDisk> view)
        : SingleDiskLocation(diskId, start, length, std::move(view)) {}
};

// A partition of an Apple partition map.
class ApplePTLocation : public Detail::SingleDiskLocation<ApplePTLocation> {
public:
    ApplePTLocation(uint32_t diskId, uint64_t start, uint64_t length,
                    std::shared_ptr<SimpleDisk> view)
        : SingleDiskLocation(diskId, start, length, std::move(view)) {}
};

// A whole disk treated as one portion.
class SFLocation : public Detail::SingleDiskLocation<SFLocation> {
public:
    SFLocation(uint32_t diskId, SimpleDisk* disk) : SingleDiskLocation(diskId, disk) {}
};

// The raw portion that every disk has, covering the whole disk.
class RawLocation : public Detail::SingleDiskLocation<RawLocation> {
public:
    RawLocation(uint32_t diskId, SimpleDisk* disk) : SingleDiskLocation(diskId, disk) {}
    uint64_t GetSectorCount() const { return GetSize(); }
};

// A dynamic volume or a free region of a dynamic-disk group: its pieces on the member disks.
class LdmLocation : public PSPortion::Location {
public:
    using Extent = DiskPiece;
    // The pieces keyed by their index, in the order the group's database lists them; the disk
    // through which the volume is read, none for free space.
    explicit LdmLocation(std::map<uint32_t, Extent> extents,
                         std::shared_ptr<SimpleDisk> volumeDisk = nullptr)
        : extents_(std::move(extents)), volumeDisk_(std::move(volumeDisk)) {}

    void Accept(LocationVisitor& visitor) override;
    std::unique_ptr<Location> Clone() const override;
    SimpleDisk* GetDisk() override { return volumeDisk_.get(); }

    const std::map<uint32_t, Extent>& GetExtents() const { return extents_; }

private:
    std::map<uint32_t, Extent> extents_;
    std::shared_ptr<SimpleDisk> volumeDisk_;
};

// An MD RAID array: its members, in the order the driver lists them. A member that is missing
// carries the marker -1 (all ones).
class MDLocation : public PSPortion::Location {
public:
    static constexpr int32_t kMissingMember = -1;
    struct Member {
        uint32_t diskId = 0;
        int32_t marker = 0;
    };
    explicit MDLocation(std::vector<Member> members,
                        std::shared_ptr<SimpleDisk> arrayDisk = nullptr)
        : members_(std::move(members)), arrayDisk_(std::move(arrayDisk)) {}

    void Accept(LocationVisitor& visitor) override;
    std::unique_ptr<Location> Clone() const override;
    SimpleDisk* GetDisk() override { return arrayDisk_.get(); }

    const std::vector<Member>& GetMembers() const { return members_; }

private:
    std::vector<Member> members_;
    std::shared_ptr<SimpleDisk> arrayDisk_;
};

// An array that the running kernel assembled; it has no sector device in the model and names no
// disks of it.
class MDLiveLocation : public PSPortion::Location {
public:
    void Accept(LocationVisitor& visitor) override;
    std::unique_ptr<Location> Clone() const override;
    SimpleDisk* GetDisk() override { return nullptr; }
};

// A portion of a scheme that no driver supports: its disk and records, each beginning with the id
// of a disk it touches. It gives no sector device.
class UnsupportedLocation : public PSPortion::Location {
public:
    using Record = DiskPiece;
    UnsupportedLocation(uint32_t diskId, std::vector<Record> records)
        : diskId_(diskId), records_(std::move(records)) {}

    void Accept(LocationVisitor& visitor) override;
    std::unique_ptr<Location> Clone() const override;
    SimpleDisk* GetDisk() override { return nullptr; }

    uint32_t GetDiskId() const { return diskId_; }
    const std::vector<Record>& GetRecords() const { return records_; }

private:
    uint32_t diskId_;
    std::vector<Record> records_;
};

}  // namespace Fdisk
