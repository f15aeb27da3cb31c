// Helpers of the file-layer tests: a temporary directory removed with its content, running a
// command through the shell, whole-file reads and writes, and an in-memory random-access file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file/file_object.h"
#include "common/ustring.h"

namespace file_testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a shell command; returns its exit status and, when output is given, its standard output.
int run(const std::string& command, std::string* output = nullptr);

[[nodiscard]] std::string read_whole(const std::string& path);
void write_whole(const std::string& path, const std::string& content);

// Widens ASCII text.
[[nodiscard]] UString wide(const std::string& text);
[[nodiscard]] std::string narrow(const char16_t* text);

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
