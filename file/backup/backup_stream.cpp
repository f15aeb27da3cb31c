#include "file/backup/backup_stream.h"

#include <new>

namespace {
constexpr uint64_t kShortTag = 0x4653544D00000001ull;
}  // namespace

file_backup_stream::raw_data::~raw_data() = default;

uint32_t read_up_to(i_file& input, void* buffer, uint32_t length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    while (total < length && input.ok()) {
        uint32_t got = 0;
        input.read(bytes + total, length - total, got);
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

bool read_exact(i_file& input, void* buffer, uint32_t length) {
    const uint32_t got = read_up_to(input, buffer, length);
    if (input.ok() && got < length) {
        input.set_error(kShortTag, file_error::end_of_file);
    }
    return input.ok();
}

backup_callback::~backup_callback() = default;

std::unique_ptr<file_backup_stream::raw_data> file_backup_stream::allocate_buffer(uint32_t count) {
    const uint32_t size = count == kDefaultCount ? 4096 : count;
    std::unique_ptr<raw_data> buffer(new (std::nothrow) raw_data);
    if (buffer == nullptr) {
        return nullptr;
    }
    buffer->data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (buffer->data == nullptr) {
        return nullptr;
    }
    buffer->capacity = size;
    buffer->length = size;
    return buffer;
}

void SimpleBackupStream::write_buffer(std::unique_ptr<raw_data> buffer) {
    if (failed() || buffer == nullptr) {
        return;
    }
    if (!o_file::write_all(file_, buffer->bytes(), buffer->length)) {
        set_error(file_.last_error());
    }
}

file_backup_stream* open_file_backup_stream(o_file& file) {
    return new (std::nothrow) SimpleBackupStream(file);
}
