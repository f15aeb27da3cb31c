/*
 * Puts disks with a GPT into the inherited computer model and reads back what the GPT driver made
 * of them. A test adds disks, calls Refresh, and then asks for partitions, free spaces or portion
 * ids, all found by walking a layer and filtering by location type, disk and emptiness. The ids
 * feed the requests for new partitions, and Deploy and Remove go to the same driver as the
 * lookups. The inherited map from disk id to image path ties the model to the files that the
 * outside tools work on.
 */
#include "fdisk/ver2/gpt/testing/gpt_model.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "fdisk/ver2/gpt/driver_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/open_image.h"
#include "tests/support/shell.h"

namespace Fdisk::Gpt::Testing {

namespace {

// Name and attributes keep their defaults, because only the sectors and the two GUIDs are filled
// in. A comparison with a list from sgdisk has to allow for that.
std::vector<Partition> PartitionsIn(const PortionMap& layer, uint32_t diskId) {
    std::vector<Partition> partitions;
    for (const auto& [id, portion] : layer) {
        // A layer can hold locations of other schemes, for which the cast gives null.
        const auto* location = dynamic_cast<const GptLocation*>(&portion.GetLocation());
        if (location == nullptr || location->GetDiskId() != diskId || portion.IsEmpty())
            continue;
        Partition p;
        p.first = location->GetStart();
        // The last sector is inclusive: start 2048 and size 2048 give 4095.
        p.last = location->GetStart() + location->GetSize() - 1;
        p.type = Common::guid_to_string(location->GetTypeGuid());
        p.unique = Common::guid_to_string(location->GetPartitionGuid());
        partitions.push_back(p);
    }
    // The walk goes by portion id, which says nothing about the position on the disk.
    std::sort(partitions.begin(), partitions.end(),
              [](const Partition& a, const Partition& b) { return a.first < b.first; });
    return partitions;
}

}  // namespace

uint32_t GptModelTest::AddSgdiskDisk(const std::string& name, const std::string& arguments,
                                     uint64_t sectors) {
    // The disk has to be added first, since that records the image path used below. Layers built
    // earlier do not know the new label, so a Refresh has to follow.
    const uint32_t id = AddImageDisk(name, sectors);
    (void)Testing::Run("sgdisk -o " + arguments + " '" + images.at(id) + "'");
    return id;
}

uint32_t GptModelTest::AddDevice(const std::string& path) {
    Error error;
    // The fixture owns the opened disk. Growth of the vector moves the pointers and not the disks,
    // so the references held by the views stay valid.
    devices_.push_back(Fdisk::Testing::OpenImage(path, error));
    EXPECT_TRUE(error.IsEmpty());
    // The computer's disk reads through a view of the device, which the fixture keeps.
    struct View : SimpleDisk {
        // Sector size, last sector and geometry are copied once, here; only the I/O is passed on
        // to the inner disk afterwards.
        explicit View(SimpleDisk& inner) : inner(inner) {
            SetSectorSize(inner.GetSectorSize());
            SetLastSector(inner.GetLastSector());
            CopyGeometry(inner);
        }
        Fdisk::Error IoOp(int32_t op, uint64_t first, void* buffer, uint64_t count) override {
            return inner.IoOp(op, first, buffer, count);
        }
        SimpleDisk& inner;
    };
    const uint32_t id = TheComputer().AddDisk(std::make_unique<Fdisk::Testing::TestDisk>(
        std::make_unique<View>(*devices_.back()), &lockLog));
    // Recorded as for image disks, so that KeepForGuest finds the path by id.
    images[id] = path;
    return id;
}

PSGptDriver& GptModelTest::GptDriver() {
    PSDriverFactory& factory = TheComputer().GetFactory();
    // The order holds the drivers of every pass; only the last pass's are alive.
    const std::vector<uint32_t>& order = Manager().GetOrder();
    // Walking backwards meets the drivers of the last pass first. For an id that is no longer
    // alive GetDriver throws, and the search goes on with the next one.
    for (auto id = order.rbegin(); id != order.rend(); ++id) {
        PSDriver* driver = nullptr;
        try {
            driver = &factory.GetDriver(*id);
        } catch (const Fdisk::Error&) {
            continue;
        }
        if (auto* gpt = dynamic_cast<PSGptDriver*>(driver))
            return *gpt;
    }
    // Made once and reused until Refresh, so that ids from one lookup still hold in the next.
    if (!own_) {
        own_ = std::make_unique<PSGptDriver>();
        EXPECT_TRUE(
            own_->ProcessDisks(Manager().GetRawLayer(), Manager().GetHeadLayer()).IsEmpty());
    }
    return *own_;
}

void GptModelTest::Refresh() {
    own_.reset();
    MbrModelTest::Refresh();
}

std::vector<Partition> GptModelTest::DriverPartitions(uint32_t diskId) {
    return PartitionsIn(GptDriver().GetPortions(), diskId);
}

std::vector<Partition> GptModelTest::HeadPartitions(uint32_t diskId) {
    return PartitionsIn(Manager().GetHeadLayer(), diskId);
}

std::vector<std::pair<uint64_t, uint64_t>> GptModelTest::DriverFreeSpaces(uint32_t diskId) {
    std::vector<std::pair<uint64_t, uint64_t>> free;
    for (const auto& [id, portion] : GptDriver().GetPortions()) {
        const auto* location = dynamic_cast<const GptLocation*>(&portion.GetLocation());
        if (location != nullptr && location->GetDiskId() == diskId && portion.IsEmpty())
            free.emplace_back(location->GetStart(), location->GetSize());
    }
    std::sort(free.begin(), free.end());
    return free;
}

// Only an exact first sector matches, not one inside the partition. Without a match the test is
// marked failed but runs on with id 0.
uint32_t GptModelTest::GptPortionAt(uint32_t diskId, uint64_t start) {
    for (const auto& [id, portion] : GptDriver().GetPortions()) {
        const auto* location = dynamic_cast<const GptLocation*>(&portion.GetLocation());
        if (location != nullptr && location->GetDiskId() == diskId && !portion.IsEmpty() &&
            location->GetStart() == start)
            return id;
    }
    ADD_FAILURE() << "no GPT partition at " << start;
    return 0;
}

uint32_t GptModelTest::GptFreeSpaceAt(uint32_t diskId, uint64_t sector) {
    // The start is compared first so that the unsigned subtraction cannot wrap, and no sum can
    // overflow. A space at 34 of 2014 sectors holds 2047 (2013 < 2014) but not 2048.
    for (const auto& [id, portion] : GptDriver().GetPortions()) {
        const auto* location = dynamic_cast<const GptLocation*>(&portion.GetLocation());
        if (location != nullptr && location->GetDiskId() == diskId && portion.IsEmpty() &&
            location->GetStart() <= sector && sector - location->GetStart() < location->GetSize())
            return id;
    }
    ADD_FAILURE() << "no GPT free space at " << sector;
    return 0;
}

NamedVars::VarContainer GptModelTest::NewGptPartition(uint32_t diskId, uint64_t start,
                                                      uint64_t size, const Common::Guid& type) {
    // The start may lie anywhere inside the free space, which is looked up by it.
    NamedVars::VarContainer vars = On(GptFreeSpaceAt(diskId, start));
    // The casts fix the type stored for each variable: unsigned long for the disk, unsigned long
    // long for start and size, which go under the MBR driver's keys.
    EXPECT_TRUE(vars.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(diskId)).IsEmpty());
    EXPECT_TRUE(
        vars.Set(Fdisk::Mbr::Keys::Start, static_cast<unsigned long long>(start)).IsEmpty());
    EXPECT_TRUE(vars.Set(Fdisk::Mbr::Keys::Size, static_cast<unsigned long long>(size)).IsEmpty());
    EXPECT_TRUE(vars.Set(Keys::PartitionType, type).IsEmpty());
    return vars;
}

