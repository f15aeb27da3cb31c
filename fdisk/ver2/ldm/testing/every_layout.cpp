/*
 * Adds four disks and six volumes with non-overlapping extents to a set, then writes everything
 * once.
 */
#include "fdisk/ver2/ldm/testing/every_layout.h"

namespace Fdisk::Ldm::Testing {

// Needs at least four paths; the order matters, because the first number of each extent is a
// disk's index.
void MakeEveryLayout(DynamicDiskSet& set, const std::vector<std::string>& paths) {
    set.AddMbrDisk(paths[0], kEveryLayoutSectors);
    set.AddMbrDisk(paths[1], kEveryLayoutSectors);
    set.AddMbrDisk(paths[2], kEveryLayoutSectors);
    set.AddGptDisk(paths[3], kEveryLayoutSectors);
    set.AddVolume({"Volume1", false, 4096, {{2, 0, 0, {{0, 0, 4096}}}}, ""});
    set.AddVolume({"Volume2", false, 4096, {{2, 0, 0, {{0, 4096, 2048}, {1, 0, 2048, 2048}}}}, ""});
    set.AddVolume(
        {"Stripe1", false, 8192, {{1, 128, 2, {{1, 2048, 4096, 0, 0}, {2, 0, 4096, 0, 1}}}}, ""});
    set.AddVolume(
        {"Volume3", false, 2048, {{2, 0, 0, {{2, 4096, 2048}}}, {2, 0, 0, {{3, 0, 2048}}}}, ""});
    // Three columns of 2048 sectors give 4096 of data, as RAID-5 spends one column's worth on
    // parity.
    set.AddVolume(
        {"Raid1",
         true,
         4096,
         {{3, 128, 3, {{0, 8192, 2048, 0, 0}, {1, 8192, 2048, 0, 1}, {2, 8192, 2048, 0, 2}}}},
         ""});
    set.AddVolume({"Volume4", false, 1024, {{2, 0, 0, {{3, 4096, 1024}}}}, std::string(200, 'h')});
    set.Write();
}

}  // namespace Fdisk::Ldm::Testing
