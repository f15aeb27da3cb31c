// Fdisk::ApplePT::ApplePartitionsBase: the Apple partition map of one disk in memory: the kept
// bytes of block 0 and the map entries in map order, over the disk's sector device. It loads a
// map (refusing counts, block sizes and extents that do not fit the disk), creates a new one and
// writes it back. Its variants decide how entries are edited: ApplePartitionsSafe keeps the map a
// complete tiling of the disk by splitting and merging free entries, ApplePartitionsRemover
// erases the map at Write and refuses every edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fdisk/ver2/applept/apple_format.h"
#include "fdisk/ver2/applept/error.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::ApplePT {

// The status of the map's own entry in a new map, and of a large free entry.
inline constexpr uint32_t kMapStatus = 3;
inline constexpr uint32_t kExtraStatus = 0x33;
// Free entries longer than this are named "Extra".
inline constexpr uint64_t kExtraThreshold = 0x40000;

// A new entry record: signature, extent, data length = length, status, type and name. Positions
// that do not fit the 32-bit fields are refused (kTooLarge), never cut.
MapEntry MakeEntry(uint64_t first, uint64_t length, uint32_t status, const ApplePartitionType& type,
                   std::string_view name);
// Names a free entry by its size: "Extra" with status 0x33 above 0x40000 blocks, else no name
// and status 0.
void NameFree(MapEntry& entry);
bool IsFree(const MapEntry& entry);

class ApplePartitionsBase {
public:
    explicit ApplePartitionsBase(SimpleDisk& device) : device_(&device) {}
    ApplePartitionsBase(const ApplePartitionsBase&) = default;
    ApplePartitionsBase& operator=(const ApplePartitionsBase&) = default;
    virtual ~ApplePartitionsBase();

    virtual std::vector<MapEntry> GetLayout() const = 0;
    // Writes the entries when modified and block 0 when dirty; a device error or more entries
    // than the capacity is thrown.
    virtual void Write();
    // Places a new partition inside a free entry.
    virtual void AddEntry(const MapEntry& record) = 0;
    // Turns the partition starting at first into free space, merged with free neighbours.
    virtual void DeleteEntry(uint64_t first) = 0;
    // Gives the partition starting at oldFirst a new extent, whole or not at all.
    virtual void Move(uint64_t oldFirst, uint64_t newFirst, uint64_t newLength) = 0;
    // Moves the entry starting at first to index position of the map order.
    virtual void SetNumber(uint64_t first, uint64_t position) = 0;
    virtual std::unique_ptr<ApplePartitionsBase> Clone() const = 0;
    // The first entry starting at first; none gives 0x101B5E.
    virtual MapEntry& Find(uint64_t first) = 0;
    [[nodiscard]] virtual Error Validate();

    [[nodiscard]] Error Load();
    // A new map over the whole device, in memory.
    [[nodiscard]] Error Create();
    void SetName(uint64_t first, std::string_view name);
    void SetStatus(uint64_t first, uint32_t status);
    void SetType(uint64_t first, const ApplePartitionType& type);

    SimpleDisk& GetDevice() const { return *device_; }
    const Block0& GetBlock0() const { return block0_; }
    uint32_t GetBlockSize() const { return blockSize_; }
    uint64_t GetBlockCount() const { return blockCount_; }
    // The entry slots the map can use: its first entry's data length, bounded by the map's own
    // entry, the block count and the device.
    uint64_t GetCapacity() const { return capacity_; }
    uint64_t GetEntryCount() const { return entryCount_; }
    bool IsModified() const { return modified_; }

protected:
    void WriteSector(uint64_t sector, const uint8_t* bytes, size_t size, uint64_t tag);

    SimpleDisk* device_;
    Block0 block0_;
    std::vector<MapEntry> entries_;
    uint32_t blockSize_ = 0;
    uint64_t blockCount_ = 0;
    uint64_t capacity_ = 0;
    uint64_t entryCount_ = 0;
    bool modified_ = false;
    bool block0Dirty_ = false;
};

class ApplePartitionsSafe : public ApplePartitionsBase {
public:
    using ApplePartitionsBase::ApplePartitionsBase;

    std::vector<MapEntry> GetLayout() const override { return entries_; }
    void AddEntry(const MapEntry& record) override;
    void DeleteEntry(uint64_t first) override;
    void Move(uint64_t oldFirst, uint64_t newFirst, uint64_t newLength) override;
    void SetNumber(uint64_t first, uint64_t position) override;
    std::unique_ptr<ApplePartitionsBase> Clone() const override;
    MapEntry& Find(uint64_t first) override;

private:
    size_t IndexOf(const std::vector<MapEntry>& entries, uint64_t first, uint64_t tag) const;
    // Takes the edited entries when they fit the capacity; otherwise nothing changes.
    void Adopt(std::vector<MapEntry>&& edited, uint64_t tag);
};

class ApplePartitionsRemover : public ApplePartitionsBase {
public:
    explicit ApplePartitionsRemover(SimpleDisk& device) : ApplePartitionsBase(device) {}

    std::vector<MapEntry> GetLayout() const override { return {}; }
    // Writes zeros over sector 0 and sector 1.
    void Write() override;
    void AddEntry(const MapEntry& record) override;
    void DeleteEntry(uint64_t first) override;
    void Move(uint64_t oldFirst, uint64_t newFirst, uint64_t newLength) override;
    void SetNumber(uint64_t first, uint64_t position) override;
    std::unique_ptr<ApplePartitionsBase> Clone() const override;
    MapEntry& Find(uint64_t first) override;
};

}  // namespace Fdisk::ApplePT
