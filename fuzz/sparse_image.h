// The fuzz targets' reader of an image file a partitioning tool made: its sectors that hold data
// in a sparse disk of its size, with the geometry of 255 heads and 63 sectors a track. Null when
// the file is shorter than its whole sectors say.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/testing/sparse_disk.h"

inline std::unique_ptr<Fdisk::Testing::SparseDisk> ReadSparseImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const uint64_t sectors = static_cast<uint64_t>(in.tellg()) / 512;
    in.seekg(0);
    Fdisk::Geometry geometry;
    geometry.sectorsPerTrack = 63;
    geometry.maxHead = 254;
    geometry.maxCylinder = sectors / (63 * 255);
    auto device = std::make_unique<Fdisk::Testing::SparseDisk>(sectors, 512, geometry);
    std::vector<uint8_t> sector(512);
    for (uint64_t n = 0; n < sectors; ++n) {
        in.read(reinterpret_cast<char*>(sector.data()), 512);
        if (!in)
            return nullptr;
        for (const uint8_t b : sector) {
            if (b != 0) {
                device->Put(n, sector);
                break;
            }
        }
    }
    return device;
}
