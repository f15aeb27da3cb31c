/*
 * Makes a pipe read fail by swapping the descriptor under the reader from a SIGUSR1 handler. The
 * constructor works out the descriptor number and installs the handler, and the destructor
 * restores the previous action. A handler receives no object, so its state sits in globals and
 * only one FailingPipeRead may live at a time.
 */
#include "common/helper/testing/failing_pipe_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace helper_testing {
namespace {

// Read by the handler: only async-signal-safe calls and plain values.
int gReadEnd = -1;
int gReplacement = -1;
const char* gMarker = nullptr;
volatile sig_atomic_t gReplaced = 0;
struct sigaction gSaved {};

void on_signal(int) {
    struct stat status {};
    // If the prediction missed, the descriptor may belong to something else, so anything but a
    // pipe is left alone and gReplaced stays 0.
    if (::fstat(gReadEnd, &status) == 0 && S_ISFIFO(status.st_mode) &&
        ::dup2(gReplacement, gReadEnd) >= 0) {
        gReplaced = 1;
    }
    // Created even when nothing was replaced, so that the shell loop doesn't wait out its 500
    // rounds.
    const int marker = ::open(gMarker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0) {
        ::close(marker);
    }
}

}  // namespace

FailingPipeRead::FailingPipeRead(const std::string& marker) : marker_(marker) {
    // The replacement first, so that it does not take one of the predicted numbers.
    gReplacement = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // New descriptors take the lowest free numbers, so closing this pair makes the same numbers
    // next in line. Nothing may open or close descriptors between here and the helper's pipe.
    int probe[2];
    if (gReplacement < 0 || ::pipe2(probe, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot predict the pipe's descriptors");
    }
    ::close(probe[0]);
    ::close(probe[1]);
    gReadEnd = probe[0];
    gMarker = marker_.c_str();
    gReplaced = 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &gSaved);
}

FailingPipeRead::~FailingPipeRead() {
    ::sigaction(SIGUSR1, &gSaved, nullptr);
    ::close(gReplacement);
    gReplacement = -1;
    gReadEnd = -1;
    gMarker = nullptr;
}

std::string FailingPipeRead::ShellLine() const {
    // $PPID must be the test program, so the helper has to be its direct child.
    return "kill -USR1 $PPID; n=0; while [ ! -e '" + marker_ +
           "' ] && [ $n -lt 500 ]; do sleep 0.01; n=$((n + 1)); done";
}

bool FailingPipeRead::Replaced() const {
    return gReplaced != 0;
}

}  // namespace helper_testing
