// The keyboard of the Linux console. Opening takes the first of "/dev/tty0" and "/dev/tty" that
// opens (through the console seam, platform/console.h), loads the layouts, puts the keyboard into
// medium-raw mode (one byte per key press or release) and the terminal into raw input, the
// console into graphics mode and console switching under the program's control (SIGUSR2 for both
// requests), and starts the reader thread that fills the key ring. Closing gives all of that back.
#pragma once

#include <linux/vt.h>
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "graphics/keyboard/gr_key_ring.h"
#include "graphics/keyboard/gr_smart_keyboard.h"

class GrLinuxKeyboard : public GrSmartKeyboard {
public:
    GrLinuxKeyboard() = default;
    ~GrLinuxKeyboard() override;

    [[nodiscard]] uint8_t readLeds() override;
    void writeLeds(uint8_t leds) override;
    [[nodiscard]] bool hasInput() override;
    [[nodiscard]] bool readEvent(GrEvent& event) override;
    // False, with nothing of the console changed and no tty kept, when no tty opens or the
    // layouts cannot be loaded.
    [[nodiscard]] bool open() override;
    [[nodiscard]] bool close() override;
    void resync() override;
    // Also switches consoles on Ctrl+Alt+F1 to F10 (with Shift: 11 to 20).
    void handleKey(uint32_t keysym, bool pressed) override;
    [[nodiscard]] bool answerConsoleSwitch(int answer) override;
    // Closing gives the console back through it as well.
    void restoreConsoleFromSignal() noexcept override;

    // The reader thread still reads (it ends at the tty's end, on a read error or at closing).
    [[nodiscard]] bool reading() const { return reading_.load(); }

private:
    void read();
    void stopReader();

    GrKeyRing ring_;
    int savedKeyboardMode_ = -1;
    termios savedAttributes_{};
    bool haveAttributes_ = false;
    int savedConsoleMode_ = -1;
    int tty_ = -1;
    vt_mode vtMode_{};
    bool switching_ = false;
    // Which of the tty names was opened.
    int ttyIndex_ = -1;
    // Ends the reader's wait at closing.
    int stop_ = -1;
    std::thread reader_;
    std::atomic<bool> reading_{false};
};
