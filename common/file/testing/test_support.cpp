/*
 * Gives tests a temporary directory, shell commands, whole-file access, text conversion and an
 * in-memory input file. Reads and seeks of that file share position_, and the relative seeks pass
 * through seek for its range check.
 */
#include "common/file/testing/test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace file_testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/corvalen-file-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // Permissions are restored first, since rm cannot empty a directory that a test made
    // read-only.
    const std::string command =
        "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    (void)std::system(command.c_str());
}

int run(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    // The output is drained before pclose, even when the caller does not want it, so a command
    // with much output is not stuck on a full pipe.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) != 0) {
        text.append(buffer, n);
    }
    const int status = pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    // An exit code of 3 gives 3; a command ended by a signal gives -1, as does a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives the empty text, the same as an empty file.
    out << in.rdbuf();
    return out.str();
}

void write_whole(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

UString wide(const std::string& text) {
    UString result;
    // unsigned char keeps byte 0xE9 as 0x00E9 instead of sign-extending it.
    for (unsigned char c : text) {
        result.push_back(c);
    }
    return result;
}

std::string narrow(const char16_t* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) {
        // Only the low byte is kept: 0x0141 becomes 0x41. Null text gives an empty string.
        result.push_back(static_cast<char>(*text & 0xFF));
    }
    return result;
}

std::string read_to_end(i_file& file, uint32_t piece) {
    std::string result;
    std::vector<char> buffer(piece);
    for (;;) {
        uint32_t n = 0;
        file.read(buffer.data(), piece, n);
        result.append(buffer.data(), n);
        if (n == 0 || file.failed()) {
            return result;
        }
    }
}

void memory_file::read(void* buffer, uint32_t length, uint32_t& bytesRead) {
    bytesRead = 0;
    if (failed() || position_ >= static_cast<int64_t>(bytes_.size())) {
        return;
    }
    // With 10 bytes, position 8 and length 4, n is 2.
    const auto n = static_cast<uint32_t>(
        std::min<int64_t>(length, static_cast<int64_t>(bytes_.size()) - position_));
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    bytesRead = n;
}

int64_t memory_file::seek(int64_t position) {
    // A negative target sets the error and leaves the position alone. With 10 bytes,
    // seek_from_end(-3) moves to 7, while -11 fails.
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
