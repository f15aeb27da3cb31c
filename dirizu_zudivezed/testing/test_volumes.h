// Test support of the file relocation: the stand-in behind the volume-root seam, which opens
// image files of a test as volumes of the program's drivers (through OpenFileSystemDriver) or
// hands out directories of the host by volume handle.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file/dir.h"
#include "dirizu_zudivezed/volume_root.h"
#include "fdisk/ver2/image_file_disk.h"

namespace RelocTesting {

class TestVolumes {
public:
    // Installs the stand-in for the object's life (one at a time).
    TestVolumes();
    ~TestVolumes();
    TestVolumes(const TestVolumes&) = delete;
    TestVolumes& operator=(const TestVolumes&) = delete;

    // The volume with the handle is the whole image file, opened by the drivers.
    void AddImage(uint32_t handle, const std::string& imagePath);
    // The volume with the handle is whatever the function opens (a posix_dir, for example).
    void AddRoot(uint32_t handle, std::function<rio_dir*()> open);

private:
    static rio_dir* Open(uint32_t volume, uint32_t flag);
    rio_dir* OpenVolume(uint32_t volume);

    std::map<uint32_t, std::string> images_;
    std::map<uint32_t, std::function<rio_dir*()>> roots_;
    // Devices live as long as the stand-in: a driver made on one may outlast its root.
    std::vector<std::unique_ptr<Fdisk::ImageFileDisk>> devices_;
    dirizu_zudivezed::ScopedVolumeRootOpener opener_;
};

}  // namespace RelocTesting
