// memory_file: a random-access input file over a byte buffer, for the fuzz targets of parsers
// that read through file objects. Seeks behave like lseek on a regular file: a negative
// position fails, a position past the end reads nothing. chunk limits the bytes one read
// delivers, to exercise the callers' handling of short reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/file/file_errors.h"
#include "common/file/file_object.h"

class memory_file : public ri_file {
public:
    explicit memory_file(std::string_view data, uint32_t chunk = 0xFFFFFFFFu)
        : data_(data), chunk_(chunk == 0 ? 1 : chunk) {}

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override {
        bytesRead = 0;
        if (failed() || position_ >= static_cast<int64_t>(data_.size()))
            return;
        size_t count = std::min<size_t>({length, chunk_, data_.size() - position_});
        std::memcpy(buffer, data_.data() + position_, count);
        position_ += static_cast<int64_t>(count);
        bytesRead = static_cast<uint32_t>(count);
        ++reads_;
    }
    int64_t seek(int64_t position) override { return move_to(position); }
    int64_t seek_relative(int64_t delta) override { return move_to(position_ + delta); }
    int64_t seek_from_end(int64_t delta) override {
        return move_to(static_cast<int64_t>(data_.size()) + delta);
    }

    // Reads served so far.
    [[nodiscard]] uint64_t reads() const noexcept { return reads_; }

private:
    int64_t move_to(int64_t position) {
        if (position < 0) {
            set_error(0x6675'7A7A'0000'0001ull, file_error::seek);
            return -1;
        }
        position_ = position;
        return position_;
    }

    std::string_view data_;
    size_t chunk_;
    int64_t position_ = 0;
    uint64_t reads_ = 0;
};
