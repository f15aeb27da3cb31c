/*
 * Serves reads from a string in memory and drains file objects into strings. Reads and seeks share
 * position_, and the relative seeks go through seek, which holds the range check.
 */
#include "common/file/testing/memory_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace file_testing {

std::string read_to_end(i_file& file, uint32_t piece) {
    std::string result;
    std::vector<char> buffer(piece);
    for (;;) {
        uint32_t n = 0;
        file.read(buffer.data(), piece, n);
        result.append(buffer.data(), n);
        // The bytes of a failing read are kept, as they are appended before this test.
        if (n == 0 || file.failed()) {
            return result;
        }
    }
}

void memory_file::read(void* buffer, uint32_t length, uint32_t& bytesRead) {
    bytesRead = 0;
    // Reading at or past the end gives 0 bytes and sets no error.
    if (failed() || position_ >= static_cast<int64_t>(bytes_.size())) {
        return;
    }
    const auto n = static_cast<uint32_t>(
        std::min<int64_t>(length, static_cast<int64_t>(bytes_.size()) - position_));
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    bytesRead = n;
}

int64_t memory_file::seek(int64_t position) {
    if (position < 0) {
        set_error(1, file_error::seek);
        return 0;
    }
    position_ = position;
    return position_;
}

int64_t memory_file::seek_relative(int64_t delta) {
    return seek(position_ + delta);
}

int64_t memory_file::seek_from_end(int64_t delta) {
    return seek(static_cast<int64_t>(bytes_.size()) + delta);
}

}  // namespace file_testing
