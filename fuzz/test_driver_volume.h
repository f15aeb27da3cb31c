// An empty POSIX-syntax test-driver volume of 256 KiB in memory, made anew for every input of the
// fuzz targets that work on a small file tree.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "fdisk/ver2/testing/memory_disk.h"
#include "file/testing/test_driver.h"

struct TestDriverVolume {
    static constexpr uint64_t kSectors = 512;

    TestDriverVolume() : disk(kSectors) {
        if (FileTesting::FormatTestVolume(disk, 0, 8, FileTesting::Syntax::kPosix, "FUZZ")) {
            std::abort();
        }
        std::string sector(512, '\0');
        if (disk.IoOp(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1)) {
            std::abort();
        }
        driver = FileTesting::RecognizeTestVolume(&disk, 0, kSectors, sector.data());
        driver->AddRef();
        root.reset(driver->OpenRoot());
    }
    ~TestDriverVolume() {
        root.reset();
        driver->Release();
    }
    TestDriverVolume(const TestDriverVolume&) = delete;
    TestDriverVolume& operator=(const TestDriverVolume&) = delete;

    Fdisk::Testing::MemoryDisk disk;
    FileSystemDriver* driver = nullptr;
    std::unique_ptr<rio_dir> root;
};
