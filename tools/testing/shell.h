// Test support of the build tools' tests: runs a command line and collects what it prints.
#pragma once

#include <string>

namespace ToolTesting {

// Runs a shell command, returning its exit status (128 + signal when it was killed) and its
// output, standard error included.
int Shell(const std::string& command, std::string* output = nullptr);

}  // namespace ToolTesting
