// Fdisk::Gpt::GptPartitions: the GUID partition table of one disk in memory: the header in
// force (always shaped as a primary header), the used entries sorted by first sector and the
// usable range, over the disk's sector device. It creates a fresh table, loads one (falling back
// to the alternate copy when the primary copy is damaged), edits entries, lays out the disk with
// the free gaps between partitions and writes both copies back. GptPartitionsRemover is the
// variant whose Write erases both headers instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/util/guid.h"
#include "fdisk/ver2/gpt/error.h"
#include "fdisk/ver2/gpt/gpt_format.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Gpt {

class GptPartitions {
public:
    // A region length of 0xFFFFFFFF or more runs the region to the device's last sector.
    GptPartitions(SimpleDisk& device, uint64_t regionStart, uint64_t regionLength);
    GptPartitions(const GptPartitions&) = default;
    GptPartitions& operator=(const GptPartitions&) = default;
    virtual ~GptPartitions();

    // Writes both copies of the table when it was changed; a device error is thrown as a
    // Gpt::Error carrying the device's records, and the table stays changed.
    virtual void Write();
    virtual std::unique_ptr<GptPartitions> Clone() const;

    // A fresh header with a new disk GUID and no entries (written by the next Write). Made in
    // memory only: the answer is always empty.
    [[nodiscard]] Error Create();
    // Reads the table: the primary copy, or the alternate one when the primary is damaged.
    // kNoTable when neither copy is sound. Nothing is written.
    [[nodiscard]] Error Load();

    // Moves the alternate copy to the device's last sector and the last usable sector with it
    // (a table copied onto a disk of another size); the next Write writes both copies. False,
    // with nothing changed, when a partition lies past the new last usable sector.
    [[nodiscard]] bool FitToDevice();

    // The entries with free records for the gaps between them, in disk order.
    std::vector<GptEntry> GetLayout() const;

    // Adds a partition of size sectors from start; returns its new unique GUID.
    Common::Guid CreateEntry(uint64_t start, uint64_t size, const Common::Guid& type,
                             std::u16string_view name);
    void DeleteEntry(const Common::Guid& unique);
    // Moves and/or resizes a partition, whole or not at all.
    void MoveEntry(const Common::Guid& unique, uint64_t start, uint64_t size);
    void SetEntryType(const Common::Guid& unique, const Common::Guid& type);
    void SetEntryName(const Common::Guid& unique, std::u16string_view name);
    void SetEntryRequired(const Common::Guid& unique, bool required);

    // The sectors of one partition array: entry count x entry size / sector size, whole sectors.
    uint64_t GetArraySectors() const;
    uint64_t GetPrimaryLba() const { return header_.GetMyLba(); }
    uint64_t GetAlternateLba() const { return header_.GetAlternateLba(); }
    static bool IsFreeRecord(const GptEntry& record);

    const GptHeader& GetHeader() const { return header_; }
    const std::vector<GptEntry>& GetEntries() const { return entries_; }
    uint64_t GetFirstUsable() const { return firstUsable_; }
    uint64_t GetLastUsable() const { return lastUsable_; }
    uint64_t GetRegionStart() const { return regionStart_; }
    uint64_t GetRegionLength() const { return regionLength_; }
    bool IsModified() const { return modified_; }
    // Whether the last Load took the alternate copy because the primary header or its array was
    // damaged; the next Write puts a sound primary copy back.
    bool IsFromAlternate() const { return fromAlternate_; }
    // Why the last Load did not take the primary copy (the check that failed on its header or
    // its array); empty when it took it. A Load that found no table answers this as the cause
    // of its error, with the alternate copy's reason after it.
    const Error& GetPrimaryRefusal() const { return primaryRefusal_; }
    // What the user is told of a table the last Load took from the alternate copy: the primary
    // copy is damaged (kPrimaryDamaged), the check it failed as the cause. Empty when the Load
    // took the primary copy.
    [[nodiscard]] Error GetPrimaryDamagedWarning() const;
    SimpleDisk& GetDevice() const { return *device_; }

protected:
    // Writes one sector of zeros; device errors are thrown.
    void WriteZeroSector(uint64_t lba, uint64_t tag);

private:
    // The header read at lba, when it is sound as the primary copy or as the alternate one (see
    // load.cpp).
    bool ReadHeader(uint64_t lba, bool primary, GptHeader& header);
    // The array the header describes, when its checksum and its entries are sound.
    bool ReadArray(const GptHeader& header, std::vector<GptEntry>& entries);
    // The index of the entry with this unique GUID; kNoEntry when there is none.
    size_t Find(const Common::Guid& unique, uint64_t tag) const;
    // Puts a record into the sorted list, refusing one outside the usable range or over another.
    void InsertEntry(const GptEntry& record);
    // The partition array as written: the entries in order, then zeros.
    std::vector<uint8_t> ArrayImage() const;
    void WriteSectors(uint64_t lba, const std::vector<uint8_t>& bytes, uint64_t tag);

    SimpleDisk* device_;
    uint64_t regionStart_;
    uint64_t regionLength_;
    GptHeader header_;
    uint64_t firstUsable_ = 0;
    uint64_t lastUsable_ = 0;
    std::vector<GptEntry> entries_;
    bool modified_ = false;
    bool fromAlternate_ = false;
    // The reason of the last refused read of a header or an array, and the primary copy's.
    Error refusal_;
    Error primaryRefusal_;
};

// A table whose Write erases it: one sector of zeros at the primary and at the alternate header.
// The arrays and the protective MBR stay.
class GptPartitionsRemover : public GptPartitions {
public:
    explicit GptPartitionsRemover(const GptPartitions& table) : GptPartitions(table) {}
    void Write() override;
    std::unique_ptr<GptPartitions> Clone() const override;
};

// The CRC-32 of a header: over HeaderSize bytes of its sector image (the 92 bytes followed by
// zeros, or the sector as read) with the checksum field taken as zero.
uint32_t HeaderCrc(const uint8_t* sector, uint32_t headerSize);
uint32_t Crc32(const uint8_t* bytes, uint64_t length);

}  // namespace Fdisk::Gpt
