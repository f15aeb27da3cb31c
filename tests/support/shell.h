// The shell runner of the tests: runs a command line of test tools (oracles such as unzip,
// xmllint, iconv, dd, cmp) and collects what it prints.
//
//     std::string listing;
//     ASSERT_EQ(TestSupport::Shell("unzip -Z1 '" + zip + "'", &listing), 0) << listing;
//
// The command goes to /bin/sh as it is: quote file names in it.
#pragma once

#include <string>

namespace TestSupport {

// Runs the command line through /bin/sh and waits for it. Returns its exit status, 128 + the
// signal's number when a signal ended it, or -1 when it could not be started. With an output,
// its standard output is stored there; standard error goes to the test's own (add "2>&1" to the
// command to collect it too).
int Shell(const std::string& command, std::string* output = nullptr);

// Runs the command line with its standard error joined to its output and answers that output;
// a non-zero exit status fails the current test (without stopping it) with the command and what
// it printed.
std::string ShellChecked(const std::string& command);

}  // namespace TestSupport
