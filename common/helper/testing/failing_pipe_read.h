// Test support: makes the test program's reading of a helper's output fail part way. The object
// predicts the descriptors of the next pipe the process creates (the lowest free ones); the
// helper script runs FailingPipeRead::kShellLine, whose signal makes a handler put a directory in
// place of the pipe's read end, so that the next read there fails (EISDIR). The handler then
// creates the marker file that the shell line waits for, so the helper goes on writing only
// once the read end is gone.
#pragma once

#include <string>

namespace helper_testing {

class FailingPipeRead {
public:
    // marker: a path of the sandbox for the file the handler creates.
    explicit FailingPipeRead(const std::string& marker);
    ~FailingPipeRead();
    FailingPipeRead(const FailingPipeRead&) = delete;
    FailingPipeRead& operator=(const FailingPipeRead&) = delete;

    // The shell text that signals the test program and waits (at most 5 s) for the handler.
    [[nodiscard]] std::string ShellLine() const;
    // True once the handler found a pipe at the predicted descriptor and replaced it.
    [[nodiscard]] bool Replaced() const;

private:
    std::string marker_;
};

}  // namespace helper_testing
