// A stand-in for the console keyboard in tests: GrOpenKeyboard makes a StandInKeyboard the
// program's keyboard and, as the console keyboard does, hands SIGUSR2 to the console-switch
// handler; GrCloseKeyboard deletes it and gives SIGUSR2 its default back. Its key events are
// scripted, and it records what the display asks of it. KeyboardScript() says whether the next
// opening fails and counts keyboards.
//
//     gr_testing::KeyboardScript().failOpen = true;   // the display opens without keyboard
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "graphics/event/gr_event.h"
#include "graphics/keyboard/gr_keyboard.h"

namespace gr_testing {

class StandInKeyboard : public GrKeyboard {
public:
    // A key event that readEvent hands out (a keysym of 0 stands for a code that only changes a
    // modifier).
    void push(const GrEvent& event);

    [[nodiscard]] bool hasInput() override;
    [[nodiscard]] bool readEvent(GrEvent& event) override;
    [[nodiscard]] uint32_t getState() override { return state.load(); }
    void resync() override { ++resyncs; }
    [[nodiscard]] bool answerConsoleSwitch(int answer) override;
    // Writes "console restored" to standard error.
    void restoreConsoleFromSignal() noexcept override;

    std::atomic<uint32_t> state{0};
    std::atomic<int> resyncs{0};
    // The answers given to the console's switching requests.
    std::vector<int> answers;
    bool refuseAnswers = false;

private:
    std::mutex mutex_;
    std::deque<GrEvent> events_;
};

struct KeyboardCounts {
    // The next GrOpenKeyboard fails (and leaves no keyboard).
    bool failOpen = false;
    int opens = 0;
    int closes = 0;
    // Keyboards made and not yet deleted.
    int alive = 0;
};

[[nodiscard]] KeyboardCounts& KeyboardScript();
// The program's keyboard as the stand-in it is, or null.
[[nodiscard]] StandInKeyboard* TheStandInKeyboard();

}  // namespace gr_testing
