/*
 * Creates uniquely named directories for tests, fills them with files, scripts and images, and
 * deletes them again. Names become absolute paths through File(), and the work is done on those
 * paths. Failed writes are reported to GoogleTest without stopping the caller, whereas failing to
 * create the directory itself throws. The process id stored at construction decides whether the
 * destructor deletes anything. ScopedRoot stands apart: it swaps an environment variable, so
 * nested instances must end in reverse order of their construction.
 */
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace TestSupport {
namespace fs = std::filesystem;
namespace {

std::string MakeTemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    // A TMPDIR of "/tmp//" becomes "/tmp", so the joined pattern has a single slash; a bare "/" is
    // kept.
    while (pattern.size() > 1 && pattern.back() == '/') {
        pattern.pop_back();
    }
    pattern += "/corvalen-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    // The pattern itself stays intact for the error message.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a sandbox directory from " + pattern);
    }
    return buffer.data();
}

// Gives the owner every permission on each folder below the root, from the top down, so that
// folders a test made unreadable or unwritable can be removed. Links are not followed.
void OpenUpFolders(const std::string& root) {
    std::error_code error;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
    fs::recursive_directory_iterator it(root, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // This runs before the iterator descends into the entry, so a locked folder is opened in
        // time to be listed. is_directory follows links, hence the second test: without it, the
        // permissions of a link's target would change.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        error.clear();
    }
}

void MakeParentOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) {
        ADD_FAILURE() << "cannot make the folder " << parent << ": " << error.message();
    }
}

}  // namespace

Sandbox::Sandbox() : path_(MakeTemporaryDirectory()), owner_(::getpid()) {}

Sandbox::Sandbox(std::string existingPath) : path_(std::move(existingPath)), owner_(::getpid()) {
    while (path_.size() > 1 && path_.back() == '/') {
        path_.pop_back();
    }
}

Sandbox::~Sandbox() {
    if (::getpid() != owner_) {
        return;
    }
    OpenUpFolders(path_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string Sandbox::File(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

void Sandbox::WriteFile(std::string_view name, std::string_view content) const {
    const std::string path = File(name);
    MakeParentOf(path);
    // The qualification is required: inside the class, the plain name finds the member, which
    // would prepend the sandbox path again.
    TestSupport::WriteFile(path, content);
}

void Sandbox::WriteScript(std::string_view name, std::string_view body) const {
    WriteFile(name, "#!/bin/sh\n" + std::string(body) + "\n");
    // An explicit chmod gives 0755 whatever the umask left on the new file.
    if (::chmod(File(name).c_str(), 0755) != 0) {
        ADD_FAILURE() << "cannot make " << File(name) << " executable";
    }
}

std::string Sandbox::ReadFile(std::string_view name) const {
    return TestSupport::ReadFile(File(name));
}

std::string Sandbox::MakeImage(std::string_view name, uint64_t bytes) const {
    const std::string path = File(name);
    // resize_file needs an existing file. Truncating it first also drops earlier content, so every
    // byte of the grown file reads as zero.
    WriteFile(name, "");
    std::error_code error;
    fs::resize_file(path, bytes, error);
    if (error) {
        ADD_FAILURE() << "cannot make the image " << path << ": " << error.message();
    }
    return path;
}

void Sandbox::MakeDir(std::string_view name) const {
    std::error_code error;
    fs::create_directories(File(name), error);
    if (error) {
        ADD_FAILURE() << "cannot make the folder " << File(name) << ": " << error.message();
    }
}

bool Sandbox::IsDir(std::string_view name) const {
    // stat follows links, so a link to a folder counts as a folder; a missing path gives false.
    struct stat st {};
    return ::stat(File(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so the check below also catches errors that surface only then,
    // such as a full disk.
    out.close();
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

ScopedRoot::ScopedRoot(const std::string& root) {
    const char* previous = std::getenv("CORVALEN_ROOT");
    // Kept apart from the text because a variable set to an empty string must come back empty, not
    // unset. The text is copied before setenv, which may invalidate the pointer from getenv.
    hadPrevious_ = previous != nullptr;
    if (hadPrevious_) {
        previous_ = previous;
    }
    ::setenv("CORVALEN_ROOT", root.c_str(), 1);
}

ScopedRoot::~ScopedRoot() {
    if (hadPrevious_) {
        ::setenv("CORVALEN_ROOT", previous_.c_str(), 1);
    } else {
        ::unsetenv("CORVALEN_ROOT");
    }
}

}  // namespace TestSupport
