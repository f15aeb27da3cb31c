// Fdisk::PSAppleDriver: the partition-scheme driver of disks that carry an Apple partition map.
// It replaces every whole disk whose map loads by the map's entries, in map order (free entries
// as empty portions), puts new maps on disks, removes maps, edits entries in memory and writes
// the maps at Commit. Map entries have no identifiers of their own: a partition is known by its
// disk and its first block, and keeps its portion id as long as its first block stays.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/applept/apple_partitions.h"
#include "fdisk/ver2/ps_driver.h"

namespace Fdisk {

class PSAppleDriver : public PSDriver {
public:
    using TableMap = std::map<uint32_t, std::unique_ptr<ApplePT::ApplePartitionsBase>>;

    // The driver's stored state: the whole-disk portion of every disk whose map was loaded, and
    // per such portion the sectors 0 to N - 1, N being the loaded map's entry count.
    class AppleStoreLocation : public PSDriver::Location {
    public:
        PortionMap GetPortions() const override { return portions_; }
        std::map<uint32_t, std::vector<uint64_t>> GetContext() const override { return context_; }
        // Keeps a copy of the portion; the copy's view is the device of the disk's map.
        PSPortion& Add(const PSPortion& whole, uint64_t entryCount);

    private:
        PortionMap portions_;
        std::map<uint32_t, std::vector<uint64_t>> context_;
    };

    PSAppleDriver();
    ~PSAppleDriver() override;

    void Accept(PSDriverVisitor& visitor) override;
    using PSDriver::ProcessDisks;
    [[nodiscard]] Error ProcessDisks(const PortionMap& rawLayer,
                                     const PortionMap& headLayer) override;
    const PortionMap& GetPortions() const override { return portions_; }
    const Location* GetLocation() const override { return stored_.get(); }

    using PSDriver::Deploy;
    using PSDriver::Remove;
    // A new map on the disk of each whole-disk portion; the whole-disk portions leave the layer.
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // Commit erases sectors 0 and 1 of the disk of each portion given: whole-disk portions or
    // this driver's entries; the disks show whole at once. A disk without a map here is left
    // alone.
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // The same for the disks of a map disk id to disk.
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const DiskMap& disks,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;

    // "PartitionType", "Size", "Start", "FriendlyName", "Attributes" and "DiskID", all required;
    // the new portion's id.
    CreateResult CreatePortion(const NamedVars::VarContainer& vars) override;
    // "PortionID": an entry of this driver.
    [[nodiscard]] Error DeletePortion(const NamedVars::VarContainer& vars) override;
    // "PortionID" and any of "Start"/"Size", "PartitionType", "Attributes", "NumberInOrder" and
    // "FriendlyName", applied in that order on a copy of the map that replaces it only when all
    // of them succeeded.
    [[nodiscard]] Error ChangePortion(const NamedVars::VarContainer& vars) override;
    // Writes every map in disk-id order; write errors are thrown.
    [[nodiscard]] Error Commit() override;
    bool IsModified() const override;

    const TableMap& GetTables() const { return tables_; }

private:
    struct Target;

    void Reset();
    // Recomputes the output layer from the maps; nothing fails, the answer is always empty.
    Error Rebuild();
    Target FindTarget(const NamedVars::VarContainer& vars, uint64_t tag);
    // Replaces the disk's map by a remover and shows the disk whole again.
    void RemoveMap(uint32_t diskId);

    PortionMap portions_;
    PortionMap headLayer_;
    std::map<uint32_t, std::map<uint64_t, uint32_t>> startIndex_;
    TableMap tables_;
    // Copies of the whole-disk portions that Deploy put maps on: their views are the maps'
    // devices.
    PortionMap deployed_;
    std::unique_ptr<AppleStoreLocation> stored_;
};

}  // namespace Fdisk
