/*
 * Gives backup tests both ends of a typed stream exchange in memory: what is written is kept as a
 * list of kinds and bytes, and such a list can be served back as inputs. The sink adds a record
 * for each stream it opens and returns a writer that appends to that record. The source goes
 * through its list once, in order, and returns null at the end. Planted failures surface as
 * ordinary file errors.
 */
#include "file/backup/testing/memory_streams.h"

#include <algorithm>
#include <cstring>

namespace BackupTesting {

namespace {

constexpr uint64_t kTestTag = 0x5442535400000001ull;

class RecordingStream : public file_backup_stream {
public:
    RecordingStream(RecordingSink& sink, size_t index) : sink_(sink), index_(index) {}
    std::unique_ptr<raw_data> allocate_buffer(uint32_t count) override {
        return sink_.noBuffers ? nullptr : file_backup_stream::allocate_buffer(count);
    }
    void write_buffer(std::unique_ptr<raw_data> buffer) override {
        sink_.buffers.emplace_back(reinterpret_cast<uintptr_t>(buffer->bytes()), buffer->length);
        // The record is found by index because opening another stream may move the vector's
        // elements, which would leave a stored reference dangling.
        sink_.streams[index_].bytes.append(reinterpret_cast<const char*>(buffer->bytes()),
                                           buffer->length);
    }

private:
    RecordingSink& sink_;
    size_t index_;
};

}  // namespace

void MemoryInput::read(void* buffer, uint32_t length, uint32_t& count) {
    count = 0;
    if (failed()) {
        return;
    }
    const uint64_t left = bytes_.size() - position_;
    uint64_t n = std::min<uint64_t>({left, length, piece_});
    // With failAt 6 and pieces of 4, the first read gives 4 bytes and the second gives 2 together
    // with the error. A failAt equal to the size makes the read that reaches the end fail as well.
    if (failAt_ != UINT64_MAX && position_ + n >= failAt_) {
        n = failAt_ > position_ ? failAt_ - position_ : 0;
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        count = static_cast<uint32_t>(n);
        set_error(kTestTag, file_error::read);
        return;
    }
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    count = static_cast<uint32_t>(n);
}

file_backup_stream* RecordingSink::open_stream_output(uint8_t kind) {
    if (kind == refuseKind) {
        set_error(kTestTag, file_error::write);
        return nullptr;
    }
    streams.push_back({kind, {}});
    return new RecordingStream(*this, streams.size() - 1);
}

i_file* ReplaySource::next_stream_input(uint8_t& kind) {
    if (given >= streams_.size()) {
        return nullptr;
    }
    const Stream& stream = streams_[given];
    kind = stream.kind;
    const uint64_t failAt = given == failStream ? failOffset : UINT64_MAX;
    ++given;
    return new MemoryInput(stream.bytes, 0xFFFFFFFFu, failAt);
}

std::string Le16(uint16_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8)};
}

std::string Le32(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>(value >> (8 * i));
    }
    return out;
}

std::string Le64(uint64_t value) {
    return Le32(static_cast<uint32_t>(value)) + Le32(static_cast<uint32_t>(value >> 32));
}

}  // namespace BackupTesting
