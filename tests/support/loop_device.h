// The loop devices of the tests: a loop device over an image file, made with
// `losetup --find --show` and detached by its own name when the object goes (never all loop
// devices at once).
//
//     TestSupport::AttachedLoop loop(box.File("disk.img"), "--sector-size 4096");
//     ASSERT_FALSE(loop.device().empty()) << loop.error();
//
// The device also goes with the process that made it, however that process ends: the object
// keeps a descriptor of the device open and marks the device to clear itself when its last
// descriptor closes, so a test that crashes or aborts leaves no device attached.
#pragma once

#include <sys/types.h>

#include <string>

namespace TestSupport {

class AttachedLoop {
public:
    AttachedLoop() = default;
    // `options` are further losetup options ("-r", "--sector-size 4096"). On failure device() is
    // empty and error() tells why.
    explicit AttachedLoop(const std::string& image, const std::string& options = "");
    ~AttachedLoop();
    AttachedLoop(AttachedLoop&& other) noexcept;
    AttachedLoop& operator=(AttachedLoop&& other) noexcept;
    AttachedLoop(const AttachedLoop&) = delete;
    AttachedLoop& operator=(const AttachedLoop&) = delete;

    // "/dev/loopN", or empty when no device could be made.
    [[nodiscard]] const std::string& device() const { return device_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] dev_t rdev() const { return rdev_; }

    // Writes what was written through the device and still waits in the kernel's cache of it
    // (by this process or a tool) into the image file, so that the file reads as the device
    // does. Our descriptor keeps the device open, so a writer's close does not do this: a test
    // that reads the image file after a tool wrote the device calls it first. False (with
    // error()) when the cache could not be written.
    bool Flush();

    // Detaches the device now; answers false (with error()) when losetup -d failed.
    bool Detach();

private:
    std::string device_;
    std::string error_;
    dev_t rdev_ = 0;
    int hold_ = -1;
};

// The loop devices attached to the image file, as `losetup -j` lists them (empty when none).
[[nodiscard]] std::string LoopsOf(const std::string& image);

}  // namespace TestSupport
