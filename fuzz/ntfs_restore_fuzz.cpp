// Fuzz target: NTFS restore objects fed a stream of chunks. A small NTFS image (mkntfs, filled
// by ntfs-3g) is mounted from memory; a file (or, by the first byte, a directory) is created
// through the driver and its restore object takes the chunks; then the entry is read back and
// backed up again, and the volume is dismounted.
//
// Input: byte 0: bit 0 a directory, bits 1-2 the restore option; then chunks of (kind u8,
// length u16 little-endian, bytes). Every failure must be a Common::Error.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "fdisk/ver2/testing/memory_disk.h"
#include "file/driver_hold.h"
#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_backup.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_objects.h"

namespace {

const std::vector<char>& Image() {
    static const std::vector<char> image = [] {
        std::ifstream in(CORVALEN_NTFS_RESTORE_IMAGE, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }();
    return image;
}

template <typename F>
void Try(F&& f) {
    try {
        f();
    } catch (const Common::Error&) {
    }
}

void BackUpAgain(FileSystemDriver::BackupObject* made) {
    std::unique_ptr<FileSystemDriver::BackupObject> object(made);
    std::vector<uint8_t> buffer;
    for (int pieces = 0; object->stream_kind != 0 && pieces < 400; ++pieces) {
        if (object->chunk_size > (1u << 20)) {
            return;
        }
        buffer.resize(uint64_t{object->chunk_size} + 4096);
        (void)object->ReadChunk(buffer.data() +
                                (4096 - reinterpret_cast<uintptr_t>(buffer.data()) % 4096) % 4096);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char>& image = Image();
    if (size < 1 || image.empty()) {
        return 0;
    }
    const uint64_t sectors = (image.size() + 511) / 512;
    Fdisk::Testing::MemoryDisk disk(sectors);
    std::memcpy(disk.Bytes().data(), image.data(), image.size());
    FileSystemDriver* opened = ntfs::NTFSDriver::TryOpen(&disk, 0, sectors, nullptr);
    if (opened == nullptr) {
        return 0;
    }
    auto driver = std::make_unique<DriverHold>(*opened);
    auto& ntfs = static_cast<ntfs::NTFSDriver&>(*opened);
    const bool directory = (data[0] & 1) != 0;
    const uint32_t option = (data[0] >> 1) & 3;
    Try([&] {
        auto& root = dynamic_cast<ntfs::NTFSDirectory&>(ntfs.GetDirectory(0));
        std::unique_ptr<FileSystemDriver::FileObject> file;
        std::unique_ptr<FileSystemDriver::RestoreObject> object;
        ntfs::NTFSDirectory* made = nullptr;
        if (directory) {
            root.MakeDirectory(u"fz_restored");
            made = &dynamic_cast<ntfs::NTFSDirectory&>(
                ntfs.GetDirectory(root.LookupDirectory(u"fz_restored")));
            object.reset(made->CreateRestoreObject(option));
        } else {
            file.reset(root.CreateFile(u"fz_restored"));
            object.reset(file->CreateRestoreObject(option));
        }
        size_t at = 1;
        while (size - at >= 3) {
            const uint8_t kind = data[at];
            const uint32_t length = std::min<uint32_t>(data[at + 1] | data[at + 2] << 8,
                                                       static_cast<uint32_t>(size - at - 3));
            at += 3;
            Try([&] { object->WriteChunk(kind, data + at, length); });
            at += length;
        }
        object.reset();
        if (made != nullptr) {
            Try([&] { BackUpAgain(made->CreateBackupObject(nullptr, 0)); });
        } else {
            std::vector<uint8_t> buffer(65536);
            uint32_t done = 0;
            Try([&] { file->ReadAt(buffer.data(), 0, 65536, done); });
            Try([&] { BackUpAgain(file->CreateBackupObject(0)); });
            Try([&] { BackUpAgain(file->CreateBackupObject(3)); });
        }
    });
    Try([&] {
        dmnt_request dmnt;
        ntfs.Control(&dmnt);
    });
    driver.reset();
    return 0;
}
