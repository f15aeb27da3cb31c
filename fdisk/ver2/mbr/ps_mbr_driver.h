// Fdisk::PSMbrDriver: the partition-scheme driver of disks partitioned with a master boot record
// and extended partitions. Above the raw driver it replaces the whole-disk portion of every disk
// whose sector 0 holds a partition table by the disk's partitions and free spaces, and passes
// every other portion through. It puts empty tables on blank disks, edits the tables in memory
// (each edit whole or not at all) and writes the changed table sectors at Commit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/ps_driver.h"

namespace Fdisk {

class PSMbrDriver : public PSDriver {
public:
    using TableMap = std::map<uint32_t, std::unique_ptr<Mbr::DiskTable>>;

    // The driver's stored state: the whole-disk portions under its tables and the EBR sectors
    // of their chains.
    class StoreMbrLocation : public PSDriver::Location {
    public:
        StoreMbrLocation(const TableMap& tables, const PortionMap& headLayer)
            : tables_(tables), headLayer_(headLayer) {}
        // A copy of the head-layer portion of every disk that has a table.
        PortionMap GetPortions() const override;
        // Per such portion, the first sectors of the EBRs on its disk (the extended partition's
        // first), in ascending order, as the disk holds them now; read errors are raised.
        std::map<uint32_t, std::vector<uint64_t>> GetContext() const override;

    private:
        // Disk id to the head-layer portion of the whole disk.
        std::map<uint32_t, const PSPortion*> WholeDisks() const;

        const TableMap& tables_;
        const PortionMap& headLayer_;
    };

    PSMbrDriver();
    ~PSMbrDriver() override;

    void Accept(PSDriverVisitor& visitor) override;
    using PSDriver::ProcessDisks;
    // ProcessDisks, Deploy and Remove throw what fails: their answer is always empty, and a
    // caller that runs this driver for another (the GPT driver's protective MBR) drops it.

    // Claims every whole disk of the head layer whose table loads; the raw layer is not used.
    [[nodiscard]] Error ProcessDisks(const PortionMap& rawLayer,
                                     const PortionMap& headLayer) override;
    const PortionMap& GetPortions() const override { return portions_; }
    const Location* GetLocation() const override { return stored_.get(); }

    // Empty tables on the disks that have none; nothing is written until a partition is made.
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const DiskMap& disks,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // The same over the views of portions keyed by disk id; the output layer is not rebuilt.
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // Takes the tables off the disks: each disk shows whole again, and Commit writes zeros over
    // the first 512 bytes of its sector 0 (see DiskTable::Erase). A disk without a table here
    // is left alone.
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const DiskMap& disks,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    // The same for the disks of the given portions: whole-disk portions and this driver's own.
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;

    // "DiskID", "Start", "Size", "Type", "PrimaryFlag" and "BeginAligned" (default true); the new
    // portion's id. A missing variable is raised, the driver's errors are returned.
    CreateResult CreatePortion(const NamedVars::VarContainer& vars) override;
    // "PortionID": a partition of this driver.
    [[nodiscard]] Error DeletePortion(const NamedVars::VarContainer& vars) override;
    // "PortionID" and any of "Start"/"Size" (move or resize), "Type", "HiddenFlag" and
    // "PrimaryFlag" (conversion), in that order, all or nothing. Every error is returned.
    [[nodiscard]] Error ChangePortion(const NamedVars::VarContainer& vars) override;
    // Writes the changed table sectors, disk by disk; write errors are raised.
    [[nodiscard]] Error Commit() override;

private:
    using Index = std::map<uint32_t, std::map<uint64_t, uint32_t>>;
    struct Target;

    void Reset();
    // Recomputes the output layer from the tables: partitions that still begin where they did
    // keep their portion, free spaces get new ones; the passed-through portions stay.
    void Rebuild();
    // This driver's partition named by "PortionID", with its disk's table.
    Target FindTarget(const NamedVars::VarContainer& vars);
    Mbr::DiskTable& TableOf(uint32_t diskId, uint64_t tag);
    // Drops the disk's table (to be erased at Commit) and its portions; its whole-disk portion
    // is passed through again.
    void RemoveTable(uint32_t diskId);
    // The head-layer whole-disk portion of a disk, or null.
    const PSPortion* WholeDisk(uint32_t diskId) const;
    // Removes the passed-through whole-disk portion of a disk that now has a table.
    void DropWholeDisk(uint32_t diskId);

    PortionMap portions_;
    PortionMap headLayer_;
    Index index_;
    TableMap tables_;
    // Tables taken off their disks, written (as zeros) at the next Commit.
    TableMap erased_;
    // Copies of the portions over whose views the second Deploy made tables.
    std::vector<std::unique_ptr<PSPortion>> deployed_;
    std::unique_ptr<StoreMbrLocation> stored_;
};

}  // namespace Fdisk
