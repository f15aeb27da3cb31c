// Test support for backup streams: an input over bytes in memory, a sink that records each
// stream it is given (and checks the buffers it hands out), and a source that replays recorded
// streams, optionally failing part-way.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "file/backup/backup_stream.h"

namespace BackupTesting {

struct Stream {
    uint8_t kind = 0;
    std::string bytes;
    bool operator==(const Stream&) const = default;
};
using Streams = std::vector<Stream>;

// An input over a copy of the bytes, served in reads of at most `piece` bytes. With failAt set,
// the read that would reach that offset fails with file_error::read.
class MemoryInput : public i_file {
public:
    explicit MemoryInput(std::string bytes, uint32_t piece = 0xFFFFFFFFu,
                         uint64_t failAt = UINT64_MAX)
        : bytes_(std::move(bytes)), piece_(piece), failAt_(failAt) {}
    void read(void* buffer, uint32_t length, uint32_t& count) override;

private:
    std::string bytes_;
    uint32_t piece_;
    uint64_t failAt_;
    uint64_t position_ = 0;
};

// Records every stream opened on it, in order.
class RecordingSink : public file_backup_writer {
public:
    [[nodiscard]] file_backup_stream* open_stream_output(uint8_t kind) override;

    Streams streams;
    bool noBuffers = false;  // outputs that cannot give a buffer
    int refuseKind = -1;     // open_stream_output of this kind fails with file_error::write
    // Of every buffer written: its data address + start, and its length.
    std::vector<std::pair<uintptr_t, uint32_t>> buffers;
};

// Replays the streams; with failStream set, that stream's input fails after failOffset bytes.
class ReplaySource : public file_backup_reader {
public:
    explicit ReplaySource(Streams streams) : streams_(std::move(streams)) {}
    [[nodiscard]] i_file* next_stream_input(uint8_t& kind) override;

    size_t failStream = SIZE_MAX;
    uint64_t failOffset = 0;
    size_t given = 0;

private:
    Streams streams_;
};

// A receiver that records the figures it gets and cancels when told.
class RecordingProgress : public advanced_copy_callback {
public:
    void report_progress(uint64_t bytes) override { figures.push_back(bytes); }
    [[nodiscard]] bool is_cancelled() override { return cancel; }
    void notify() override {}
    void current_item(const char16_t* path) override { items.emplace_back(path); }

    bool cancel = false;
    std::vector<uint64_t> figures;
    std::vector<std::u16string> items;
};

// Little-endian pieces for building records.
std::string Le32(uint32_t value);
std::string Le64(uint64_t value);
std::string Le16(uint16_t value);

}  // namespace BackupTesting
