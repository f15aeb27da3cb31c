#include "file/mount/testing/fat_drives.h"

#include <gtest/gtest.h>

#include "file/filesys/fat/testing/fat_volume.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace MountTesting {

std::string FatPlace::mtools() const {
    return "'" + image + "@@" + std::to_string(firstSector * sectorSize) + "'";
}

FatDisk::FatDisk(const TestSupport::Sandbox& box, const std::string& name, uint32_t sectorSize) {
    Fdisk::Error error;
    {
        TestSupport::ScopedRoot root(box.path());
        image_ = Fdisk::ImageFileDisk::Open("/" + name, error, sectorSize);
    }
    EXPECT_NE(image_, nullptr) << name;
    if (!image_)
        return;
    counting_ = std::make_unique<FileTesting::CountingDisk>(*image_);
    disk_ = std::make_unique<FileTesting::ReportingDisk>(*counting_, record_);
}

FatDisk::~FatDisk() {
    for (vol_handler* handler : handlers_)
        handler->release();
}

VolumeMountManager::VolHandler* FatDisk::Bind(const FatPlace& place) {
    VolumeMountManager* manager = VolumeMountManager::current();
    if (manager == nullptr || !disk_)
        return nullptr;
    auto* handler = static_cast<VolumeMountManager::VolHandler*>(manager->create_vol_handler());
    handlers_.push_back(handler);
    if (!handler->attach_range(*disk_, place.firstSector, place.sectors))
        return nullptr;
    handler->set_letter(static_cast<uint8_t>(place.letter));
    return handler;
}

std::string Run(const std::string& command) {
    std::string output;
    const int status = TestSupport::Shell(TestSupport::ToolCommand(command) + " 2>&1", &output);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

int Status(const std::string& command) {
    return TestSupport::Shell(TestSupport::ToolCommand(command) + " >/dev/null 2>&1");
}

void MakeFatVolume(const TestSupport::Sandbox& box, const FatPlace& place,
                   const std::string& options, const std::string& label) {
    const std::string tree = box.File("tree");
    if (!box.IsDir("tree")) {
        box.MakeDir("tree");
        box.MakeDir("tree/Data");
        box.MakeDir("tree/Data/Sub");
        box.WriteFile("tree/top.txt", "top of the drive\n");
        box.WriteFile("tree/Data/readme.txt", "read me\n");
        box.WriteFile("tree/Data/Sub/b.bin", FatTesting::Pattern(70000, 7));
    }
    Run("mkfs.fat " + options + " -S " + std::to_string(place.sectorSize) + " -n " + label +
        " --offset " + std::to_string(place.firstSector) + " '" + place.image + "' " +
        std::to_string(place.sectors * place.sectorSize / 1024));
    Run("mcopy -s -i " + place.mtools() + " '" + tree + "'/* ::");
}

bool FsckClean(const TestSupport::Sandbox& box, const FatPlace& place, std::string* output) {
    const std::string copy = box.File("fsck-copy.img");
    Run("dd if='" + place.image + "' of='" + copy + "' bs=" + std::to_string(place.sectorSize) +
        " skip=" + std::to_string(place.firstSector) + " count=" + std::to_string(place.sectors) +
        " status=none");
    std::string said;
    const int status =
        TestSupport::Shell(TestSupport::ToolCommand("fsck.fat -n '" + copy + "'") + " 2>&1", &said);
    if (output != nullptr)
        *output = said;
    return status == 0;
}

}  // namespace MountTesting
