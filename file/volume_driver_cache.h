// The drivers opened for volumes of the disk-administration layer, by volume handle. The opener
// caches a driver here after it made it, and finds it again for the next opening of the same
// volume; a driver's last release removes and deletes it unless it was handed out again
// meanwhile. At program exit every driver still cached is unmounted by "DMNT" (and left
// undeleted).
#pragma once

#include <cstdint>

#include "file/file_system_driver.h"

class VolumeDriverCache {
public:
    // The driver cached for the handle, with one count added for the caller; null when none.
    [[nodiscard]] static FileSystemDriver* Find(uint32_t handle);
    // Caches the driver under the handle (not 0) and stores the handle in the driver; false when
    // the handle has a driver already.
    [[nodiscard]] static bool Insert(uint32_t handle, FileSystemDriver& driver);
    // Sends "DMNT" to every cached driver (its own state and its dirty runs to the device);
    // failures are traced. Program exit runs it.
    static void FlushAll() noexcept;
};

// What FileSystemDriver::Release does when a driver's count reached 0: deletes a driver without a
// volume handle; a cached one only while the cache still maps the handle to it and its count is
// still 0. `handle` is the driver's volume handle read before its count was dropped.
void ReleaseUnusedDriver(FileSystemDriver* driver, uint32_t handle) noexcept;
