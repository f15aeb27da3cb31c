// FXColorDialog: the dialog box in which the user chooses a colour, holding one colour selector.
// The selector's Accept and Cancel buttons close it; while it runs, every change the selector
// reports reaches the dialog's target as changed and command messages under the dialog's
// message id, with the colour value as the argument.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"
#include "toolkit/window/fx_dialog_box.h"

class FXColorSelector;

// The id under which the selector reports to its dialog.
inline constexpr uint32_t ID_COLORDIALOG_SELECTOR = 69;

class FXColorDialog : public FXDialogBox {
    FXDECLARE(FXColorDialog)
public:
    // The options given plus a title bar, border and resizable frame.
    FXColorDialog(FXWindow* owner, const FXString& title, uint32_t options = 0, int32_t x = 0,
                  int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXColorDialog() override;

    void setRGBA(FXColor color);
    FXColor getRGBA() const;
    // With opaque only, the user cannot change the alpha.
    void setOpaqueOnly(bool only);
    bool isOpaqueOnly() const;
    FXColorSelector* selector() const { return selector_; }

    // The title a colour dialog is built with when the caller has none of its own.
    static const FXString& defaultTitle();

    static constexpr uint32_t kDialogOptions = 0x620000;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    int32_t onChgSelector(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSelector(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXColorDialog() = default;

private:
    FXColorSelector* selector_ = nullptr;
};
