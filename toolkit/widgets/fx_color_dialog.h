// FXColorDialog: the dialog box in which the user chooses a colour. It holds the colour it shows
// and whether the alpha may change; while it runs it tells its target of every change with
// changed and command messages that carry the colour value. The colour selector inside it is
// added with the selector widget; until then the dialog offers no controls of its own.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"
#include "toolkit/window/fx_dialog_box.h"

class FXColorDialog : public FXDialogBox {
    FXDECLARE(FXColorDialog)
public:
    // The options given plus a title bar, border and resizable frame.
    FXColorDialog(FXWindow* owner, const FXString& title, uint32_t options = 0, int32_t x = 0,
                  int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXColorDialog() override;

    void setRGBA(FXColor color) { rgba_ = color; }
    FXColor getRGBA() const { return rgba_; }
    // With opaque only, the user cannot change the alpha.
    void setOpaqueOnly(bool only) { opaqueOnly_ = only; }
    bool isOpaqueOnly() const { return opaqueOnly_; }

    // The title a colour dialog is built with when the caller has none of its own.
    static const FXString& defaultTitle();

    static constexpr uint32_t kDialogOptions = 0x620000;

protected:
    FXColorDialog() = default;

private:
    FXColor rgba_ = 0xFF000000u;
    bool opaqueOnly_ = false;
};
