// The kernel-release test and the SCSI INQUIRY of a device node.
#pragma once

#include <cstdint>

namespace Common {

// Whether the running kernel is 2.6 or later (SG_IO and O_DIRECT are available from 2.6 on).
// Tested once through uname and cached; false when uname fails.
[[nodiscard]] bool kernel_is_2_6();
// The test itself on a release text ("2.6.32", "3.10.0", "6.1.0-13-amd64"): true for every
// release from 2.6 on, false for older ones and texts that do not start with a version.
[[nodiscard]] bool kernel_release_is_2_6_or_later(const char* release);

// The request layout of the SCSI_IOCTL_SEND_COMMAND call: input length, output length, then the
// command and the data area. After a successful inquiry data[0..35] hold the standard INQUIRY
// data (byte 0 peripheral qualifier and device type, byte 1 bit 7 removable medium, byte 3 bits
// 0-3 response data format, bytes 8-35 vendor, product and revision).
struct scsi_inquiry_buffer {
    uint32_t input_length;
    uint32_t output_length;
    uint8_t data[96];
};
static_assert(sizeof(scsi_inquiry_buffer) == 104);

inline constexpr uint32_t kInquiryLength = 36;

// Reads the INQUIRY data of the device node (a boot-medium path such as "/dev/sda", resolved
// against the path root). True when the 36 bytes were read; false for anything that is not a
// block or character device node.
[[nodiscard]] bool scsi_inquiry(const char* devicePath, scsi_inquiry_buffer& buffer);

// False only for a removable-medium device whose logical unit reports itself as not connected
// (peripheral qualifier 001 with response data format 2 or later); true otherwise, also when
// the inquiry fails.
[[nodiscard]] bool scsi_device_present(const char* devicePath);
// The same decision on INQUIRY data already read.
[[nodiscard]] bool inquiry_reports_absent(const uint8_t* inquiry);

}  // namespace Common
