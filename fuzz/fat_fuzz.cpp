// Fuzz target: the FAT driver over a volume in memory.
//
// Input: the leading part of a volume image. The disk is zero-filled after it, up to the size
// the boot sector names (at most 8 MiB are held; the volume is the boot sector's size, so reads
// and writes beyond what is held fail as a short device would). The volume mounts or is refused;
// a mounted one answers its space (FSInfo) and label, its tree is walked with long names and
// every file read, then a few changes run: create, write, truncate, delete and "MKFF". Every
// failure is an error record; nothing may crash, hang or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/file/dir.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "file/driver_hold.h"
#include "file/filesys/fat/fat_driver.h"
#include "fuzz/fat_volume_input.h"

namespace {

constexpr uint32_t kMaxEntries = 400;
constexpr uint32_t kMaxDepth = 6;

void Walk(rio_dir& dir, uint32_t depth, uint32_t& budget) {
    std::unique_ptr<i_dir::iterator> it(dir.list());
    if (it == nullptr) {
        return;
    }
    for (; it->ok() && budget != 0; it->next(), --budget) {
        const std::u16string name = it->name() != nullptr ? it->name() : u"";
        (void)it->alt_name();
        (void)it->size();
        (void)it->allocated_size();
        (void)it->modification_time();
        (void)it->creation_time();
        (void)it->access_time();
        (void)it->attributes();
        std::unique_ptr<file_identifier> id(it->identifier());
        if (name.empty()) {
            continue;
        }
        if (it->type() >= 0x80) {
            if (depth < kMaxDepth) {
                std::unique_ptr<rio_dir> sub(dir.open_dir(name.c_str()));
                if (sub != nullptr) {
                    Walk(*sub, depth + 1, budget);
                }
            }
            continue;
        }
        std::unique_ptr<ri_file> file(dir.open_file_at(it.get()));
        if (file == nullptr) {
            continue;
        }
        char buffer[4096];
        for (int chunk = 0; chunk < 64; ++chunk) {
            uint32_t got = 0;
            file->read(buffer, sizeof buffer, got);
            if (got == 0) {
                break;
            }
        }
    }
}

void Change(rio_dir& root) {
    std::unique_ptr<rio_file> file(root.create_read_write(u"Fuzzed file name.txt", 0, nullptr));
    if (file != nullptr) {
        const std::string data(5000, 'f');
        uint32_t written = 0;
        file->write(data.data(), static_cast<uint32_t>(data.size()), written);
        file->truncate(100);
        file->flush();
    }
    file.reset();
    root.make_dir(u"NEWDIR", 0);
    std::unique_ptr<rio_file> second(root.create_read_write(u"SECOND.SYS", 0, nullptr));
    if (second != nullptr) {
        uint32_t written = 0;
        second->write("x", 1, written);
        second->flush();
    }
    second.reset();
    mkff_request mkff{control_tag("MKFF"), u"SECOND.SYS", nullptr};
    root.control(&mkff);
    root.clear_error();
    root.remove_file(u"Fuzzed file name.txt");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 512) {
        return 0;
    }
    const uint32_t total = FatFuzzInput::TotalSectors(data);
    if (total == 0) {
        return 0;
    }
    const std::unique_ptr<Fdisk::Testing::MemoryDisk> disk = FatFuzzInput::Hold(data, size, total);
    FATDriver* driver = FATDriver::TryOpen(disk.get(), 0, total, nullptr);
    if (driver == nullptr) {
        return 0;
    }
    DriverHold hold(*driver);
    try {
        uint64_t capacity = 0;
        uint64_t free = 0;
        uint64_t available = 0;
        driver->GetSpace(capacity, free, available);
        char16_t label[16];
        driver->GetLabel(label, 16);
    } catch (const Common::Error&) {
    }
    std::unique_ptr<rio_dir> root(driver->OpenRoot());
    if (root != nullptr) {
        uint32_t budget = kMaxEntries;
        Walk(*root, 0, budget);
        root->clear_error();
        Change(*root);
    }
    return 0;
}
