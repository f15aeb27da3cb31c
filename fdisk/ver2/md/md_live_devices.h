// What the MD driver's view of the kernel's arrays needs from the disk administration layer, which
// sits above the disk model and installs it at start-up: the directory of device nodes and the
// extent query of a partition on the control device it keeps open. Without one installed, nodes
// are in "/dev/" and no control device answers.
#pragma once

#include <cstdint>
#include <string>

namespace Fdisk::MD {

class LiveDevices {
public:
    virtual ~LiveDevices() = default;
    // The directory of device nodes with its trailing "/" ("/dev/", "/devfs/").
    virtual std::string DeviceDirectory() const = 0;
    // Whether device names may have several path components (devfs naming).
    virtual bool DevfsNames() const = 0;
    // The first sector on its whole disk and the length of the partition major:minor, as the
    // control device answers; false when none answers.
    [[nodiscard]] virtual bool QueryExtent(uint32_t major, uint32_t minor, uint64_t& first,
                                           uint64_t& length) = 0;
};

// Installs the layer's answers (null restores the defaults); the caller keeps them alive while
// installed. Returns the one installed before.
LiveDevices* SetLiveDevices(LiveDevices* devices);
// The installed answers, or null.
LiveDevices* GetLiveDevices();

}  // namespace Fdisk::MD
