// Fuzz target: the LZNT1 unit decoder alone.
//
// Input: byte 0 picks the output size (512 bytes to 64 KiB in powers of two, sizes below one
// chunk included); the rest is a unit's compressed data.
// The decoder never reads outside the data nor writes outside the output (the sanitizers and a
// guard after the output see to both), and decoding the same data twice gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_lznt1.h"
#include "fuzz/fuzz_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) {
        return 0;
    }
    const size_t outSize = size_t{512} << (data[0] % 8);
    constexpr size_t kGuard = 64;
    const std::vector<uint8_t> packed(data + 1, data + size);
    std::vector<uint8_t> first(outSize + kGuard, 0xA5);
    ntfs::lznt1::DecompressUnit(first.data(), outSize, packed.data(), packed.size());
    for (size_t i = outSize; i < first.size(); ++i) {
        if (first[i] != 0xA5) {
            FuzzFail("ntfs_lznt1", "a byte past the output was written");
        }
    }
    std::vector<uint8_t> second(outSize, 0x5A);
    ntfs::lznt1::DecompressUnit(second.data(), outSize, packed.data(), packed.size());
    if (std::memcmp(first.data(), second.data(), outSize) != 0) {
        FuzzFail("ntfs_lznt1", "the output depends on what the buffer held");
    }
    return 0;
}
