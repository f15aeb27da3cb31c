// The keyboard with layouts: key codes become key symbols and characters through the current
// layout of "keyboard.kbd"; Shift, Control, Alt and AltGr are followed, Caps Lock, Num Lock,
// Scroll Lock and Insert toggle (and drive the LEDs), dead keys compose with the next character,
// and Shift with Control, pressed and released with nothing in between, switches to the next
// layout.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/keyboard/gr_keyboard.h"

class GrSmartKeyLayout;

class GrSmartKeyboard : public GrKeyboard {
public:
    GrSmartKeyboard() = default;
    ~GrSmartKeyboard() override;

    uint32_t processScanCode(GrEvent& event, uint8_t byte) override;
    [[nodiscard]] uint32_t keysymForChar(uint32_t character) override;
    // Re-reads the LEDs and loads the layouts of "keyboard.kbd".
    [[nodiscard]] bool open() override;
    // Forgets the layouts and the file.
    [[nodiscard]] bool close() override;
    void handleKey(uint32_t keysym, bool pressed) override;
    void toggleLock(uint32_t bit, bool pressed) override;

    // Loads the layouts of the resource file; false when it is missing or refused.
    [[nodiscard]] bool loadLayouts(const char* name);
    // Takes the layouts of a layout file; false (and no layouts) when the file is refused: when
    // it is shorter than a header and one block, holds no layout, or when a block or a dead-key
    // table (its size of at least 12 bytes and 4 per pair) reaches beyond its end, or a layout
    // has more than 127 tables.
    [[nodiscard]] bool parseLayouts(const uint8_t* bytes, size_t length);
    // Makes the next layout (the first after the last) current; an event of type 264 tells the
    // event hook, when one is installed.
    void nextLayout();

protected:
    // Frees the layouts and the file.
    void freeLayouts();

    std::unique_ptr<uint8_t[]> file_;
    // Modifier keys held for the layout switch: bit 0 Shift, bit 1 Control.
    uint32_t heldModifiers_ = 0;
    uint32_t deadCharacter_ = 0;
    int32_t deadTable_ = -1;
};
