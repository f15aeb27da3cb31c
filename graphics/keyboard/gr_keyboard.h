// The program's console keyboard. GrKeyboard holds the modifier and lock-key state, the keys
// held down and the list of layouts; GrSmartKeyboard (gr_smart_keyboard.h) turns key codes into
// key events through the layouts of "keyboard.kbd", and GrLinuxKeyboard (gr_linux_keyboard.h)
// reads the codes from the Linux console in medium-raw mode.
//
// GrOpenKeyboard makes a console keyboard the program's keyboard and opens it; it is the
// keyboard that puts the console into process-controlled switching with SIGUSR2, handled by
// GrVtSignalHandler (graphics/display/gr_console_switch.h).
#pragma once

#include <cstdint>

struct GrEvent;
class GrKeyLayout;

class GrKeyboard {
public:
    GrKeyboard() = default;
    virtual ~GrKeyboard() = default;
    GrKeyboard(const GrKeyboard&) = delete;
    GrKeyboard& operator=(const GrKeyboard&) = delete;

    // Turns one key byte (code in bits 0 to 6, bit 7 set for a release) into a key event and
    // answers the state after it.
    virtual uint32_t processScanCode(GrEvent& event, uint8_t byte) = 0;
    // The modifier and lock-key state (the state field of key and mouse events).
    [[nodiscard]] virtual uint32_t getState() { return state_; }
    // The console's lock-key LEDs (1 Scroll Lock, 2 Num Lock, 4 Caps Lock).
    [[nodiscard]] virtual uint8_t readLeds() = 0;
    virtual void writeLeds(uint8_t leds) = 0;
    // Key bytes wait in the key ring.
    [[nodiscard]] virtual bool hasInput() = 0;
    // Turns the next key byte into a key event; false when there was none.
    [[nodiscard]] virtual bool readEvent(GrEvent& event) = 0;
    // The key symbol that types the character (the toolkit's hot keys); here the character.
    [[nodiscard]] virtual uint32_t keysymForChar(uint32_t character) { return character; }
    // Re-reads the LEDs into the state.
    [[nodiscard]] virtual bool open();
    [[nodiscard]] virtual bool close() { return true; }
    // Re-reads the lock-key LEDs into the state, after the console was given back.
    virtual void resync() {}
    virtual void handleKey(uint32_t keysym, bool pressed) {}
    virtual void toggleLock(uint32_t bit, bool pressed) {}

    // Answers the console's switching request with VT_RELDISP: 1 lets the console go, 2
    // (VT_ACKACQ) acknowledges that it came back. False when the request fails.
    [[nodiscard]] virtual bool answerConsoleSwitch(int answer) { return false; }
    // Gives the console back its keyboard and console modes, its terminal attributes and
    // automatic switching, from the crash handler: with async-signal-safe calls only, without
    // locks, memory or the reader thread.
    virtual void restoreConsoleFromSignal() noexcept {}

    [[nodiscard]] GrKeyLayout* currentLayout() const { return current_; }
    [[nodiscard]] GrKeyLayout* firstLayout() const { return first_; }
    // The number of layouts in the list.
    [[nodiscard]] int32_t layoutCount() const;

protected:
    GrKeyLayout* current_ = nullptr;
    // 1 while the key with that code is down.
    uint8_t keyDown_[128] = {};
    uint32_t state_ = 0;
    // Lock keys held down now (state bits).
    uint32_t heldLocks_ = 0;
    GrKeyLayout* first_ = nullptr;
    GrKeyLayout* last_ = nullptr;
};

// Creates the console keyboard, makes it the program's keyboard and opens it. On failure there
// is no program keyboard.
[[nodiscard]] bool GrOpenKeyboard();
// Closes and deletes the program's keyboard; nothing without one.
void GrCloseKeyboard();
// The program's keyboard, or null. Safe to read from a signal handler.
[[nodiscard]] GrKeyboard* GrProgramKeyboard();
