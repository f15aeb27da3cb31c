// DriverHold: one count on a driver for as long as the holder lives (the references keep their
// driver alive this way). The count is released last, so the driver may go with it.
#pragma once

#include "file/file_system_driver.h"

class DriverHold {
public:
    explicit DriverHold(FileSystemDriver& driver) noexcept : driver_(&driver) { driver.AddRef(); }
    ~DriverHold() { driver_->Release(); }
    DriverHold(const DriverHold& other) noexcept : DriverHold(*other.driver_) {}
    DriverHold& operator=(const DriverHold&) = delete;

    [[nodiscard]] FileSystemDriver& get() const noexcept { return *driver_; }
    FileSystemDriver* operator->() const noexcept { return driver_; }

private:
    FileSystemDriver* driver_;
};
