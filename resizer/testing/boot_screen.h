// Starts a sandbox's disk.img under qemu (SeaBIOS, the image as the first IDE disk) and reads
// what the boot code shows on the text screen and writes to the debug port.
#pragma once

#include <string>

#include "tests/support/sandbox.h"

namespace resizer::Testing {

struct BootRun {
    std::string screen;  // the 80x25 text screen's characters
    std::string debug;   // bytes written to port 0xE9
};

// Boots until `until` stands whole on the screen, or the guest ends itself (port 0xF4), or 30
// seconds have passed. With `floppy` the image is the first floppy drive instead, whose BIOS
// reads by CHS only.
BootRun BootDisk(const TestSupport::Sandbox& box, const std::string& until, bool floppy = false);

}  // namespace resizer::Testing
