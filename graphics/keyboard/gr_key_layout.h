// Keyboard layouts: GrKeyLayout is one entry of the keyboard's list of layouts; GrSmartKeyLayout
// reads its keys and dead keys from its block of the layout file (graphics/keyboard/
// gr_kbd_format.h), which the keyboard owns and which was checked when it was parsed.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/keyboard/gr_kbd_format.h"

class GrKeyLayout {
public:
    virtual ~GrKeyLayout() = default;

    // The layout's name, zero-terminated.
    [[nodiscard]] virtual const char16_t* layoutName() const = 0;
    // The key symbol of the key code under the state (0 for no key); `state` loses the
    // modifiers the key used up, `character` gets the character typed (0 for none).
    [[nodiscard]] virtual uint32_t translate(uint32_t code, uint32_t& state,
                                             uint32_t& character) const = 0;
    // The key symbol of a key that types the character; 0 when none does.
    [[nodiscard]] virtual uint32_t keysymForChar(uint32_t character) const { return 0; }

    GrKeyLayout* next = nullptr;
    GrKeyLayout* previous = nullptr;
};

class GrSmartKeyLayout : public GrKeyLayout {
public:
    // `block` and the tables live as long as the layout.
    GrSmartKeyLayout(const kbd_format::LayoutBlock* block, std::vector<const uint8_t*> deadTables);

    [[nodiscard]] const char16_t* layoutName() const override { return name_; }
    [[nodiscard]] uint32_t translate(uint32_t code, uint32_t& state,
                                     uint32_t& character) const override;
    [[nodiscard]] uint32_t keysymForChar(uint32_t character) const override;
    // The dead-key table whose dead character this is, or -1.
    [[nodiscard]] int32_t findDeadKey(uint32_t character) const;
    // The character composed of the table's dead character and `character`; false (and the
    // character unchanged) when the table holds no such pair.
    [[nodiscard]] bool compose(int32_t table, uint32_t& character) const;

private:
    const kbd_format::LayoutBlock* block_;
    std::vector<const uint8_t*> deadTables_;
    char16_t name_[kbd_format::kNameUnits + 1] = {};
};
