// Fdisk::PSLdmDriver: the partition-scheme driver of Windows dynamic disks. It reads the LDM
// databases of the disks into its context, replaces the LDM partitions of dynamic disks by one
// portion per dynamic volume and one free-space portion per dynamic disk, and passes every other
// portion of the layer below on. Deploy makes disks dynamic (or imports foreign ones), Remove makes
// them basic again; the volume requests create, delete and change dynamic volumes. Database
// changes are written by the operations themselves, except those of a removal that cleans a disk
// out of its group, which Commit writes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/util/guid.h"
#include "fdisk/ver2/ps_driver.h"

namespace Fdisk {

class DiskMissing;
class LdmContext;
class LdmDiskGroup;
class LdmRecord;
class LdmLocation;
class LdmVolume;
struct LdmAllocation;
struct LdmOpRequest;

class PSLdmDriver : public PSDriver {
public:
    // The stored state GetLocation hands out: the whole-disk portions of the dynamic disks and,
    // per portion, the sectors that hold the disk's LDM data.
    class LdmDriverLocation : public Location {
    public:
        LdmDriverLocation(PortionMap portions, std::map<uint32_t, std::vector<uint64_t>> sectors)
            : portions_(std::move(portions)), sectors_(std::move(sectors)) {}
        PortionMap GetPortions() const override { return portions_; }
        std::map<uint32_t, std::vector<uint64_t>> GetContext() const override { return sectors_; }

    private:
        PortionMap portions_;
        std::map<uint32_t, std::vector<uint64_t>> sectors_;
    };

    PSLdmDriver();
    ~PSLdmDriver() override;

    // A driver with a copy of the context and of the layers. Its property container starts empty;
    // it keeps this driver's computer and stage ids, through which it rebuilds its portions.
    std::unique_ptr<PSDriver> Clone() const override;
    void Accept(PSDriverVisitor& visitor) override;
    [[nodiscard]] Error ProcessDisks(const DiskMap& disks, const PortionMap& headLayer) override;
    [[nodiscard]] Error ProcessDisks(const PortionMap& rawLayer,
                                     const PortionMap& headLayer) override;
    const PortionMap& GetPortions() const override { return portions_; }
    const Location* GetLocation() const override;
    [[nodiscard]] Error Refresh(const PortionMap& rawLayer, const PortionMap& headLayer) override;
    [[nodiscard]] Error SetDisks(const PortionMap& headLayer) override;
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const DiskMap& disks,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error Deploy(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const DiskMap& disks,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error Remove(PSDriverFactory& factory, const PortionMap& rawLayer,
                               const PortionMap& portions,
                               const NamedVars::VarContainer& vars) override;
    CreateResult CreatePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error DeletePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error ChangePortion(const NamedVars::VarContainer& vars) override;
    [[nodiscard]] Error Commit() override;
    bool IsModified() const override { return !clean_; }

    // The disk groups of the context, each under a fresh key, as the sets of their member disk
    // ids (missing members left out).
    const std::map<uint32_t, std::set<uint32_t>>& GetDiskGroups();
    // The same sets in the context's group order.
    virtual std::vector<std::set<uint32_t>> GetDiskGroupMembers() const;

    LdmContext& GetContext() { return *context_; }
    const LdmContext& GetContext() const { return *context_; }
    // Recomputes the output layer from the context.
    void BuildPortions();

private:
    struct Target;

    void AddMissingDisks();
    void AddVolumePortion(const LdmVolume& handle);
    void AddFreeSpaces();
    void PassHeadLayer();
    // The portion id of a volume: the one its record holds, else the one the volume had before
    // the context was read again, else a new one.
    uint32_t PortionIdOf(const LdmDiskGroup& group, LdmRecord& record);
    [[nodiscard]] Error Process(const DiskMap& disks, const PortionMap& headLayer);
    DiskMap DisksOfRawLayer(const PortionMap& rawLayer, bool log);
    std::set<uint32_t> WholeDisks(const PortionMap& portions) const;
    Disk* FindModelDisk(uint32_t diskId);

    // The volume requests.
    Target FindVolume(const NamedVars::VarContainer& vars, const NamedVars::Key<unsigned long>& key,
                      bool breakMirror);
    std::vector<LdmAllocation> Allocations(const std::vector<LdmOpRequest>& requests,
                                           bool sameGroup);
    [[nodiscard]] Error ApplyWriteRule(LdmDiskGroup& group, bool windowsLdm, bool realOperation,
                                       bool create);
    [[nodiscard]] Error FinishCreate(LdmDiskGroup& group, uint32_t portionId,
                                     const NamedVars::VarContainer& vars, bool windowsLdm,
                                     bool realOperation);
    CreateResult BreakMirrorRequest(const NamedVars::VarContainer& vars, bool windowsLdm,
                                    bool realOperation);
    [[nodiscard]] Error ChangeSizeOrHint(const Target& target, const NamedVars::VarContainer& vars,
                                         bool windowsLdm, bool realOperation);

    std::unique_ptr<LdmContext> context_;
    PortionMap portions_;
    PortionMap headLayer_;
    PortionMap rawLayer_;
    mutable PortionMap storedPortions_;
    mutable std::map<uint32_t, std::vector<uint64_t>> storedSectors_;
    mutable std::unique_ptr<LdmDriverLocation> storedLocation_;
    std::map<uint32_t, std::set<uint32_t>> diskGroups_;
    // The placeholders of missing members, by their disk id; kept while the driver lives, since
    // the devices of portions handed out earlier may still name them.
    std::map<uint32_t, std::unique_ptr<DiskMissing>> placeholders_;
    std::map<uint32_t, std::string> missingGuids_;  // the disk GUID of each placeholder
    // Portion ids of the volumes by group and volume GUID, so that a volume keeps its id when the
    // databases are read again.
    std::map<std::string, uint32_t> volumeIds_;
    // Groups a removal changed, written by the next Commit.
    std::set<LdmDiskGroup*> pendingStores_;
    bool clean_ = true;
    uint32_t computerId_ = 0;
    uint32_t stageId_ = 0;
};

}  // namespace Fdisk
