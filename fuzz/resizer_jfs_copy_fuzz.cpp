// Fuzz target: the copy of the JFS processor. A source aggregate that passes the full check is
// copied into a memory disk of another size; the copy never writes to the source, and a copy
// that succeeds passes the same check.
//
// Input: that of resizer_jfs (the volume's size in 64 KiB units, 2 bytes little-endian, taken
// between 16 and 32 MiB, then records of a 2-byte page number and the page's 4096 bytes). The
// raw size word also chooses the destination: 16 to 64 MiB.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fdisk/ver2/testing/memory_disk.h"
#include "fuzz/jfs_volume_input.h"
#include "resizer/base/error.h"
#include "resizer/jfs/jfs_processor.h"

namespace {

bool Checks(Fdisk::Testing::MemoryDisk& disk, uint64_t sectors) {
    resizer::JFSProcessor processor;
    processor.SetPlacement(&disk, 512, 0, sectors, nullptr, nullptr, nullptr);
    try {
        processor.ReadSuperblock();
        processor.ReadControlStructures(0, nullptr);
        return true;
    } catch (const Common::Error&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint64_t bytes = JfsFuzzInput::VolumeBytes(data);
    Fdisk::Testing::MemoryDisk disk(bytes / 512);
    JfsFuzzInput::Fill(disk, data, size, bytes);
    resizer::JFSProcessor source;
    source.SetPlacement(&disk, 512, 0, bytes / 512, nullptr, nullptr, nullptr);
    try {
        source.ReadSuperblock();
        source.ReadControlStructures(0, nullptr);
    } catch (const Common::Error&) {
        return 0;
    }
    const uint64_t targetBytes =
        (JfsFuzzInput::kFewestUnits + JfsFuzzInput::SizeWord(data) % 257 * 3) * JfsFuzzInput::kUnit;
    Fdisk::Testing::MemoryDisk copy(targetBytes / 512);
    bool copied = false;
    try {
        resizer::JFSProcessor target;
        target.SetPlacement(
            &copy, 512, 0, targetBytes / 512, nullptr, [](uint64_t, uint64_t) {}, nullptr);
        target.CalculateParameters(FsOptions{}, &source);
        target.Resize(source);
        copied = true;
    } catch (const Common::Error&) {
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // a copy to another disk never writes to its source
        }
    }
    if (copied && !Checks(copy, targetBytes / 512)) {
        abort();  // what the copy wrote fails the check it passed as a source
    }
    return 0;
}
