// The stream interfaces of entry backups: an entry travels as an ordered sequence of typed
// streams (file/backup/backup_records.h). A backup writes each stream into an output that a
// file_backup_writer opens for its kind; a restore takes one input per stream from a
// file_backup_reader. Both report to a backup_callback. The sink and source records that carry
// these objects are the drivers' (file/driver_backup.h), so one record serves the drivers' own
// "BKUP"/"RSTR" loops and the generic streams alike.
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/file_object.h"
#include "file/driver_backup.h"

using backup_sink = FileSystemDriver::BackupSink;
using backup_source = FileSystemDriver::RestoreSource;

// An output for one stream; it takes whole buffers.
class file_backup_stream : public virtual file_object {
public:
    // A buffer: `length` valid bytes from data + start.
    struct raw_data {
        raw_data() = default;
        virtual ~raw_data();
        raw_data(const raw_data&) = delete;
        raw_data& operator=(const raw_data&) = delete;

        [[nodiscard]] uint8_t* bytes() const noexcept { return data.get() + start; }

        std::unique_ptr<uint8_t[]> data;
        uint32_t length = 0;
        uint32_t start = 0;
        uint32_t capacity = 0;
    };

    // A new buffer of `count` bytes (4096 for kDefaultCount), length = capacity, start 0; null
    // when memory is short.
    static constexpr uint32_t kDefaultCount = 0xFFFFFFFFu;
    [[nodiscard]] virtual std::unique_ptr<raw_data> allocate_buffer(uint32_t count);
    // Consumes the buffer's length bytes; a failure is the stream's last error.
    virtual void write_buffer(std::unique_ptr<raw_data> buffer) = 0;
};

// The stream-output factory of a backup.
class file_backup_writer : public virtual file_object {
public:
    // A new output for a stream of the kind, owned by the caller; null with the reason as the
    // factory's last error.
    [[nodiscard]] virtual file_backup_stream* open_stream_output(uint8_t kind) = 0;
};

// The stream-input provider of a restore.
class file_backup_reader : public virtual file_object {
public:
    // The input of the next stream, owned by the caller, and its kind; null at the end (no error)
    // or on failure (the reason as the provider's last error).
    [[nodiscard]] virtual i_file* next_stream_input(uint8_t& kind) = 0;
};

// Progress and cancellation of a backup or restore.
class backup_callback {
public:
    virtual ~backup_callback();
    virtual void report_progress(uint64_t bytes) = 0;
    [[nodiscard]] virtual bool is_cancelled() { return false; }
    // Passed on by wrappers; nothing here calls it.
    virtual void notify() = 0;
};

// A receiver of an entry copy, told the path of each entry the copy starts.
class advanced_copy_callback : public backup_callback {
public:
    virtual void current_item(const char16_t* path) = 0;
};

// An output over a file (not owned).
class SimpleBackupStream : public file_backup_stream {
public:
    explicit SimpleBackupStream(o_file& file) noexcept : file_(file) {}
    void write_buffer(std::unique_ptr<raw_data> buffer) override;

private:
    o_file& file_;
};

// A new output writing into the file (not owned), owned by the caller.
[[nodiscard]] file_backup_stream* open_file_backup_stream(o_file& file);

// Reads exactly `length` bytes, over as many reads as the input takes to give them; a short
// end records end_of_file. Whether the input is without error.
[[nodiscard]] bool read_exact(i_file& input, void* buffer, uint32_t length);
// Reads until `length` bytes arrived or the input gives no more; the count that arrived.
[[nodiscard]] uint32_t read_up_to(i_file& input, void* buffer, uint32_t length);

// Whether a receiver (which may be null) asks to stop.
[[nodiscard]] inline bool backup_cancelled(backup_callback* progress) {
    return progress != nullptr && progress->is_cancelled();
}
inline void backup_report(backup_callback* progress, uint64_t bytes) {
    if (progress != nullptr) {
        progress->report_progress(bytes);
    }
}
