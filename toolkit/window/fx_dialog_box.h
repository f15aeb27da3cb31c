// FXDialogBox: a top window run modally. execute creates it, shows it, runs a modal loop for it
// and destroys it again, answering 1 when accepted and 0 when cancelled or closed. Escape closes
// it, and a plain letter that no widget took reaches the accelerator table as Alt plus the
// letter, so the mnemonics of its labels and buttons work without the Alt key.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_top_window.h"

// Ids of the dialog's commands.
inline constexpr uint32_t ID_CANCEL = 67;
inline constexpr uint32_t ID_ACCEPT = 68;

// The dialog's decorations when none are given: title bar, border and close button.
inline constexpr uint32_t DECOR_TITLE = 0x20000;
inline constexpr uint32_t DECOR_MINIMIZE = 0x40000;
inline constexpr uint32_t DECOR_MAXIMIZE = 0x80000;
inline constexpr uint32_t DECOR_CLOSE = 0x100000;
inline constexpr uint32_t DECOR_BORDER = 0x200000;

class FXDialogBox : public FXTopWindow {
    FXDECLARE(FXDialogBox)
public:
    FXDialogBox(FXApp* app, const FXString& title,
                uint32_t options = DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE, int32_t x = 0,
                int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 10,
                int32_t padright = 10, int32_t padtop = 10, int32_t padbottom = 10,
                int32_t hspacing = 4, int32_t vspacing = 4);
    FXDialogBox(FXWindow* owner, const FXString& title,
                uint32_t options = DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE, int32_t x = 0,
                int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 10,
                int32_t padright = 10, int32_t padtop = 10, int32_t padbottom = 10,
                int32_t hspacing = 4, int32_t vspacing = 4);

    // Creates, shows with the placement, runs the modal loop and destroys again: the value
    // the loop was stopped with (1 accept, 0 cancel or close).
    virtual int32_t execute(int32_t placement = PLACEMENT_CURSOR);

    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCancel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdAccept(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXDialogBox() = default;
};
