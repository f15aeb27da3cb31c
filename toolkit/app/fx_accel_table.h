// FXAccelTable: the keyboard shortcuts of a window. A hot key is 32 bits: the modifier bits in
// the high half (1 Shift, 4 Control, 8 Alt) and the graphics layer's key symbol in the low half.
// The table turns a matching key press or release into a message to the entry's target.
//
// fxshortcutkey reads an accelerator text such as "Ctrl+S" or "Alt-F4"; fxmnemonickey gives the
// Alt hot key of the character marked with "&" in a label ("&Save": Alt+s); fxmnemonicpos the
// position of that "&".
#pragma once

#include <cstdint>
#include <map>

#include "toolkit/core/fx_keys.h"
#include "toolkit/core/fx_object.h"
#include "toolkit/text/fx_string.h"

using FXHotKey = uint32_t;

constexpr FXHotKey fxmakehotkey(uint32_t modifiers, uint32_t keysym) {
    return modifiers << 16 | (keysym & 0xffff);
}

class FXAccelTable : public FXObject {
    FXDECLARE(FXAccelTable)
public:
    FXAccelTable() = default;
    ~FXAccelTable() override;

    // Adds the entry or replaces the one of the same hot key; a zero selector sends nothing.
    void addAccel(FXHotKey hotkey, FXObject* target, FXSelector down = 0, FXSelector up = 0);
    void removeAccel(FXHotKey hotkey);
    bool hasAccel(FXHotKey hotkey) const;
    FXObject* targetOfAccel(FXHotKey hotkey) const;

    // The event's code with its Shift, Control and Alt state: 1 when the entry sent its
    // message (whatever the target answered), 0 when nothing was sent.
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);

private:
    struct Entry {
        FXObject* target;
        FXSelector down;
        FXSelector up;
    };
    int32_t send(FXObject* sender, void* argument, bool press);

    std::map<FXHotKey, Entry> entries_;
};

FXHotKey fxshortcutkey(const FXString& text);
FXHotKey fxmnemonickey(const FXString& text);
int32_t fxmnemonicpos(const FXString& text);
