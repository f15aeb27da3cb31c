#include "toolkit/app/testing/guest_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ToolkitTesting {

GuestDevices::GuestDevices() {
    static constexpr struct {
        const char* variable;
        const char* link;
    } kDevices[] = {{"CORVALEN_GUEST_FB", "dev/fb0"},
                    {"CORVALEN_GUEST_TTY", "dev/tty0"},
                    {"CORVALEN_GUEST_MICE", "dev/input/mice"}};
    box_.MakeDir("dev/input");
    for (const auto& device : kDevices) {
        const char* path = std::getenv(device.variable);
        if (path == nullptr || *path == '\0') {
            ADD_FAILURE() << device.variable << " is not set";
            return;
        }
        if (::symlink(path, box_.File(device.link).c_str()) != 0) {
            ADD_FAILURE() << "cannot link " << device.link;
            return;
        }
    }
    root_.emplace(box_.path());
    ready = true;
}

}  // namespace ToolkitTesting
