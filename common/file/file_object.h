// The file-object family: files, directories and iterators of every kind share the root
// file_object, which keeps the object's last error. File objects never throw; every operation
// records its failure as the last error and callers test the object after each step. The end of
// a listing and a short read are reported the same way, with file_error::end_of_file.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/file/file_errors.h"

// The first 32-bit word of a control request: four letters stored as a little-endian value
// ("UIOC" is 0x434F4955).
constexpr uint32_t control_tag(const char (&letters)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

class file_object {
public:
    virtual ~file_object();

    // Extension call: a request record whose first 32-bit word is a control_tag. The default
    // records not_supported unless an error is already set.
    virtual void control(void* request);

    [[nodiscard]] bool ok() const noexcept { return error_.GetCode() == 0; }
    [[nodiscard]] bool failed() const noexcept { return !ok(); }
    [[nodiscard]] const Common::Error& last_error() const noexcept { return error_; }
    // Returns the last error and leaves the object without error.
    [[nodiscard]] Common::Error take_error() noexcept;

    void set_error(const Common::Error& error) noexcept { error_ = error; }
    void set_error(uint64_t tag, uint32_t code) noexcept { error_ = Common::Error(tag, code); }
    // Drops the last error. Callers use it where the failure was their answer and nobody is to
    // be told of it: a probe answered null or "not there", a relation asked of a member, a step
    // whose failure the caller reports in its own words.
    void clear_error() noexcept { error_ = Common::Error(); }
    // The default of an operation a file does not implement: not_supported, recorded only
    // when the object has no error yet.
    void set_unsupported(uint64_t tag) noexcept;

protected:
    file_object() = default;
    file_object(const file_object&) = default;
    file_object& operator=(const file_object&) = delete;

private:
    Common::Error error_;
};

// Sequential input.
class i_file : public virtual file_object {
public:
    // Reads up to length bytes; bytesRead tells how many arrived (0 at the end).
    virtual void read(void* buffer, uint32_t length, uint32_t& bytesRead) = 0;

    // Reads exactly length bytes: a short read on an object without error records
    // end_of_file. Returns whether the object is without error.
    [[nodiscard]] static bool read_all(i_file& file, void* buffer, uint32_t length);
};

// Sequential output.
class o_file : public virtual file_object {
public:
    virtual void write(const void* buffer, uint32_t length, uint32_t& bytesWritten) = 0;
    // Carries what was written to the medium and records what that reports. A writer that
    // must know its data arrived calls flush and tests the object before it lets the file go:
    // releasing a file reports nothing.
    virtual void flush() {}

    // Writes all length bytes: a short write on an object without error records disk_full.
    // Returns whether the object is without error; a caller that tests the object afterwards
    // (or hands it to one that does) may drop the answer, since the error stays recorded.
    [[nodiscard]] static bool write_all(o_file& file, const void* buffer, uint32_t length);
};

// A file with a size that can be rewound.
class sized_file : public virtual file_object {
public:
    virtual void rewind() = 0;
    [[nodiscard]] virtual int64_t size() = 0;
};

// Random access: absolute and relative seeks, range unlock.
class raccess_file : public virtual sized_file {
public:
    // Each returns the new position.
    virtual int64_t seek(int64_t position) = 0;
    virtual int64_t seek_relative(int64_t delta) = 0;
    virtual int64_t seek_from_end(int64_t delta) = 0;
    virtual void unlock_range(int64_t start, int64_t length);

    void rewind() override;
    // The size from a seek to the end; the current position is kept.
    [[nodiscard]] int64_t size() override;
};

// Sized input.
class si_file : public i_file, public virtual sized_file {};

// Random-access input with shared range locks.
class ri_file : public si_file, public virtual raccess_file {
public:
    virtual void lock_shared(int64_t start, int64_t length, bool wait);
};

// Random-access output with set-size and exclusive range locks.
class ro_file : public o_file, public virtual raccess_file {
public:
    // Sets the file's size.
    virtual void truncate(int64_t length) = 0;
    virtual void lock_exclusive(int64_t start, int64_t length, bool wait);
};

// Random-access input and output.
class rio_file : public ri_file, public ro_file {};

// Control request "UIOC": a device control call on the file's descriptor. The argument is a
// word wide enough for a pointer, since most device calls (block and sector size, geometry)
// take the address of the value they fill in.
struct uioc_request {
    uint32_t tag = control_tag("UIOC");
    uint32_t request = 0;
    uintptr_t argument = 0;
    int32_t result = 0;        // out: the call's result
    int32_t system_error = 0;  // out: the C library error number when result is not 0
};

// Control request "SFTM": set file times, each in milliseconds since 1970-01-01 UTC. A POSIX
// file takes its modification time from time_a and its access time from time_c.
struct sftm_request {
    uint32_t tag = control_tag("SFTM");
    int64_t time_a = 0;
    int64_t time_b = 0;
    int64_t time_c = 0;
};

// Control request "ALCM" on a file: the allocated ranges within [offset, offset + length). The
// answer is one block made with std::malloc, which the caller frees with std::free: a 32-bit
// count, then per range its offset and length (64-bit each), all little-endian and unpadded.
// A file without data in the window answers a count of 0.
struct alcm_request {
    uint32_t tag = control_tag("ALCM");
    uint64_t offset = 0;
    uint64_t length = 0;
    void* result = nullptr;  // out
};

// Control request "SPWD" on a directory of the network neighbourhood: the user name and password
// to log on to its host with. The texts are NUL-terminated, belong to the caller and live only
// during the control call; either may be null (that one is not changed).
struct spwd_request {
    uint32_t tag = control_tag("SPWD");
    const char16_t* user = nullptr;
    const char16_t* password = nullptr;
    uint32_t reserved = 0;
};
