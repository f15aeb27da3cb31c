// Our Apple map as the Linux kernel's Apple-map reader sees it: a map made with every kind of
// edit is kept for tests/fixtures/applept/check-guest.sh when asked, and what the guest's kernel
// listed for it (tests/fixtures/applept/guest-run.txt) must be what our driver lists, entry by
// entry in map order (the kernel numbers every entry of the map, its own and the free ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fdisk/ver2/applept/apple_partitions.h"
#include "fdisk/ver2/applept/testing/apple_tools.h"
#include "fdisk/ver2/dm/testing/md_fixtures.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/testing/open_image.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::ApplePT {
namespace {
namespace CORVALEN_UNIT {

constexpr uint64_t kImageBytes = 64ull << 20;

// (first sector, sectors) in 512-byte units, as sysfs counts them.
using Extents = std::vector<std::pair<uint64_t, uint64_t>>;

// The map of the guest run: our map after every kind of edit.
void MakeGuestMap(const std::string& path) {
    Error error;
    auto disk = Fdisk::Testing::OpenImage(path, error);
    ASSERT_TRUE(error.IsEmpty());
    ApplePartitionsSafe map(*disk);
    Testing::MakeEditedMap(map);
}

// What the guest listed for its first disk, by partition number.
Extents GuestExtents(const std::string& run) {
    std::ifstream in(run);
    std::vector<std::pair<int, std::pair<uint64_t, uint64_t>>> numbered;
    bool inPartitions = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("== ", 0) == 0) {
            inPartitions = line == "== partitions";
            continue;
        }
        std::istringstream fields(line);
        std::string disk, part;
        uint64_t start = 0, size = 0;
        if (inPartitions && fields >> disk >> part >> start >> size && disk == "vda")
            numbered.push_back({std::stoi(part.substr(3)), {start, size}});
    }
    std::sort(numbered.begin(), numbered.end());
    Extents extents;
    for (const auto& [number, extent] : numbered)
        extents.push_back(extent);
    return extents;
}

class AppleGuest : public Mbr::Testing::MbrModelTest {
protected:
    // The entries our driver lists for the disk, in the order of the disk's map.
    Extents DriverExtents(uint32_t diskId) {
        Refresh();
        std::vector<std::pair<size_t, std::pair<uint64_t, uint64_t>>> placed;
        for (const auto& [id, portion] : Manager().GetHeadLayer()) {
            const auto* l = dynamic_cast<const ApplePTLocation*>(&portion.GetLocation());
            if (l != nullptr && l->GetDiskId() == diskId)
                placed.push_back({0, {l->GetStart(), l->GetSize()}});
        }
        // Map order: where each entry stands in the map on the disk.
        Error error;
        auto disk = Fdisk::Testing::OpenImage(images.at(diskId), error);
        EXPECT_TRUE(error.IsEmpty());
        ApplePartitionsSafe map(*disk);
        EXPECT_TRUE(map.Load().IsEmpty());
        const std::vector<MapEntry> layout = map.GetLayout();
        for (auto& [place, extent] : placed) {
            place = static_cast<size_t>(
                std::find_if(layout.begin(), layout.end(),
                             [&](const MapEntry& e) { return e.GetFirst() == extent.first; }) -
                layout.begin());
        }
        std::sort(placed.begin(), placed.end());
        Extents extents;
        for (const auto& [place, extent] : placed)
            extents.push_back(extent);
        return extents;
    }
};

// When CORVALEN_APPLE_GUEST_DIR names a directory: the map as apple1.img and, as apple1.txt,
// the extents the guest's kernel must list for it.
TEST_F(AppleGuest, KeepsOurMapForTheGuestWhenAsked) {
    const char* out = std::getenv("CORVALEN_APPLE_GUEST_DIR");
    if (out == nullptr)
        GTEST_SKIP() << "CORVALEN_APPLE_GUEST_DIR is not set";
    const uint32_t disk = AddImageDisk("apple1.img", kImageBytes / 512);
    MakeGuestMap(images.at(disk));
    std::string lines =
        "# our map after adds, a delete, a move, a rename, a retype and a renumber\n";
    for (const auto& [first, count] : DriverExtents(disk))
        lines += std::to_string(first) + " " + std::to_string(count) + "\n";
    const std::string name = std::string(out) + "/apple1";
    (void)TestSupport::ShellChecked("cp --sparse=always '" + images.at(disk) + "' '" + name +
                                    ".img'");
    TestSupport::WriteFile(name + ".txt", lines);
}

TEST_F(AppleGuest, TheGuestKernelListsOurMapAsOurDriverDoes) {
    const Extents guest = GuestExtents(DM::Testing::MdFixtureDir("applept") + "/guest-run.txt");
    ASSERT_FALSE(guest.empty()) << "run tests/fixtures/applept/check-guest.sh";
    const uint32_t disk = AddImageDisk("apple1.img", kImageBytes / 512);
    MakeGuestMap(images.at(disk));
    const Extents ours = DriverExtents(disk);
    EXPECT_GT(ours.size(), 4u);
    EXPECT_EQ(ours, guest);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::ApplePT
