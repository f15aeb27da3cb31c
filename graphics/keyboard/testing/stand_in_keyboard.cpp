/*
 * Keeps the current test keyboard in one atomic pointer: opening puts a new one there, closing
 * takes it out, and both accessors load it. Key events go through a queue under a mutex, first in,
 * first out. Open and close results are counted in a static that outlives the keyboards, so a test
 * can set it before opening and read it after closing.
 */
#include "graphics/keyboard/testing/stand_in_keyboard.h"

#include <unistd.h>

#include <csignal>

#include "graphics/display/gr_console_switch.h"

namespace gr_testing {
namespace {

std::atomic<StandInKeyboard*> gKeyboard{nullptr};

}  // namespace

void StandInKeyboard::push(const GrEvent& event) {
    const std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
}

bool StandInKeyboard::hasInput() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return !events_.empty();
}

bool StandInKeyboard::readEvent(GrEvent& event) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty()) {
        return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
}

bool StandInKeyboard::answerConsoleSwitch(int answer) {
    // Recorded before the refusal is considered, so refused answers appear in the list too.
    answers.push_back(answer);
    return !refuseAnswers;
}

void StandInKeyboard::restoreConsoleFromSignal() noexcept {
    // write() may be called from a signal handler, unlike stdio; the - 1 leaves out the
    // terminating zero.
    static const char kText[] = "console restored\n";
    (void)!::write(STDERR_FILENO, kText, sizeof kText - 1);
}

KeyboardCounts& KeyboardScript() {
    static KeyboardCounts counts;
    return counts;
}

StandInKeyboard* TheStandInKeyboard() {
    return gKeyboard.load();
}

}  // namespace gr_testing

bool GrOpenKeyboard() {
    gr_testing::KeyboardCounts& counts = gr_testing::KeyboardScript();
    ++counts.opens;
    if (counts.failOpen) {
        // The failure is used up by one call: opens has counted the attempt, alive has not.
        counts.failOpen = false;
        return false;
    }
    ++counts.alive;
    delete gr_testing::gKeyboard.exchange(new gr_testing::StandInKeyboard);
    std::signal(SIGUSR2, GrVtSignalHandler);
    return true;
}

void GrCloseKeyboard() {
    // Taking the pointer out first makes a second close find null and count nothing.
    gr_testing::StandInKeyboard* keyboard = gr_testing::gKeyboard.exchange(nullptr);
    if (keyboard == nullptr) {
        return;
    }
    std::signal(SIGUSR2, SIG_DFL);
    ++gr_testing::KeyboardScript().closes;
    --gr_testing::KeyboardScript().alive;
    delete keyboard;
}

GrKeyboard* GrProgramKeyboard() {
    return gr_testing::gKeyboard.load();
}
