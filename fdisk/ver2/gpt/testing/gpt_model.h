// Test support: the disk model of the MBR driver tests (the program's driver makers, the other
// schemes passing the layers through) with the lookups the GPT driver tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fdisk/ver2/gpt/ps_gpt_driver.h"
#include "fdisk/ver2/gpt/testing/gpt_tools.h"
#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"

namespace Fdisk::Gpt::Testing {

class GptModelTest : public Fdisk::Mbr::Testing::MbrModelTest {
public:
    // A disk over a new image (or a device) that sgdisk labels: `sgdisk -o` and the arguments.
    uint32_t AddSgdiskDisk(const std::string& name, const std::string& arguments,
                           uint64_t sectors = kSectors);
    // A disk over an existing image or device, opened with our image disk.
    uint32_t AddDevice(const std::string& path);
    // The GPT driver of the last refresh. The factory keeps none when no disk had a GPT; then a
    // driver of the fixture's own, run over the manager's layers, stands in (as the callers of
    // Deploy make theirs).
    PSGptDriver& GptDriver();
    void Refresh();
    // The partitions (free spaces left out) of the GPT layer on a disk, in disk order, as
    // sgdisk would report them: of the driver's own layer, and of the manager's head layer.
    std::vector<Partition> DriverPartitions(uint32_t diskId);
    std::vector<Partition> HeadPartitions(uint32_t diskId);
    // Free spaces of the driver's layer on a disk as (first, length), in disk order.
    std::vector<std::pair<uint64_t, uint64_t>> DriverFreeSpaces(uint32_t diskId);
    // Ids in the driver's layer: the partition at a first sector, the free space holding a sector.
    uint32_t GptPortionAt(uint32_t diskId, uint64_t start);
    uint32_t GptFreeSpaceAt(uint32_t diskId, uint64_t sector);
    // A request to create a partition in the free space that holds start.
    NamedVars::VarContainer NewGptPartition(uint32_t diskId, uint64_t start, uint64_t size,
                                            const Common::Guid& type);
    // When CORVALEN_GPT_WRITTEN_DIR names a directory (for tests/fixtures/gpt/check-written.sh):
    // a copy of the disk's image as NAME.img and the partitions the guest kernel must find on it
    // as NAME.txt (first sector and count in 512-byte units, as sysfs counts).
    void KeepForGuest(uint32_t diskId, const std::string& name, const std::string& what,
                      const std::vector<Partition>& partitions, uint32_t sectorSize = 512);
    // The driver's Deploy and Remove over some disks of the computer.
    [[nodiscard]] Error Deploy(const std::vector<uint32_t>& diskIds);
    [[nodiscard]] Error Remove(const std::vector<uint32_t>& diskIds);

private:
    std::vector<std::unique_ptr<ImageFileDisk>> devices_;
    std::unique_ptr<PSGptDriver> own_;
};

}  // namespace Fdisk::Gpt::Testing
