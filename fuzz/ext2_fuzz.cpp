// Fuzz target: the ext2 driver over an image in memory: mount, inodes, block maps and bounded
// reads, then a few writes (extend, truncate, a new inode released unlinked) and the unmount.
//
// Input: the image itself, 512-byte sectors (a tail shorter than a sector is dropped). Every
// failure must be a Common::Error; a damaged volume never crashes, hangs or overruns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fdisk/ver2/testing/memory_disk.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"

namespace {

using namespace roziri_ext2;

constexpr uint32_t kInodesLooked = 48;
constexpr uint32_t kReadBytes = 16384;

template <typename F>
void Try(F&& f) {
    try {
        f();
    } catch (const Common::Error&) {
    }
}

void LookAt(ext2Super& super, uint32_t number, std::vector<uint8_t>& buffer) {
    InodeRef inode = super.GetInode(number);
    const uint64_t blocks = std::min<uint64_t>(inode->BlockCount(), 300);
    if (inode->HasBlockData()) {
        for (uint64_t n = 0; n < blocks; n += 7) {
            Try([&] { (void)inode->MapBlock(n); });
        }
        Try([&] { (void)inode->MappedRanges(0, 1 << 20); });
    }
    if (ext2InodeFileImpl* file = inode.AsFile()) {
        Try([&] { (void)file->Read(buffer.data(), 0, kReadBytes); });
        Try([&] { (void)file->Read(buffer.data(), inode->GetSize() / 2, kReadBytes); });
    }
}

void Change(ext2Super& super, uint32_t number, std::vector<uint8_t>& buffer) {
    InodeRef inode = super.GetInode(number);
    ext2InodeFileImpl* file = inode.AsFile();
    if (file == nullptr || inode->image().links_count() == 0) {
        return;
    }
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    Try([&] { (void)file->Write(buffer.data(), inode->GetSize() + 3000, 5000); });
    Try([&] {
        inode->SetSize(inode->GetSize() / 3);
        inode->Store();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t sectors = size / 512;
    if (sectors < 4) {
        return 0;
    }
    Fdisk::Testing::MemoryDisk disk(sectors);
    std::memcpy(disk.Bytes().data(), data, sectors * 512);
    std::unique_ptr<FileSystemDriver> driver(ext2Driver::TryOpen(&disk, 0, sectors, nullptr));
    if (!driver) {
        return 0;
    }
    ext2Super& super = static_cast<ext2Driver*>(driver.get())->super();
    std::vector<uint8_t> buffer(kReadBytes);
    const uint32_t last = std::min(super.superblock().inodes_count(), kInodesLooked);
    for (uint32_t number = 1; number <= last; ++number) {
        Try([&] { LookAt(super, number, buffer); });
    }
    for (uint32_t number = 12; number <= std::min(last, 16u); ++number) {
        Try([&] { Change(super, number, buffer); });
    }
    Try([&] {
        InodeRef root = super.GetInode(kRootInode);
        InodeRef fresh = super.inodeAllocator().NewInode(*root, 0);
        (void)fresh.AsFile()->Write(buffer.data(), 0, 3000);
    });
    Try([&] { super.Flush(); });
    driver.reset();
    return 0;
}
