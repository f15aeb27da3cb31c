// A temporary directory for tests, removed with everything in it when the object goes away.
#pragma once

#include <string>
#include <utility>

namespace Processor::Testing {

class Sandbox {
public:
    Sandbox();
    // Takes over a directory made by someone else (a parent test process) and removes it too.
    explicit Sandbox(std::string existingPath) : path_(std::move(existingPath)) {}
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The absolute path, without a trailing slash.
    const std::string& path() const { return path_; }
    // Writes a file below the sandbox (relative name); the parent must exist.
    void WriteFile(const std::string& name, const std::string& content) const;
    void MakeDir(const std::string& name) const;
    [[nodiscard]] bool IsDir(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace Processor::Testing
