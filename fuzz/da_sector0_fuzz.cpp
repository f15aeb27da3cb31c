// Fuzz target: what the local disks read from a disk's sector 0: the geometry that its partition
// entries imply, the scheme code of the table types (with the boot overlay's sector split) and
// the sector's Adler-32.
//
// Input: one sector; byte 0 of a longer input chooses 4096-byte sectors (bit 0), the rest is
// the sector's content (padded with zeros).
// Nothing may crash; a geometry found has 1-255 heads and 1-63 sectors per track; the scheme
// code is one of the known overlay types or 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "disk_admin/disk/scheme_detection.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/local/mbr_geometry_guess.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "fdisk/ver2/testing/sparse_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t sector_size = (data[0] & 1) != 0 ? 4096 : 512;
    std::vector<uint8_t> sector(sector_size, 0);
    for (size_t i = 1; i < size && i - 1 < sector_size; ++i) {
        sector[i - 1] = data[i];
    }
    uint32_t heads = 0;
    uint32_t sectors = 0;
    if (guess_mbr_geometry(sector.data(), heads, sectors) &&
        (heads == 0 || heads > 255 || sectors == 0 || sectors > 63)) {
        std::fprintf(stderr, "geometry %u x %u\n", heads, sectors);
        std::abort();
    }
    auto device = std::make_unique<Fdisk::Testing::SparseDisk>(uint64_t{1} << 20, sector_size,
                                                               Fdisk::Geometry{63, 254, 0});
    device->Put(0, sector);
    device->Put(1, sector);
    DaTesting::SparsePlainDisk disk(std::move(device));
    const uint8_t code = disk.detect_scheme_code();
    if (code != 0 && code != 0x42 && code != 0x44 && code != 0x54 && code != 0x55 && code != 0xEE) {
        std::fprintf(stderr, "scheme code %02x\n", code);
        std::abort();
    }
    (void)mbr_adler32(&disk);
    return 0;
}
