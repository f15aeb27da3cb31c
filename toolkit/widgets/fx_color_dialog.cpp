#include "toolkit/widgets/fx_color_dialog.h"

FXIMPLEMENT(FXColorDialog, FXDialogBox, nullptr, 0)

const FXString& FXColorDialog::defaultTitle() {
    static const FXString title(u"Color Dialog");
    return title;
}

FXColorDialog::FXColorDialog(FXWindow* owner, const FXString& title, uint32_t options, int32_t x,
                             int32_t y, int32_t w, int32_t h)
    : FXDialogBox(owner, title, options | kDialogOptions, x, y, w, h) {}

FXColorDialog::~FXColorDialog() = default;
