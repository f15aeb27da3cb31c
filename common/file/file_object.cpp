#include "common/file/file_object.h"

namespace {

constexpr uint64_t kControlTag = 0x7C3E1A0100000001ull;
constexpr uint64_t kShortReadTag = 0x7C3E1A0100000002ull;
constexpr uint64_t kShortWriteTag = 0x7C3E1A0100000003ull;
constexpr uint64_t kUnlockTag = 0x7C3E1A0100000004ull;
constexpr uint64_t kLockSharedTag = 0x7C3E1A0100000005ull;
constexpr uint64_t kLockExclusiveTag = 0x7C3E1A0100000006ull;

}  // namespace

file_object::~file_object() = default;

void file_object::control(void* request) {
    set_unsupported(kControlTag);
}

Common::Error file_object::take_error() noexcept {
    Common::Error error(std::move(error_));
    error_ = Common::Error();
    return error;
}

void file_object::set_unsupported(uint64_t tag) noexcept {
    if (ok()) {
        set_error(tag, file_error::not_supported);
    }
}

bool i_file::read_all(i_file& file, void* buffer, uint32_t length) {
    uint32_t count = 0;
    file.read(buffer, length, count);
    if (file.ok() && count < length) {
        file.set_error(kShortReadTag, file_error::end_of_file);
    }
    return file.ok();
}

bool o_file::write_all(o_file& file, const void* buffer, uint32_t length) {
    uint32_t count = 0;
    file.write(buffer, length, count);
    if (file.ok() && count < length) {
        file.set_error(kShortWriteTag, file_error::disk_full);
    }
    return file.ok();
}

void raccess_file::unlock_range(int64_t start, int64_t length) {
    set_unsupported(kUnlockTag);
}

void raccess_file::rewind() {
    seek(0);
}

int64_t raccess_file::size() {
    const int64_t position = seek_relative(0);
    const int64_t end = seek_from_end(0);
    seek(position);
    return end;
}

void ri_file::lock_shared(int64_t start, int64_t length, bool wait) {
    set_unsupported(kLockSharedTag);
}

void ro_file::lock_exclusive(int64_t start, int64_t length, bool wait) {
    set_unsupported(kLockExclusiveTag);
}
