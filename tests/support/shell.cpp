#include "tests/support/shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

namespace TestSupport {

int Shell(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    if (output != nullptr) {
        *output = std::move(text);
    }
    if (status == -1) {
        return -1;
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellChecked(const std::string& command) {
    std::string out;
    EXPECT_EQ(Shell(command + " 2>&1", &out), 0) << command << ": " << out;
    return out;
}

}  // namespace TestSupport
