#include "common/helper/device_inquiry.h"

#include <fcntl.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/devices.h"

namespace Common {
namespace {

// 0 untested, 1 older, 2 from 2.6 on.
std::atomic<int> g_kernel{0};

// Reads a decimal number; false when there is no digit.
bool read_number(const char*& text, unsigned long& value) {
    if (*text < '0' || *text > '9') {
        return false;
    }
    value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + static_cast<unsigned long>(*text - '0');
        if (value > 1000000) {
            return false;
        }
        ++text;
    }
    return true;
}

bool sg_io_inquiry(int fd, scsi_inquiry_buffer& buffer) {
    std::memset(&buffer, 0, sizeof(buffer));
    unsigned char command[6] = {0x12, 0, 0, 0, kInquiryLength, 0};
    unsigned char sense[32] = {};
    sg_io_hdr_t request{};
    request.interface_id = 'S';
    request.dxfer_direction = SG_DXFER_FROM_DEV;
    request.cmd_len = sizeof(command);
    request.mx_sb_len = sizeof(sense);
    request.dxfer_len = kInquiryLength;
    request.dxferp = buffer.data;
    request.cmdp = command;
    request.sbp = sense;
    request.timeout = 0;
    if (Platform::Devices::Ioctl(fd, SG_IO, &request) != 0) {
        return false;
    }
    // The call succeeds also when the device rejected the command; only a completed command
    // gives INQUIRY data.
    return (request.info & SG_INFO_OK_MASK) == SG_INFO_OK;
}

bool legacy_inquiry(int fd, scsi_inquiry_buffer& buffer) {
    std::memset(&buffer, 0, sizeof(buffer));
    buffer.input_length = 0;
    buffer.output_length = kInquiryLength;
    buffer.data[0] = 0x12;
    buffer.data[4] = kInquiryLength;
    return Platform::Devices::Ioctl(fd, SCSI_IOCTL_SEND_COMMAND, &buffer) == 0;
}

}  // namespace

bool kernel_release_is_2_6_or_later(const char* release) {
    if (release == nullptr) {
        return false;
    }
    const char* text = release;
    unsigned long major = 0;
    unsigned long minor = 0;
    if (!read_number(text, major)) {
        return false;
    }
    if (major != 2) {
        return major > 2;
    }
    if (*text != '.') {
        return false;
    }
    ++text;
    return read_number(text, minor) && minor >= 6;
}

bool kernel_is_2_6() {
    int known = g_kernel.load(std::memory_order_relaxed);
    if (known == 0) {
        utsname name{};
        known = Platform::Devices::Uname(&name) == 0 && kernel_release_is_2_6_or_later(name.release)
                    ? 2
                    : 1;
        g_kernel.store(known, std::memory_order_relaxed);
    }
    return known == 2;
}

bool scsi_inquiry(const char* devicePath, scsi_inquiry_buffer& buffer) {
    if (devicePath == nullptr) {
        return false;
    }
    const int fd = Platform::Devices::Open(devicePath, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // Only device nodes answer an inquiry. On a regular file (a disk image) request 1 is the
    // file system's block-map call, which would "succeed" with a block number.
    struct stat status {};
    if (Platform::Devices::Fstat(fd, &status) != 0 ||
        !(S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode))) {
        Platform::Devices::Close(fd);
        return false;
    }
    bool ok = kernel_is_2_6() && sg_io_inquiry(fd, buffer);
    if (!ok) {
        ok = legacy_inquiry(fd, buffer);
    }
    Platform::Devices::Close(fd);
    return ok;
}

bool inquiry_reports_absent(const uint8_t* inquiry) {
    const bool removable = (inquiry[1] & 0x80) != 0;
    const bool modernFormat = (inquiry[3] & 0x0F) >= 2;
    const bool notConnected = (inquiry[0] >> 5) == 1;
    return removable && modernFormat && notConnected;
}

bool scsi_device_present(const char* devicePath) {
    scsi_inquiry_buffer buffer{};
    if (!scsi_inquiry(devicePath, buffer)) {
        return true;
    }
    return !inquiry_reports_absent(buffer.data);
}

}  // namespace Common
