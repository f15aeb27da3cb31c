// Fuzz target: the copy of the ext2 and ext3 processors. A source that passes the full check is
// copied into a memory disk of another size, as ext2 or ext3; the copy never writes to the source,
// and a copy that succeeds passes the same check.
//
// Input: the image itself, 512-byte sectors (a tail shorter than a sector is dropped). Its last
// byte chooses the destination: bits 0-6 its size, 50% to 177% of the source, bit 7 the other
// of ext2 and ext3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/fs_types.h"

namespace {

using resizer::Ext2fsProcessor;
using resizer::Ext3fsProcessor;

std::unique_ptr<Ext2fsProcessor> Make(bool ext3) {
    if (ext3) {
        return std::make_unique<Ext3fsProcessor>();
    }
    return std::make_unique<Ext2fsProcessor>();
}

// The processor that takes the superblock and the full check, ext2 first; null when none does.
std::unique_ptr<Ext2fsProcessor> Checked(Fdisk::Testing::MemoryDisk& disk, uint64_t sectors) {
    for (const bool ext3 : {false, true}) {
        std::unique_ptr<Ext2fsProcessor> processor = Make(ext3);
        processor->SetPlacement(
            &disk, 512, 0, sectors, nullptr, [](uint64_t, uint64_t) {}, nullptr);
        try {
            processor->ReadSuperblock();
            processor->ReadControlStructures(0, nullptr);
            return processor;
        } catch (const Common::Error&) {
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t sectors = size / 512;
    if (sectors < 4 || sectors > (uint64_t{64} << 11)) {
        return 0;
    }
    const uint8_t choice = data[size - 1];
    Fdisk::Testing::MemoryDisk disk(sectors);
    std::memcpy(disk.Bytes().data(), data, sectors * 512);
    std::unique_ptr<Ext2fsProcessor> source = Checked(disk, sectors);
    if (!source) {
        return 0;
    }
    const bool sourceExt3 = source->GetType() == resizer::kFsExt3;
    const bool ext3 = (choice & 0x80) != 0 ? !sourceExt3 : sourceExt3;
    const uint64_t targetSectors = sectors * (50 + (choice & 0x7f)) / 100;
    Fdisk::Testing::MemoryDisk copy(targetSectors);
    std::unique_ptr<Ext2fsProcessor> target = Make(ext3);
    target->SetPlacement(
        &copy, 512, 0, targetSectors, nullptr, [](uint64_t, uint64_t) {}, nullptr);
    bool copied = false;
    try {
        FsOptions options;
        options.FS = ext3 ? resizer::kFsExt3 : resizer::kFsExt2;
        target->CalculateParameters(options, source.get());
        target->Resize(*source);
        copied = true;
    } catch (const Common::Error&) {
    }
    for (const auto& request : disk.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kRead) {
            abort();  // a copy to another disk never writes to its source
        }
    }
    if (copied && !Checked(copy, targetSectors)) {
        abort();  // what the copy wrote fails the check it passed as a source
    }
    return 0;
}
