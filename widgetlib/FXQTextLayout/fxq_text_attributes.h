// Attribute sets that several tags share: the block attributes (alignment, opacity), the colour
// attributes of elements and of the format state, and the background image attributes.
#pragma once

#include <cstdint>

#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

// True when the text equals the literal.
inline bool fxqIs(const FXString& text, const char16_t* literal) {
    return text == FXString(literal);
}

// Walks the block attributes into a flags word; with a mask, the properties given are marked
// there (class definitions).
void fxqApplyBlockAttributes(const FXQTextLayout::FormatContext& context, uint32_t& flags,
                             uint32_t* mask = nullptr);
// The colour attributes into the element, the state, or both (either may be null).
void fxqApplyColorAttributes(const FXQTextLayout::FormatContext& context,
                             FXQTextLayout::Block* block, FXQTextLayout::FormatState* state);
// The background image attributes; the record is copied into `target` (made when missing) only
// when it names a picture.
void fxqApplyBackImageAttributes(FXQTextLayout::FormatContext& context,
                                 std::unique_ptr<FXQTextLayout::BackImage>& target);
// The background image attributes into a fresh record; true when it names a picture.
bool fxqReadBackImage(FXQTextLayout::FormatContext& context, FXQTextLayout::BackImage& record);
// The placement bits of a horizontal or vertical background placement value.
uint32_t fxqBackImagePlacement(const FXString& value, bool vertical);
