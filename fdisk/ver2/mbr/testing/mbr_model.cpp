/*
 * Builds a model over image files and looks up what the drivers made of them. AddDosDisk writes a
 * table into an image with sfdisk, and a later Refresh lets the drivers read it. The lookups then
 * search the MBR driver's own layer or the manager's head layer, matching portions by disk id and
 * sector. The request builders start from a portion id found that way and add the parameters of
 * the operation.
 */
#include "fdisk/ver2/mbr/testing/mbr_model.h"

#include <algorithm>

#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/testing/scripted_drivers.h"

namespace Fdisk::Mbr::Testing {

std::vector<Partition> PartitionsOf(const PortionMap& layer, uint32_t diskId) {
    std::vector<Partition> partitions;
    for (const auto& [id, portion] : layer) {
        // A layer can hold portions whose location is of another kind; the pointer cast gives null
        // for those and they are skipped along with free space.
        const auto* location = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
        if (location == nullptr || location->GetDiskId() != diskId || portion.IsEmpty())
            continue;
        partitions.push_back({location->GetStart(), location->GetSize(), location->GetType()});
    }
    // The layer is walked by portion id, which need not follow the disk, so the sort gives callers
    // a fixed order to compare with the tools' lists.
    std::sort(partitions.begin(), partitions.end(),
              [](const Partition& a, const Partition& b) { return a.start < b.start; });
    return partitions;
}

void MbrModelTest::InstallDrivers() {
    PSDriverMakers makers = SchemeDriverMakers();
    // The head layer these tests read is the one the dynamic-disk driver reads: its partitions
    // of type 0x42 and the GPT LDM partitions. The dynamic-disk driver's own tests install it.
    makers.ldm = nullptr;
    Fdisk::Testing::AddPassThroughDrivers(makers);
    SetDriverMakers(std::move(makers));
}

uint32_t MbrModelTest::AddDosDisk(const std::string& name, const std::string& script,
                                  uint64_t sectors) {
    const uint32_t id = AddImageDisk(name, sectors);
    // The label goes into the image file after the disk has joined the model, so call Refresh
    // before looking up its partitions.
    Label(images.at(id), "label: dos\\n" + script);
    return id;
}

// Asks the factory for the driver of each id in the manager's order and returns the first that is
// a PSMbrDriver. It throws when there is none, as a reference cannot stand for a missing driver.
PSMbrDriver& MbrModelTest::Driver() {
    PSDriverFactory& factory = TheComputer().GetFactory();
    for (const uint32_t id : Manager().GetOrder()) {
        if (auto* driver = dynamic_cast<PSMbrDriver*>(&factory.GetDriver(id)))
            return *driver;
    }
    throw Fdisk::Error(0x7E57000000000901ull, Fdisk::Codes::kNoDriver);
}

std::vector<Partition> MbrModelTest::DriverPartitions(uint32_t diskId) {
    return PartitionsOf(Driver().GetPortions(), diskId);
}

std::vector<Partition> MbrModelTest::HeadPartitions(uint32_t diskId) {
    return PartitionsOf(Manager().GetHeadLayer(), diskId);
}

uint32_t MbrModelTest::PortionAt(uint32_t diskId, uint64_t start) {
    for (const auto& [id, portion] : Manager().GetHeadLayer()) {
        const auto* location = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
        if (location != nullptr && location->GetDiskId() == diskId && !portion.IsEmpty() &&
            location->GetStart() == start)
            return id;
    }
    // This marks the test as failed but does not stop it, so the caller goes on with id 0.
    ADD_FAILURE() << "no partition at " << start;
    return 0;
}

// Finds the free portion that contains the sector, which need not be its first. Free space at 2048
// with 100 sectors holds 2147, as 2147 - 2048 = 99 is below 100, but not 2148. Comparing the
// distance avoids adding start and size, which could overflow.
uint32_t MbrModelTest::FreeSpaceAt(uint32_t diskId, uint64_t sector) {
    for (const auto& [id, portion] : Manager().GetHeadLayer()) {
        const auto* location = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
        if (location != nullptr && location->GetDiskId() == diskId && portion.IsEmpty() &&
            location->GetStart() <= sector && sector - location->GetStart() < location->GetSize())
            return id;
    }
    ADD_FAILURE() << "no free space at " << sector;
    return 0;
}

NamedVars::VarContainer MbrModelTest::On(uint32_t portionId) {
    NamedVars::VarContainer vars = Params();
    // Set returns an error object, and an empty one means success; a failed Set is reported as a
    // test failure and the request is still returned.
    EXPECT_TRUE(vars.Set(Fdisk::Keys::PortionID, portionId).IsEmpty());
    return vars;
}

NamedVars::VarContainer MbrModelTest::NewPartition(uint32_t diskId, uint64_t start, uint64_t size,
                                                   bool primary, unsigned long type) {
    // The portion is chosen by start alone. Whether size fits in that free space is not checked
    // here, so a test can also ask for too much.
    NamedVars::VarContainer vars = On(FreeSpaceAt(diskId, start));
    EXPECT_TRUE(vars.Set(Fdisk::Keys::DiskID, diskId).IsEmpty());
    EXPECT_TRUE(vars.Set(Keys::Start, start).IsEmpty());
    EXPECT_TRUE(vars.Set(Keys::Size, size).IsEmpty());
    EXPECT_TRUE(vars.Set(Keys::PrimaryFlag, primary).IsEmpty());
    EXPECT_TRUE(vars.Set(Keys::Type, type).IsEmpty());
    return vars;
}

// Drops the type and keeps the order of the input, for comparisons where only the placement
// matters.
std::vector<std::pair<uint64_t, uint64_t>> Ranges(const std::vector<Partition>& partitions) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const Partition& p : partitions)
        ranges.emplace_back(p.start, p.size);
    return ranges;
}

}  // namespace Fdisk::Mbr::Testing
