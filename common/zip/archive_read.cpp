/*
 * Implements the positioned read as one seek followed by a read loop; got counts the bytes placed
 * in the buffer, even when the result is short_read or failed.
 */
#include "common/zip/archive_read.h"

namespace zip_detail {

read_result read_at(ri_file& file, int64_t position, void* buffer, uint32_t length, uint32_t& got,
                    Common::Error* cause) {
    got = 0;
    // An error left by an earlier read belongs to that read.
    file.clear_error();
    // Handled like a position past the end: nothing is read and cause stays untouched.
    if (position < 0) {
        return read_result::short_read;
    }
    file.seek(position);
    if (file.failed()) {
        Common::Error error = file.take_error();
        if (cause != nullptr)
            *cause = error;
        return read_result::failed;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (got < length) {
        uint32_t n = 0;
        file.read(bytes + got, length - got, n);
        if (file.failed()) {
            Common::Error error = file.take_error();
            if (cause != nullptr)
                *cause = error;
            return read_result::failed;
        }
        // Zero bytes without an error mean end of file.
        if (n == 0) {
            return read_result::short_read;
        }
        got += n;
    }
    return read_result::complete;
}

}  // namespace zip_detail