void GptModelTest::KeepForGuest(uint32_t diskId, const std::string& name, const std::string& what,
                                const std::vector<Partition>& partitions, uint32_t sectorSize) {
    const char* keep = std::getenv("CORVALEN_GPT_WRITTEN_DIR");
    if (keep == nullptr)
        return;
    const std::string base = std::string(keep) + "/" + name;
    EXPECT_EQ(
        TestSupport::Shell("cp --sparse=always '" + images.at(diskId) + "' '" + base + ".img'"), 0);
    std::ofstream expected(base + ".txt");
    expected << "# " << what << "\n";
    // With 4096-byte sectors this is 8, so a partition at 512-767 is written as "4096 2048".
    const uint64_t per = sectorSize / 512;
    for (const Partition& p : partitions)
        expected << p.first * per << " " << (p.last - p.first + 1) * per << "\n";
}

Error GptModelTest::Deploy(const std::vector<uint32_t>& diskIds) {
    // The map points to disks that the computer model keeps; an id given twice ends up as one
    // entry.
    DiskMap disks;
    for (const uint32_t id : diskIds)
        disks[id] = &Disk(id);
    return GptDriver().Deploy(TheComputer().GetFactory(), disks, {}, Params());
}

Error GptModelTest::Remove(const std::vector<uint32_t>& diskIds) {
    DiskMap disks;
    for (const uint32_t id : diskIds)
        disks[id] = &Disk(id);
    return GptDriver().Remove(TheComputer().GetFactory(), disks, {}, Params());
}

}  // namespace Fdisk::Gpt::Testing
