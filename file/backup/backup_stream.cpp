#include "file/backup/backup_stream.h"

#include <new>

file_backup_stream::raw_data::~raw_data() = default;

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
