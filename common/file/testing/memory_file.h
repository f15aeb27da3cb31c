// Helpers of the file-layer tests: an in-memory random-access file, and reading a file object
// to its end.
#pragma once

#include <cstdint>
#include <string>

#include "common/file/file_object.h"

namespace file_testing {

// Reads a file object to its end in pieces of the given size; the object's error tells how the
// reading ended.
[[nodiscard]] std::string read_to_end(i_file& file, uint32_t piece = 4096);

// A random-access input file over bytes held in memory.
class memory_file : public ri_file {
public:
    explicit memory_file(std::string bytes) : bytes_(std::move(bytes)) {}

    void read(void* buffer, uint32_t length, uint32_t& bytesRead) override;
    int64_t seek(int64_t position) override;
    int64_t seek_relative(int64_t delta) override;
    int64_t seek_from_end(int64_t delta) override;

    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
    int64_t position_ = 0;
};

}  // namespace file_testing
