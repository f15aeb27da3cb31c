// Fuzz target: the GRUB fix-up on a disk in memory. The input gives sector 0, the rest of track 0
// and the stage-2 file of an ext2 partition (laid out in consecutive sectors where sector 0 points,
// when it points into the partition); the fix-up records the disk, the partition may be moved,
// track 0 or sector 0 wiped, and the repair runs. Whatever the input, the repair may write only
// sector 0, track 0 below the first partition and the stage-2 file's first sector.
//
// Input: byte 0 flags (bits 0-1 the stage-2 path, bit 2 move the partition, bit 3 wipe track 0,
// bit 4 clear sector 0, bit 5 a FAT partition), byte 1 sectors per track, 512 bytes of sector 0,
// up to 62 sectors of track 0, then the stage-2 file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fdisk/ver2/testing/memory_disk.h"
#include "products/oss/cfg/grub_info.h"
#include "products/oss/testing/fake_workspace.h"
#include "products/oss/testing/memory_dir.h"

namespace {

constexpr uint64_t kDiskSectors = 8192;
constexpr uint64_t kStart = 2048;
constexpr uint64_t kMovedStart = 3072;
constexpr uint64_t kPartSectors = 4096;
constexpr size_t kTrack = 62 * 512;
const char16_t* const kPaths[] = {u"/grub/stage2", u"/boot/grub/stage2", u"/boot/stage2",
                                  u"/boot/grub/stage2.old"};

uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 + 512)
        return 0;
    const uint8_t flags = data[0];
    Fdisk::Testing::MemoryDisk device(kDiskSectors);
    uint8_t* bytes = device.Bytes().data();
    std::memcpy(bytes, data + 2, 512);
    const size_t track = std::min(kTrack, size - 2 - 512);
    std::memcpy(bytes + 512, data + 2 + 512, track);
    const std::string stage2(reinterpret_cast<const char*>(data + 2 + 512 + track),
                             size - 2 - 512 - track);

    // Stage 2 lies where sector 0 says when that is inside the partition and leaves it room.
    const uint64_t fileSectors = (stage2.size() + 511) / 512;
    const uint64_t named = get32(bytes + 0x44);
    uint64_t at = 100;
    if (named >= kStart && named - kStart + fileSectors <= kPartSectors)
        at = named - kStart;
    if (at + fileSectors > kPartSectors)
        return 0;
    std::memcpy(bytes + (kStart + at) * 512, stage2.data(), stage2.size());

    auto store = std::make_shared<oss_testing::memory_store>();
    oss_testing::memory_dir root(store);
    const char16_t* path = kPaths[flags & 3];
    root.put(path, stage2);
    store->first_sector[path] = at;

    oss_testing::part_record part{kStart, kPartSectors, 1, 0, 0, (flags & 0x20) != 0 ? 9u : 5u};
    part.id = 10;
    part.root = [store] { return std::make_unique<oss_testing::memory_dir>(store); };
    oss_testing::disk_record disk{0x80, 0, {part}};
    disk.device = &device;
    disk.geometry = {data[1], 254, 100};
    disk.id = 1;
    oss_testing::computer_record computer;
    computer.disks.push_back(disk);

    std::unique_ptr<oss::grub_info> info = oss::make_grub_info();
    {
        oss_testing::fake_computer c(computer);
        oss_testing::fake_disk d(computer.disks[0], computer);
        info->AddGrubInfo(c, d);
    }
    uint64_t start = kStart;
    if ((flags & 4) != 0) {
        std::memmove(bytes + kMovedStart * 512, bytes + kStart * 512, kPartSectors * 512);
        start = kMovedStart;
        computer.disks[0].parts[0].start = start;
    }
    if ((flags & 8) != 0)
        std::memset(bytes + 512, 0, kTrack);
    if ((flags & 0x10) != 0)
        std::memset(bytes, 0, 512);

    const size_t before = device.Requests().size();
    {
        oss_testing::fake_computer c(computer);
        oss_testing::fake_disk d(computer.disks[0], computer);
        info->RestoreGrubInfo(c, d);
    }
    for (size_t i = before; i < device.Requests().size(); ++i) {
        const auto& r = device.Requests()[i];
        if (r.operation != Fdisk::SimpleDisk::kWrite)
            continue;
        const bool sector0 = r.first == 0 && r.count == 1;
        const bool track0 =
            r.first >= 1 && r.first + r.count <= start && r.first + r.count <= uint64_t{data[1]};
        const bool stage2First = r.first == start + at && r.count == 1;
        if (!sector0 && !track0 && !stage2First)
            std::abort();  // a write outside GRUB's own sectors
    }
    return 0;
}
