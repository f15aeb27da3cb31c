// Test support: a raw control node ("/dev/raw/rawctl") whose bindings live in a map, so that a
// test can have "another process" hold some raw devices, and the raw nodes raw0 to raw7 as
// character devices of the sandbox.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "disk_admin/device/linux_requests.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"

namespace DaTesting {

// A raw control node whose bindings live in a map, so that "another process" can hold some.
struct RawControl {
    std::map<int, std::pair<uint64_t, uint64_t>> bound;
    int set_calls = 0;

    void Install(Platform::ScriptedDevices& devices, const TestSupport::Sandbox& box) {
        box.WriteFile("dev/raw/rawctl", "");
        for (int n = 0; n < 8; ++n) {
            if (!box.IsDir("dev/raw/raw" + std::to_string(n))) {
                std::FILE* f = std::fopen(box.File("dev/raw/raw" + std::to_string(n)).c_str(), "a");
                if (f != nullptr)
                    std::fclose(f);
            }
            devices.Script("/dev/raw/raw" + std::to_string(n)).ReportAs(S_IFCHR, makedev(162, n));
        }
        devices.Script("/dev/raw/rawctl")
            .ReportAs(S_IFCHR, makedev(162, 0))
            .Handle(LinuxRequests::kRawGetBind,
                    [this](void* argument) {
                        auto* request = static_cast<LinuxRequests::raw_config_request*>(argument);
                        auto found = bound.find(request->raw_minor);
                        request->block_major = found == bound.end() ? 0 : found->second.first;
                        request->block_minor = found == bound.end() ? 0 : found->second.second;
                        return 0;
                    })
            .Handle(LinuxRequests::kRawSetBind, [this](void* argument) {
                auto* request = static_cast<LinuxRequests::raw_config_request*>(argument);
                ++set_calls;
                if (request->block_major == 0 && request->block_minor == 0) {
                    bound.erase(request->raw_minor);
                } else {
                    bound[request->raw_minor] = {request->block_major, request->block_minor};
                }
                return 0;
            });
    }
};

}  // namespace DaTesting
