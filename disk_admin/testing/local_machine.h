// Test support: a test's view of the machine for the local computer. Its sandbox is the path
// root, the scan settings and the device environment are its own (built before the sandbox holds
// a command line, so it holds no BIOS order), and the local computer is destroyed at the end,
// once the change listener has gone quiet.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "disk_admin/device/device_table.h"
#include "tests/support/sandbox.h"

class device_environment;
class da_computer;
class disk_u;

namespace DaTesting {

// Waits until the change listener has applied nothing new for 200 ms; answers its count.
uint64_t Settled();

class LocalMachine {
public:
    LocalMachine();
    ~LocalMachine();
    LocalMachine(const LocalMachine&) = delete;
    LocalMachine& operator=(const LocalMachine&) = delete;

    [[nodiscard]] const TestSupport::Sandbox& box() const { return box_; }

private:
    TestSupport::Sandbox box_;
    TestSupport::ScopedRoot root_;
    scan_settings settings_;
    std::unique_ptr<device_environment> environment_;
    device_environment* previous_ = nullptr;
};

// The disk model's stage with its scheme drivers while it lives, as the volume rescan wants.
class ModelStage {
public:
    ModelStage();
    ~ModelStage();
    ModelStage(const ModelStage&) = delete;
    ModelStage& operator=(const ModelStage&) = delete;

private:
    uint32_t id_ = 0;
};

// The disks of the computer by node path.
[[nodiscard]] std::map<std::string, disk_u*> DisksByPath(const da_computer& computer);

}  // namespace DaTesting
