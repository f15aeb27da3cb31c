// Test support: a disk model whose computer reads its image disks with the real raw and MBR
// drivers (the other schemes pass the layers through), and the lookups the driver tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/mbr/ps_mbr_driver.h"
#include "fdisk/ver2/mbr/testing/partition_tools.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/testing/model_fixture.h"

namespace Fdisk::Mbr::Testing {

// Public, so that the cases of a table can use it.
class MbrModelTest : public Fdisk::Testing::ModelTest {
public:
    using ModelTest::images;
    using ModelTest::Params;

    // 128 MiB: sixteen whole cylinders of 255 x 63 sectors.
    static constexpr uint64_t kSectors = 262144;
    static constexpr uint64_t kCyl = 255 * 63;

    void InstallDrivers() override;

    PSManager& Manager() { return TheComputer().GetManager(); }
    void Refresh() { Manager().Refresh(PSManager::kRefreshFull); }
    // A disk over a new image that sfdisk labels with the script's lines ("label: dos" first).
    uint32_t AddDosDisk(const std::string& name, const std::string& script,
                        uint64_t sectors = kSectors);
    // The MBR driver that claimed the disks at the last refresh.
    PSMbrDriver& Driver();

    // The partitions a layer holds for a disk, with their logical types, by first sector; the
    // driver's own layer and the manager's head layer.
    std::vector<Partition> DriverPartitions(uint32_t diskId);
    std::vector<Partition> HeadPartitions(uint32_t diskId);
    // Ids in the manager's head layer: the partition at a first sector, the free space that
    // holds a sector.
    uint32_t PortionAt(uint32_t diskId, uint64_t start);
    uint32_t FreeSpaceAt(uint32_t diskId, uint64_t sector);

    // Requests naming a portion (and the stage and computer).
    NamedVars::VarContainer On(uint32_t portionId);
    // A request to create a partition in the free space that holds start.
    NamedVars::VarContainer NewPartition(uint32_t diskId, uint64_t start, uint64_t size,
                                         bool primary, unsigned long type);
};

// The partitions a layer holds for a disk, with their logical types, by first sector.
std::vector<Partition> PartitionsOf(const PortionMap& layer, uint32_t diskId);

// Starts and sizes only.
std::vector<std::pair<uint64_t, uint64_t>> Ranges(const std::vector<Partition>& partitions);

}  // namespace Fdisk::Mbr::Testing
