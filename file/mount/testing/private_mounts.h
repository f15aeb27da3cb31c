// Test support for tests that make kernel mounts: such a test has two halves,
//
//   TEST(KernelMounts, Ext2) {
//   MountTesting::RunWithPrivateMounts("KernelMountsChild.DISABLED_Ext2"); }
//   TEST(KernelMountsChild, DISABLED_Ext2) { MountTesting::PrivateMounts guard; ... }
//
// The first runs the second in a child process under `unshare -m --propagation private`, so
// that every mount the test makes is seen only by the child and goes with it; it skips (with the
// reason) where this machine does not allow mount namespaces. The child's guard refuses to run in
// the mount namespace the test was started from.
#pragma once

#include <string>

namespace MountTesting {

// Why private mount namespaces cannot be made here, or empty when they can.
[[nodiscard]] std::string PrivateMountSupport();

// Runs the disabled test of this executable in a mount namespace of its own; skips the calling
// test when that is not possible, and fails it when the child fails.
void RunWithPrivateMounts(const std::string& test);

class PrivateMounts {
public:
    // Fails the running test (ok() false) outside a namespace RunWithPrivateMounts made.
    PrivateMounts();
    [[nodiscard]] bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

}  // namespace MountTesting
