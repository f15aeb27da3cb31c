/*
 * Runs a disabled test of this executable in a child process with its own mount namespace. The
 * parent puts the identity of its namespace into an environment variable, and the guard in the
 * child compares it with its own before the test may mount anything.
 */
#include "file/mount/testing/private_mounts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace MountTesting {
namespace {

constexpr const char* kOuterNamespace = "CORVALEN_OUTER_MOUNT_NS";
// After 120 seconds the child is told to end and 5 seconds later killed, so a hanging mount cannot
// block the run.
constexpr const char* kUnshare = "timeout -k 5 120 unshare -m --propagation private";

std::string link_of(const std::string& path) {
    char buffer[256] = {};
    // readlink writes no closing zero, so the returned count sets the length. A failure gives an
    // empty string.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string quote(const std::string& text) {
    std::string out = "'";
    // A quote inside the text closes the quoting, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string PrivateMountSupport() {
    if (::geteuid() != 0)
        return "kernel mounts need root";
    for (const char* tool : {"unshare", "losetup", "timeout"})
        if (!TestSupport::HaveTool(tool))
            return std::string(tool) + " is missing";
    std::string output;
    // Tried with a real command, since root alone may not be enough, for instance in a container.
    if (TestSupport::Shell(std::string(kUnshare) + " true 2>&1", &output) != 0)
        return "this machine does not allow mount namespaces: " + output;
    return {};
}

void RunWithPrivateMounts(const std::string& test) {
    const std::string why = PrivateMountSupport();
    if (!why.empty())
        GTEST_SKIP() << why;
    std::string output;
    // Both links are read here in the parent: inside the command /proc/self would name another
    // process and the new namespace.
    const int status = TestSupport::Shell(
        std::string(kOuterNamespace) + "=" + quote(link_of("/proc/self/ns/mnt")) + " " + kUnshare +
            " " + quote(link_of("/proc/self/exe")) +
            " --gtest_also_run_disabled_tests --gtest_filter=" + quote(test) + " 2>&1",
        &output);
    EXPECT_EQ(status, 0) << output;
    const bool skipped = output.find("[  SKIPPED ] 1 test") != std::string::npos;
    // The exit status is not enough: a filter that matches no test also ends with status 0.
    EXPECT_TRUE(skipped || output.find("[  PASSED  ] 1 test") != std::string::npos) << output;
    if (skipped)
        GTEST_SKIP() << output;
}

PrivateMounts::PrivateMounts() {
    const char* outer = std::getenv(kOuterNamespace);
    const std::string own = link_of("/proc/self/ns/mnt");
    // Refuses when the variable is missing, when the own namespace cannot be read, and when it is
    // the one the parent was in.
    if (outer == nullptr || own.empty() || own == outer) {
        ADD_FAILURE() << "refusing to mount outside the namespace RunWithPrivateMounts makes";
        return;
    }
    ok_ = true;
}

}  // namespace MountTesting
