// Test support: the free space of a file system in an image file, as its own tools report it
// (fsck.fat -v, dumpe2fs -h, ntfsinfo -m), in bytes.
#pragma once

#include <cstdint>
#include <string>

namespace DaProcessorTesting {

// The number after the key in a tool's report ("Free blocks:  15211"), or 0.
uint64_t FigureAfter(const std::string& report, const std::string& key);

uint64_t FatFreeBytes(const std::string& file);
uint64_t Ext2FreeBytes(const std::string& file);
uint64_t NtfsFreeBytes(const std::string& file);

}  // namespace DaProcessorTesting
