// Whether an optical drive can write media, by the Linux CD-ROM capability request.
#include <fcntl.h>
#include <linux/cdrom.h>

#include "file/filesys/probes/medium_probes.h"
#include "platform/devices.h"

bool IsRecordableDrive(std::string_view path) {
    const int handle = Platform::Devices::Open(path, O_RDONLY | O_NONBLOCK);
    if (handle < 0) {
        return false;
    }
    const int mask = Platform::Devices::Ioctl(handle, CDROM_GET_CAPABILITY, nullptr);
    Platform::Devices::Close(handle);
    if (mask < 0) {
        return false;
    }
    return (mask & (CDC_CD_R | CDC_CD_RW | CDC_DVD_R | CDC_DVD_RAM)) != 0;
}
