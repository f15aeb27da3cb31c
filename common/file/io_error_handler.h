// The interactive I/O-error handler of the file layer: the object that asks the user what to do
// about a failed read or write (retry, ignore, cancel). It is chosen per thread, so that a
// worker that scans directories in the background never raises a dialog while the GUI thread
// still may. io_error_quiet_scope runs a block with no handler at all.
#pragma once

#include <cstdint>

#include "common/error.h"

class file_object;

class io_error_handler {
public:
    // What the caller does next.
    enum answer : uint32_t { fail = 0, retry = 1, ignore = 2 };

    virtual ~io_error_handler() = default;
    // Asked by a file object whose operation failed with the error.
    virtual answer handle(file_object& object, const Common::Error& error) = 0;
};

// Installs the handler for the calling thread (null: none) and returns the one it replaces. The
// handler stays the caller's.
io_error_handler* set_io_error_handler(io_error_handler* handler) noexcept;

// No handler for the calling thread while the scope lives; the previous one afterwards.
class io_error_quiet_scope {
public:
    io_error_quiet_scope() noexcept : previous_(set_io_error_handler(nullptr)) {}
    ~io_error_quiet_scope() { (void)set_io_error_handler(previous_); }
    io_error_quiet_scope(const io_error_quiet_scope&) = delete;
    io_error_quiet_scope& operator=(const io_error_quiet_scope&) = delete;

private:
    io_error_handler* previous_;
};
