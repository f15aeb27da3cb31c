// Fdisk::Computer: the disks of one machine, the volumes found on them, the partition-scheme
// manager and the driver factory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/error_simulation.h"
#include "fdisk/ver2/id_object.h"
#include "fdisk/ver2/property_object.h"
#include "fdisk/ver2/volume.h"

namespace Fdisk {

class PSManager;
class PSDriverFactory;

class Computer : public IdObject, public PropertyObject {
public:
    explicit Computer(uint32_t stageId);
    Computer(const Computer&) = delete;
    Computer& operator=(const Computer&) = delete;
    ~Computer() override;

    // Rebuilds the computer's picture of its disks; nothing in the base class.
    virtual void Refresh() {}

    uint32_t GetStageId() const { return stageId_; }

    // Replaces the error-simulation table: disks added from now on whose controller address is
    // in it are wrapped in a simulator with its ranges. A testing hook; nothing else calls it.
    // A rule of a kind other than 0 to 3 is refused with 0x102710 (the table is kept).
    void SetErrorSimulation(ErrorSimulation::Table table);

    // Takes ownership and stores the disk under its id, first wrapping it in an error simulator
    // when its address is in the error-simulation table (a range the simulator refuses throws
    // 0x102710, and the disk is deleted). An owned disk stored under that id is
    // deleted first; a disk under that id that the computer does not own (a driver's) is left
    // alone and the new disk is refused with 0x101B5C.
    uint32_t AddDisk(std::unique_ptr<Disk> disk);
    // Adds a driver's disks (not owned); ids present already keep their entry.
    void AddDisks(const DiskMap& disks);
    uint32_t AddVolume(std::unique_ptr<Volume> volume);
    void RemoveVolume(uint32_t id);
    // Deletes the owned disks and forgets the driver-built ones.
    void ClearDisks();
    // Forgets the driver-built disks; the owned ones stay.
    void ForgetDriverDisks();
    void ClearVolumes();

    const DiskMap& GetDisks() const { return disks_; }
    const std::vector<uint32_t>& GetOwnDiskIds() const { return ownDisks_; }
    const std::map<uint32_t, std::unique_ptr<Volume>>& GetVolumes() const { return volumes_; }
    PSManager& GetManager() { return *manager_; }
    PSDriverFactory& GetFactory() { return *factory_; }

private:
    uint32_t stageId_;
    DiskMap disks_;
    std::vector<uint32_t> ownDisks_;
    std::map<uint32_t, std::unique_ptr<Volume>> volumes_;
    std::unique_ptr<PSManager> manager_;
    std::unique_ptr<PSDriverFactory> factory_;
    ErrorSimulation::Table errorSimulation_;
};

}  // namespace Fdisk
