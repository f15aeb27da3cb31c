// FXQGroupBox: a captioned group of widgets that the user can fold away (the task bar's groups).
// It tells the window that holds it SEL_COLLAPSED before and SEL_EXPANDED after the height
// animation. Only what the shell window uses of it is declared here.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"
#include "toolkit/widgets/fx_vertical_frame.h"

class FXComposite;

class FXQGroupBox : public FXVerticalFrame {
public:
    FXQGroupBox(FXComposite* parent, const FXString& title, uint32_t options = 0, int32_t x = 0,
                int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
                int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXQGroupBox() override;

    const FXString& getTitle() const { return title; }

protected:
    FXString title;
};
