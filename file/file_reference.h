// FileSystemDriver::FileReference: an open file of a driver as a random-access file object
// (rio_file). It keeps its own position and a sharing mode, holds a count on its driver, and
// calls the shared FileObject under the driver's operation_lock(). A driver error is kept as the
// reference's last error, after which every operation does nothing until the holder takes it.
//
// Sharing, tested when a reference is made (refused with file_error::open):
//   write access, shared      refused while a reference that does not share is open
//   write access, not shared  refused while any reference is open
//   read only, shared         refused while a writer and a reference that does not share are open
//   read only, not shared     refused while a writer is open
// When the last writer closes, the file object is flushed; a failure then is kept for the
// driver's next flush and traced.
#pragma once

#include <cstdint>

#include "common/file/file_object.h"
#include "file/driver_hold.h"
#include "file/driver_objects.h"
#include "file/file_system_driver.h"

class FileSystemDriver::FileReference : public rio_file {
public:
    ~FileReference() override;

    // Reads and writes at the position, which moves by the bytes transferred (also when the
    // transfer fails part-way). A short write for want of space is no error here: the caller sees
    // the short count (o_file::write_all then records disk_full).
    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override;
    void write(const void* buffer, uint32_t length, uint32_t& bytesWritten) override;
    void flush() override;
    void truncate(int64_t length) override;
    [[nodiscard]] int64_t size() override;
    void rewind() override;
    int64_t seek(int64_t position) override;
    int64_t seek_relative(int64_t delta) override;
    int64_t seek_from_end(int64_t delta) override;
    // Range locks are not supported.
    void lock_shared(int64_t start, int64_t length, bool wait) override;
    void lock_exclusive(int64_t start, int64_t length, bool wait) override;
    void unlock_range(int64_t start, int64_t length) override;
    // "GSEC": the volume sector of the byte at the position (gsec_request). "DFRG" and "SFTM"
    // need write access (file_error::read_only, otherwise). Every other tag goes to the file
    // object.
    void control(void* request) override;

    [[nodiscard]] FileSystemDriver& driver() const noexcept { return driver_.get(); }
    [[nodiscard]] FileObject& file() const noexcept { return *file_; }
    [[nodiscard]] bool write_access() const noexcept { return writeAccess_; }
    [[nodiscard]] bool shared() const noexcept { return share_; }
    [[nodiscard]] uint64_t position() const noexcept { return position_; }

private:
    friend class FileSystemDriver;
    FileReference(FileSystemDriver& driver, FileObject& file, bool writeAccess, bool share) noexcept
        : driver_(driver), file_(&file), writeAccess_(writeAccess), share_(share) {}

    DriverHold driver_;
    FileObject* file_;
    bool writeAccess_;
    bool share_;
    uint64_t position_ = 0;
};
