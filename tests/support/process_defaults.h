// What every test process gets before its first test (the test main sets it up):
// - CORVALEN_ROOT at ProcessSandbox(), a fresh empty directory of this process, removed when
//   the process ends, so that no boot-medium path reaches the machine's own files or disks;
// - a power seam that fails the running test when it is asked to restart or power off the
//   machine or to end the process. A test that means to do so installs its own recorder:
//
//       Platform::PowerRecorder recorder;
//       Platform::ScopedPowerSeam seam(recorder);
//
// - for the outside tools tests run: no blkid cache or configuration of the machine
//   (BLKID_FILE and BLKID_CONF at /dev/null) and a stand-in dmidecode first on PATH, so that no
//   tool scans the machine's disks or reads its firmware tables;
// - the C library's locale C.UTF-8 (LC_ALL, also for the tools tests run), ICU's default locale
//   en_US, and the time zone UTC (TZ and ICU's default zone), so that texts of numbers and
//   dates do not depend on the machine.
// A test that leaves CORVALEN_ROOT or the power seam changed when it ends fails, and both are
// set back for the tests after it.
#pragma once

#include <stdexcept>

#include "tests/support/sandbox.h"

namespace TestSupport {

// The sandbox CORVALEN_ROOT points at while no test has changed it.
[[nodiscard]] const Sandbox& ProcessSandbox();

// Thrown by the default power seam of the tests from EndProcess, which must not return.
class PowerSeamRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sets all of the above up; called by the test main before the tests run.
void SetUpTestProcess();

}  // namespace TestSupport
