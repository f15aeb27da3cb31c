/*
 * Makes a new directory under /tmp, joins relative names to its path, and removes the whole tree
 * in the destructor.
 */
#include "processor/testing/sandbox.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Processor::Testing {

Sandbox::Sandbox() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/corvalen_sandbox_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

Sandbox::~Sandbox() {
    // With an error code remove_all reports failures there and does not throw them out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void Sandbox::WriteFile(const std::string& name, const std::string& content) const {
    // The temporary stream is closed at the end of the statement, so the file can be read on
    // return.
    std::ofstream(path_ + "/" + name, std::ios::binary) << content;
}

void Sandbox::MakeDir(const std::string& name) const {
    std::filesystem::create_directories(path_ + "/" + name);
}

bool Sandbox::IsDir(const std::string& name) const {
    struct stat st {};
    return ::stat((path_ + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace Processor::Testing
