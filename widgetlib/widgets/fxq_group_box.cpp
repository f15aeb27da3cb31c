// The group box as the task bar uses it so far: a vertical frame that keeps its caption. It
// draws no caption bar and does not fold.
#include "widgetlib/widgets/fxq_group_box.h"

FXQGroupBox::FXQGroupBox(FXComposite* parent, const FXString& title, uint32_t options, int32_t x,
                         int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                         int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXVerticalFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
                      vspacing),
      title(title) {}

FXQGroupBox::~FXQGroupBox() = default;
