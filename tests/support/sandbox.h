// Temporary directories for tests, and the path root pointed at one of them.
//
// Every test process starts with CORVALEN_ROOT at its own fresh, empty process sandbox
// (ProcessSandbox() in tests/support/process_defaults.h). A test that needs a root or a
// folder of its own makes a Sandbox; ScopedRoot points the path root at it for a scope:
//
//     TestSupport::Sandbox box;
//     box.WriteFile("proc/partitions", "major minor  #blocks  name\n");
//     TestSupport::ScopedRoot root(box.path());
//
// Names given to the member functions are relative to the sandbox; missing parent folders are
// made. A helper that cannot do what it is asked fails the running test.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <string_view>

namespace TestSupport {

class Sandbox {
public:
    // A fresh empty directory below $TMPDIR (or /tmp).
    Sandbox();
    // Takes over a directory made by another process, as a child test process does with the
    // sandbox of its parent, and removes it like its own.
    explicit Sandbox(std::string existingPath);
    // Removes the directory with everything below it, folders without write permission
    // included; only in the process that made or took it, so a forked child that exits leaves
    // its parent's sandbox alone.
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The absolute path, without a trailing slash.
    [[nodiscard]] const std::string& path() const { return path_; }
    // The absolute path of a name below the sandbox.
    [[nodiscard]] std::string File(std::string_view name) const;

    void WriteFile(std::string_view name, std::string_view content) const;
    // A /bin/sh script with the body, made executable: a stand-in for a boot-medium program.
    void WriteScript(std::string_view name, std::string_view body) const;
    // The whole content; empty when the file cannot be read.
    [[nodiscard]] std::string ReadFile(std::string_view name) const;
    // A zero-filled (sparse) file of the size, for a disk image; returns its absolute path.
    std::string MakeImage(std::string_view name, uint64_t bytes) const;
    void MakeDir(std::string_view name) const;
    [[nodiscard]] bool IsDir(std::string_view name) const;

private:
    std::string path_;
    pid_t owner_;
};

// Whole-file reads and writes by absolute path, with the same rules as the members above.
[[nodiscard]] std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view content);

// Sets CORVALEN_ROOT for the length of a scope and restores what was there before.
class ScopedRoot {
public:
    explicit ScopedRoot(const std::string& root);
    ~ScopedRoot();
    ScopedRoot(const ScopedRoot&) = delete;
    ScopedRoot& operator=(const ScopedRoot&) = delete;

private:
    std::string previous_;
    bool hadPrevious_;
};

}  // namespace TestSupport
