// The program's console keyboard, as the display and the event wait use it. The keyboard itself
// (the console's modes, the key ring and its reader, layouts, modifiers and dead keys) is built
// with the keyboard layouts; this header names what the display calls of it.
//
// GrOpenKeyboard makes the console keyboard the program's keyboard and opens it; it is the
// keyboard that puts the console into process-controlled switching with SIGUSR2, handled by
// GrVtSignalHandler (graphics/display/gr_console_switch.h).
#pragma once

#include <cstdint>

struct GrEvent;

class GrKeyboard {
public:
    virtual ~GrKeyboard() = default;

    // Key bytes wait in the key ring.
    [[nodiscard]] virtual bool hasInput() = 0;
    // Turns the next key byte into a key event; false when there was none.
    [[nodiscard]] virtual bool readEvent(GrEvent& event) = 0;
    // The modifier and lock-key state (the state field of key and mouse events).
    [[nodiscard]] virtual uint32_t getState() = 0;
    // Re-reads the lock-key LEDs into the state, after the console was given back.
    virtual void resync() = 0;
    // Answers the console's switching request with VT_RELDISP: 1 lets the console go, 2
    // (VT_ACKACQ) acknowledges that it came back. False when the request fails.
    [[nodiscard]] virtual bool answerConsoleSwitch(int answer) = 0;
    // Gives the console back its keyboard and console modes, its terminal attributes and
    // automatic switching, from the crash handler: with async-signal-safe calls only, without
    // locks, memory or the reader thread.
    virtual void restoreConsoleFromSignal() noexcept = 0;
};

// Creates the console keyboard, makes it the program's keyboard and opens it. On failure there
// is no program keyboard.
[[nodiscard]] bool GrOpenKeyboard();
// Closes and deletes the program's keyboard; nothing without one.
void GrCloseKeyboard();
// The program's keyboard, or null. Safe to read from a signal handler.
[[nodiscard]] GrKeyboard* GrProgramKeyboard();
