// FileSystemDriver::IteratorReference: a listing of a driver's directory as a directory
// iterator (i_dir::iterator) over an IteratorObject, which it owns. It holds a count on the
// driver and calls the object under the driver's operation_lock(). When the listing ends (or
// fails) the object is deleted and the last error says why: file_error::end_of_file at the end.
#pragma once

#include <cstdint>

#include "common/file/dir.h"
#include "file/driver_hold.h"
#include "file/driver_objects.h"
#include "file/file_system_driver.h"

class FileSystemDriver::IteratorReference : public i_dir::iterator {
public:
    ~IteratorReference() override;

    void next() override;
    [[nodiscard]] file_identifier* identifier() override;
    [[nodiscard]] const char16_t* name() override;
    [[nodiscard]] const char16_t* alt_name() override;
    [[nodiscard]] int64_t size() override;
    [[nodiscard]] int64_t allocated_size() override;
    [[nodiscard]] uint32_t type() override;
    [[nodiscard]] int64_t modification_time() override;
    [[nodiscard]] int64_t creation_time() override;
    [[nodiscard]] int64_t access_time() override;
    [[nodiscard]] uint32_t attributes() override;
    [[nodiscard]] uint32_t mode() override;
    [[nodiscard]] bool hidden() override;
    [[nodiscard]] uint32_t owner() override;
    [[nodiscard]] uint32_t group() override;
    [[nodiscard]] uint32_t link_count() override;
    [[nodiscard]] uint32_t device_major() override;
    [[nodiscard]] uint32_t device_minor() override;
    // The entry's number within the volume.
    [[nodiscard]] uint64_t query_u64() override;
    [[nodiscard]] const char16_t* link_target() override;
    // "GRSQ" (grsq_request); other tags are not supported.
    void control(void* request) override;

    [[nodiscard]] FileSystemDriver& driver() const noexcept { return driver_.get(); }
    // Null once the listing has ended or failed.
    [[nodiscard]] IteratorObject* entry() const noexcept { return entry_; }

private:
    friend class FileSystemDriver;
    IteratorReference(FileSystemDriver& driver, IteratorObject* entry) noexcept;

    // Calls the object under the lock; `fallback` after an error, which is kept.
    template <class Result, class Call>
    Result Ask(Result fallback, Call&& call);

    DriverHold driver_;
    IteratorObject* entry_;
};
