// A stand-in for the group box in the tests of the windows that hold group boxes: a vertical
// frame that keeps its caption (no caption bar, no folding).
#include "widgetlib/widgets/fxq_group_box.h"

FXQGroupBox::FXQGroupBox(FXComposite* parent, const FXString& title, uint32_t options, int32_t x,
                         int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                         int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXVerticalFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
                      vspacing),
      title(title) {}

FXQGroupBox::~FXQGroupBox() = default;
