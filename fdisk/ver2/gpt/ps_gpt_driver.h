// Fdisk::PSGptDriver: the partition-scheme driver of disks partitioned with a GUID partition
// table. Above the MBR driver it replaces the protective partition (type 0xEE) of every disk
// whose GPT loads by the disk's GPT partitions and free spaces. It puts new tables on blank disks
// (with a protective MBR written by an MBR driver of its own), removes tables, edits partitions
// in memory and writes everything at Commit, the protective MBRs first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/gpt/gpt_partitions.h"
#include "fdisk/ver2/mbr/ps_mbr_driver.h"
#include "fdisk/ver2/ps_driver.h"

namespace Fdisk {

class PSGptDriver : public PSDriver {
public:
    using TableMap = std::map<uint32_t, std::unique_ptr<Gpt::GptPartitions>>;

    // The driver's stored state: the whole-disk portions under its tables and the sectors of
    // both headers and arrays.
    class StoreGptContext : public PSDriver::Location {
    public:
        StoreGptContext(const TableMap& tables, const PortionMap& rawLayer)
            : tables_(tables), rawLayer_(rawLayer) {}
        // A copy of the raw-layer portion of every disk that has a table.
        PortionMap GetPortions() const override;
        // Per such portion, MyLBA + i and AlternateLBA - i for each of the array's sectors i.
        std::map<uint32_t, std::vector<uint64_t>> GetContext() const override;

    private:
        const TableMap& tables_;
        const PortionMap& rawLayer_;
    };

    PSGptDriver();
    ~PSGptDriver() override;

    void Accept(PSDriverVisitor& visitor) override;
    using PSDriver::ProcessDisks;
    [[nodiscard]] Error ProcessDisks(const PortionMap& rawLayer,
                                     const PortionMap& headLayer) override;
    const PortionMap& GetPortions() const override { return portions_; }
    const Location* GetLocation() const override { return stored_.get(); }

    // A new, empty GPT on each disk, and a pending protective MBR partition from sector 1.
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const DiskMap& disks,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // Does nothing.
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // Commit erases both headers of each disk's table and the protective MBR; the disks show
    // whole at once. A disk without a table here is left alone.
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const DiskMap& disks,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // The same for the disks of the given portions: whole disks, protective partitions and this
    // driver's own partitions and free spaces.
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;

    // "DiskID", "Start", "Size", "PartitionType" and "FriendlyName" (default "Basic data
    // partition"); the new portion's id.
    CreateResult CreatePortion(const NamedVars::VarContainer& vars) override;
    // "PortionID": a partition of this driver.
    [[nodiscard]] Error DeletePortion(const NamedVars::VarContainer& vars) override;
    // "PortionID" and any of "Start"/"Size", "PartitionType", "FriendlyName" and
    // "FlagPartitionAsHardwarePart", in that order.
    [[nodiscard]] Error ChangePortion(const NamedVars::VarContainer& vars) override;
    // Writes the pending protective MBRs, then every changed table; the first write error, of
    // an MBR or of a table, is returned and nothing after it is written.
    [[nodiscard]] Error Commit() override;

    const TableMap& GetTables() const { return tables_; }

private:
    struct Target;

    void Reset();
    // Recomputes the output layer from the portions member. A disk whose table cannot be loaded
    // keeps its MBR portions, so nothing fails: the answer is always empty.
    Error Rebuild();
    // Loads the disk's table when it has none yet and puts its layout into fresh.
    Error LoadDisk(PortionMap& fresh, uint32_t diskId, uint64_t start, uint64_t length);
    // A portion for every record of the table's layout, into map.
    void AddLayout(PortionMap& map, uint32_t diskId, const Gpt::GptPartitions& table,
                   bool freeOnly);
    PSPortion MakePortion(uint32_t diskId, const Gpt::GptEntry& record, SimpleDisk* device) const;
    // This driver's partition named by "PortionID", with its disk's table.
    Target FindTarget(const NamedVars::VarContainer& vars, uint64_t portionTag, uint64_t tableTag);
    Gpt::GptPartitions& TableOf(uint32_t diskId, uint64_t tag);
    // Removes the tables of the disks (disk id to its sector device, none when unknown).
    void RemoveTables(PSDriverFactory& factory, const std::map<uint32_t, SimpleDisk*>& disks,
                      const PortionMap& portions, const NamedVars::VarContainer& vars);

    PortionMap portions_;
    PortionMap rawLayer_;
    PortionMap headLayer_;
    TableMap tables_;
    std::vector<std::unique_ptr<PSMbrDriver>> pendingMbr_;
    std::map<uint32_t, SimpleDisk*> devices_;
    std::unique_ptr<StoreGptContext> stored_;
};

}  // namespace Fdisk
