// Fuzz target: the ext2 driver over an image in memory: mount, inodes, block maps and bounded
// reads; the tree walked through directory objects and iterators with files, link targets,
// device numbers and attribute blocks read; then writes (extend, truncate, a new inode released
// unlinked) and changes through the directory objects (create, mkdir, rename, link, symlink,
// mknod, attribute block set, remove, delete of a whole tree) and the unmount.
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
#include "file/filesys/ext2/ext2_objects.h"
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

// The tree below the directory, a bounded number of entries and levels deep.
void Walk(ext2Driver& driver, uint32_t id, int depth, uint32_t& budget,
          std::vector<uint8_t>& buffer) {
    std::unique_ptr<FileSystemDriver::DirectoryObject> dir(driver.CreateDirectoryObject(id));
    std::unique_ptr<FileSystemDriver::IteratorObject> it(dir->CreateIterator());
    for (; budget > 0; --budget) {
        (void)it->GetSize();
        (void)it->GetType();
        (void)it->GetDeviceMajor();
        Try([&] { (void)it->GetLinkTarget(); });
        uintptr_t block = 0;
        Try([&] { (void)it->GrsqRequest(&block); });
        delete[] reinterpret_cast<uint8_t*>(block);
        if (it->GetType() == file_type_directory && depth < 4) {
            const uint32_t sub = static_cast<uint32_t>(it->GetEntryId());
            Try([&] { Walk(driver, sub, depth + 1, budget, buffer); });
        } else if (it->GetType() == file_type_regular) {
            Try([&] {
                std::unique_ptr<FileSystemDriver::FileObject> file(dir->OpenFileAt(*it));
                uint32_t done = 0;
                file->ReadAt(buffer.data(), 0, 4096, done);
            });
        }
        it->Advance();
    }
}

void ChangeTree(ext2Driver& driver) {
    std::unique_ptr<FileSystemDriver::DirectoryObject> root(driver.CreateDirectoryObject(0));
    Try([&] { delete root->CreateFile(u"fuzz-file"); });
    Try([&] { root->MakeDirectory(u"fuzz-dir"); });
    Try([&] { root->Rename(u"fuzz-file", *root, u"fuzz-renamed"); });
    Try([&] { root->MakeLink(u"fuzz-renamed", *root, u"fuzz-link"); });
    Try([&] { root->MakeSymlink(u"fuzz-fast", u"target"); });
    Try([&] { root->MakeSymlink(u"fuzz-slow", std::u16string(100, u's')); });
    Try([&] { root->MakeNode(u"fuzz-node", node_char_device, 0600, 4, 5); });
    Try([&] { root->MakeNode(u"fuzz-fifo", node_fifo, 0600, 0, 0); });
    Try([&] {
        std::unique_ptr<FileSystemDriver::IteratorObject> it(root->CreateIterator());
        for (int i = 0; i < 8; ++i, it->Advance()) {
            uintptr_t block = 0;
            const uint32_t length = it->GrsqRequest(&block);
            std::unique_ptr<uint8_t[]> owned(reinterpret_cast<uint8_t*>(block));
            if (length != 0) {
                Try([&] { root->SrsqRequest(u"fuzz-renamed", block, length); });
                break;
            }
        }
    });
    Try([&] {
        std::unique_ptr<FileSystemDriver::IteratorObject> it(root->CreateIterator());
        const UString first = it->GetName();
        if (it->GetType() == file_type_directory) {
            // The whole tree below it, through whatever the damaged volume names there.
            static_cast<ext2DirectoryObj&>(*root).DeleteDirectory(first);
        } else {
            root->RemoveFile(first);
        }
    });
    Try([&] { root->RemoveFile(u"fuzz-link"); });
    Try([&] { root->RemoveDirectory(u"fuzz-dir"); });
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
    auto& ext2 = static_cast<ext2Driver&>(*driver);
    uint32_t budget = 200;
    Try([&] { Walk(ext2, 0, 0, budget, buffer); });
    Try([&] { ChangeTree(ext2); });
    Try([&] { super.Flush(); });
    driver.reset();
    return 0;
}
