// Fdisk::MD::MDSuperWrapper: one MD superblock image, of version 0.90 (MDSuper90Wrapper) or 1.x
// (MDSuper1Wrapper). Load validates a 4096-byte area read at the superblock's position and keeps
// it; the accessors answer from the image; Store writes it back with a fresh checksum. Two
// objects name the same array when IsSameArray says so (a double dispatch: a 0.90 object never
// matches a 1.x one).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/md/md_format.h"
#include "fdisk/ver2/md/md_records.h"

namespace Fdisk::MD {

class MDSuper90Wrapper;
class MDSuper1Wrapper;

using MDUuid = std::array<uint8_t, 16>;

class MDSuperWrapper {
public:
    // The RAID slot of a member that holds no place in the array (a spare, a faulty member).
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;

    virtual ~MDSuperWrapper() = default;

    virtual bool IsSameArray(const MDSuperWrapper& other) const = 0;
    virtual bool IsSameAs90(const MDSuper90Wrapper& other) const { return false; }
    virtual bool IsSameAs1(const MDSuper1Wrapper& other) const { return false; }
    // Bytes of the fixed record: 4096 (0.90), 256 (the 1.x header).
    virtual uint32_t ImageSize() const = 0;
    virtual std::unique_ptr<MDSuperWrapper> Clone() const = 0;
    // Sectors of each member that the array uses.
    virtual uint64_t ComponentSize() const = 0;
    // Sectors of the member's data area, which holds the component (1.x records both).
    virtual uint64_t DataAreaSize() const { return ComponentSize(); }
    virtual MDUuid ArrayUuid() const = 0;
    virtual uint32_t Level() const = 0;
    virtual uint32_t RaidDisks() const = 0;
    // This member's place in the array, or kNoSlot.
    virtual uint32_t RaidSlot() const = 0;
    virtual uint32_t Layout() const = 0;
    // This member's state in the 0.90 bit form (1 faulty, 2 active, 4 in sync, 8 removed).
    virtual uint32_t DiskState() const = 0;
    // This member's index into the descriptor or role table.
    virtual uint32_t DiskNumber() const = 0;
    virtual uint32_t ChunkSize() const = 0;  // bytes
    // The first sector of the member's data (1.x; 0 for 0.90, whose data start the member).
    virtual uint64_t DataOffset() const = 0;
    // Marks member n faulty in this image; an n the image has no entry for marks nothing.
    virtual void MarkFaulty(uint32_t n) = 0;
    // Validates the 4096 bytes read at the superblock position; keeps them when valid. A false
    // answer leaves the object as it was.
    virtual bool Load(const uint8_t* area) = 0;
    // Writes the 4096-byte area with a fresh checksum into area; returns the checksum.
    virtual uint32_t Store(uint8_t* area) const = 0;
    // Fills a new image.
    [[nodiscard]] virtual Error Create(const MDCreateParams& params) = 0;
    // Enters a new member; a disk number beyond the table is refused and changes nothing.
    [[nodiscard]] virtual Error AddDisk(const MDDiskRequest& request) = 0;
};

class MDSuper90Wrapper : public MDSuperWrapper {
public:
    bool IsSameArray(const MDSuperWrapper& other) const override { return other.IsSameAs90(*this); }
    bool IsSameAs90(const MDSuper90Wrapper& other) const override;
    uint32_t ImageSize() const override { return Super90Record::kSize; }
    std::unique_ptr<MDSuperWrapper> Clone() const override;
    uint64_t ComponentSize() const override { return uint64_t{record_.GetSizeKiB()} * 2; }
    MDUuid ArrayUuid() const override;
    uint32_t Level() const override { return record_.GetLevel(); }
    uint32_t RaidDisks() const override { return record_.GetRaidDisks(); }
    uint32_t RaidSlot() const override { return record_.GetDescRaidSlot(kOwn); }
    uint32_t Layout() const override { return record_.GetLayout(); }
    uint32_t DiskState() const override { return record_.GetDescState(kOwn); }
    uint32_t DiskNumber() const override { return record_.GetDescNumber(kOwn); }
    uint32_t ChunkSize() const override { return record_.GetChunkBytes(); }
    uint64_t DataOffset() const override { return 0; }
    void MarkFaulty(uint32_t n) override;
    bool Load(const uint8_t* area) override;
    uint32_t Store(uint8_t* area) const override;
    [[nodiscard]] Error Create(const MDCreateParams& params) override;
    [[nodiscard]] Error AddDisk(const MDDiskRequest& request) override;

    const Super90Record& GetRecord() const { return record_; }
    // Takes table descriptor k (below 27) of another member's record, as it stands there.
    void TakeDescriptor(const MDSuper90Wrapper& other, uint32_t k);

private:
    static constexpr uint32_t kOwn = Super90Record::kOwnDescriptor;
    Super90Record record_;
};

class MDSuper1Wrapper : public MDSuperWrapper {
public:
    bool IsSameArray(const MDSuperWrapper& other) const override { return other.IsSameAs1(*this); }
    bool IsSameAs1(const MDSuper1Wrapper& other) const override;
    uint32_t ImageSize() const override { return Super1Record::kHeaderSize; }
    std::unique_ptr<MDSuperWrapper> Clone() const override;
    // The used size the array records; where it records none (linear, RAID 0), the member's
    // whole data area.
    uint64_t ComponentSize() const override;
    uint64_t DataAreaSize() const override { return record_.GetDataSize(); }
    MDUuid ArrayUuid() const override;
    uint32_t Level() const override { return record_.GetLevel(); }
    uint32_t RaidDisks() const override { return record_.GetRaidDisks(); }
    uint32_t RaidSlot() const override;
    uint32_t Layout() const override { return record_.GetLayout(); }
    uint32_t DiskState() const override;
    uint32_t DiskNumber() const override { return record_.GetDeviceNumber(); }
    uint32_t ChunkSize() const override { return record_.GetChunkSectors() * kUnitBytes; }
    uint64_t DataOffset() const override { return record_.GetDataOffset(); }
    void MarkFaulty(uint32_t n) override;
    bool Load(const uint8_t* area) override;
    uint32_t Store(uint8_t* area) const override;
    // A new record: every role entry a spare until AddDisk, the array in sync only where it has
    // no redundancy (the kernel resyncs mirrors and parity from the start).
    [[nodiscard]] Error Create(const MDCreateParams& params) override;
    // Places the record on the member (superblock, data offset and data size by the version's
    // position) and gives its device number the requested slot, or none beyond the RAID disks.
    [[nodiscard]] Error AddDisk(const MDDiskRequest& request) override;

    const Super1Record& GetRecord() const { return record_; }
    // This member's role entry, or the spare value when the device number lies beyond the table.
    uint16_t Role() const;
    // Takes role entry n of another member's record, as it stands there.
    void TakeRole(const MDSuper1Wrapper& other, uint32_t n);

    // Role entries of a record made here.
    static constexpr uint32_t kMadeMaxDevices = 384;
    // Where a new member's data begin under version 1.minor (in 512-byte units), and how many
    // units they may take of a member of the given units; 0 when the member is too small.
    static uint64_t DataOffsetFor(uint32_t minor);
    static uint64_t DataAreaFor(uint32_t minor, uint64_t memberUnits);

private:
    Super1Record record_;
    uint32_t minor_ = 2;  // the version Create was given; where AddDisk places the record
};

}  // namespace Fdisk::MD
