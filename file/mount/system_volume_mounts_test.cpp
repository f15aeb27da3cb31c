// Lines of /proc/self/mountinfo as the kernel writes them: the device and the mount point, its
// escaped blanks, tabs and backslashes decoded.
#include "file/mount/system_volume_mounts.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace CORVALEN_UNIT {

TEST(SystemVolumeMounts, MountinfoLinesGiveTheDeviceAndTheDecodedMountPoint) {
    struct Case {
        const char* line;
        bool parsed;
        const char* device;
        const char* point;
    };
    const Case cases[] = {
        {"36 35 259:0 / /media/usb rw,nosuid - ext2 /dev/loop0p1 rw", true, "259:0", "/media/usb"},
        {"37 35 8:1 / /media/my\\040disk\\011two\\134x rw - vfat /dev/sda1 rw", true, "8:1",
         "/media/my disk\ttwo\\x"},
        // An escape cut short at the end of the path stays as it is.
        {"38 35 8:2 / /media/a\\04 rw - ext4 /dev/sda2 rw", true, "8:2", "/media/a\\04"},
        {"39 35 8:3", false, "", ""},
        {"40 35 nodevice / /proc rw - proc proc rw", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string device;
        std::string point;
        EXPECT_EQ(SystemVolumeMounts::ParseLine(c.line, device, point), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(device, c.device);
            EXPECT_EQ(point, c.point);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
