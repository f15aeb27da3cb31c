/*
 * Turns the name and value pairs of one tag into block flags, colours and a background picture.
 * The walks share one token layout: the tag's name is at index 0, attribute names stand at odd
 * indexes with their values after them, and `count` is the index of the last token, so a trailing
 * name without a value is passed over. Names a walk does not know are ignored, which lets several
 * of these functions read the same tag. No state is kept between calls; the results go into the
 * caller's flags, mask, element, state or record.
 */
#include "widgetlib/FXQTextLayout/fxq_text_attributes.h"

#include "widgetlib/FXQTextLayout/fxq_markup_values.h"

// The mask tells a property given with a zero value from one that was not given: `align=left`
// leaves the field at 0 but marks 0x1. When an alignment is given twice, the last one decides the
// field.
void fxqApplyBlockAttributes(const FXQTextLayout::FormatContext& context, uint32_t& flags,
                             uint32_t* mask) {
    auto mark = [&](uint32_t bit) {
        if (mask != nullptr) {
            *mask |= bit;
        }
    };
    for (int32_t i = 1; i + 1 <= context.count; i += 2) {
        const FXString& name = context.tokens[i];
        const FXString& value = context.tokens[i + 1];
        if (fxqIs(name, u"align") || fxqIs(name, u"halign")) {
            int32_t field = -1;
            if (fxqIs(value, u"left")) {
                field = 0;
            } else if (fxqIs(value, u"right")) {
                field = 1;
            } else if (fxqIs(value, u"center")) {
                field = 2;
            } else if (fxqIs(value, u"width") || fxqIs(value, u"justify")) {
                field = 3;
            }
            // An unknown value leaves `field` at -1: the old alignment bits are still cleared to
            // 0, but the property is not marked.
            flags = (flags & ~FXQTextLayout::kAlignH) | (field > 0 ? field : 0);
            if (field >= 0) {
                mark(0x1);
            }
        } else if (fxqIs(name, u"valign")) {
            int32_t field = -1;
            if (fxqIs(value, u"top")) {
                field = 0;
            } else if (fxqIs(value, u"bottom")) {
                field = 0x20;
            } else if (fxqIs(value, u"center")) {
                field = 0x10;
            }
            flags = (flags & ~FXQTextLayout::kAlignV) | (field > 0 ? field : 0);
            if (field >= 0) {
                mark(0x2);
            }
        } else if (fxqIs(name, u"center_y")) {
            // The name alone decides here; the value is not looked at.
            flags = (flags & ~FXQTextLayout::kAlignV) | 0x10;
            mark(0x2);
        } else if (fxqIs(name, u"transparent")) {
            if (!fxqParseBool(value)) {
                flags |= FXQTextLayout::kOpaqueState;
            }
            mark(0x20000);
        } else if (fxqIs(name, u"opaque")) {
            if (fxqParseBool(value)) {
                flags |= FXQTextLayout::kOpaqueState;
            }
            mark(0x20000);
        } else if (fxqIs(name, u"bgimage") || fxqIs(name, u"backimage") || fxqIs(name, u"bgicon")) {
            // Pictures have no bit in the flags word, so only their presence is marked;
            // fxqReadBackImage reads the values.
            mark(0x40);
        } else if (fxqIs(name, u"bgimage-hover")) {
            mark(0x80);
        } else if (fxqIs(name, u"bgimage-align")) {
            mark(0x100);
        } else if (fxqIs(name, u"bgimage-valign")) {
            mark(0x200);
        } else if (fxqIs(name, u"bgimage-style")) {
            mark(0x400);
        }
    }
}

void fxqApplyColorAttributes(const FXQTextLayout::FormatContext& context,
                             FXQTextLayout::Block* block, FXQTextLayout::FormatState* state) {
    // The colours are collected first and applied after the walk, so the order of different
    // attributes in the tag does not matter.
    FXApp* app = context.layout->getApp();
    FXResourceRef back, gradient, hoverBack, text, hoverText;
    bool hasBack = false, hasGradient = false, hasHoverBack = false, hasText = false,
         hasHoverText = false, vertical = false;
    for (int32_t i = 1; i + 1 <= context.count; i += 2) {
        const FXString& name = context.tokens[i];
        const FXString& value = context.tokens[i + 1];
        if (fxqIs(name, u"backcolor") || fxqIs(name, u"bgcolor") ||
            fxqIs(name, u"bgcolor-gradient-1")) {
            // The result is assigned, not accumulated: with two back colours in a tag, a second
            // one that fails to parse cancels the first.
            hasBack = fxqParseColor(app, value, back);
        } else if (fxqIs(name, u"bgcolor-gradient-2")) {
            hasGradient = fxqParseColor(app, value, gradient);
        } else if (fxqIs(name, u"bgcolor-hover")) {
            hasHoverBack = fxqParseColor(app, value, hoverBack);
        } else if (fxqIs(name, u"font-color")) {
            hasText = fxqParseColor(app, value, text);
        } else if (fxqIs(name, u"stock")) {
            // Only a colour resource; an unknown name is ignored.
            if (fxqParseColor(app, value, text, true)) {
                hasText = true;
            }
        } else if (fxqIs(name, u"font-color-hover")) {
            hasHoverText = fxqParseColor(app, value, hoverText);
        } else if (fxqIs(name, u"gradient")) {
            if (fxqIs(value, u"vertical")) {
                vertical = true;
            } else if (fxqIs(value, u"horizontal")) {
                vertical = false;
            }
        }
    }
    if (hasBack) {
        if (block != nullptr) {
            // The hover colour follows the normal one until a hover colour of its own overwrites
            // it below, so this step must come first. `bgcolor-hover=blue bgcolor=red` ends with a
            // red back and a blue hover back.
            block->backColor = block->hoverBackColor = back;
        }
        if (state != nullptr) {
            state->backColor = state->hoverBackColor = back;
        }
    }
    if (hasGradient) {
        if (block != nullptr) {
            block->gradientColor = gradient;
        }
        if (state != nullptr) {
            state->gradientColor = gradient;
        }
    }
    if (hasHoverBack) {
        if (block != nullptr) {
            block->hoverBackColor = hoverBack;
        }
        if (state != nullptr) {
            state->hoverBackColor = hoverBack;
        }
    }
    if (hasText) {
        if (block != nullptr) {
            block->textColor = block->hoverTextColor = text;
        }
        if (state != nullptr) {
            state->textColor = state->hoverTextColor = text;
        }
    }
    if (hasHoverText) {
        if (block != nullptr) {
            block->hoverTextColor = hoverText;
        }
        if (state != nullptr) {
            state->hoverTextColor = hoverText;
        }
    }
    // Only an element takes the direction. The bit is set here and not cleared, so `horizontal`
    // merely undoes an earlier `vertical` of the same tag.
    if (vertical && block != nullptr) {
        block->flags |= FXQTextLayout::kVerticalGradient;
    }
}

// The same word means different bits on the two axes: `center` is 0x2 horizontally and 0x10
// vertically. The style words stretch, tile and border are found on the horizontal side, as
// `bgimage-style` is read through it. An unknown word gives 0, which changes nothing when it is
// combined with other bits.
uint32_t fxqBackImagePlacement(const FXString& value, bool vertical) {
    if (vertical) {
        if (fxqIs(value, u"top")) {
            return 0x8;
        }
        if (fxqIs(value, u"bottom")) {
            return 0x4;
        }
        if (fxqIs(value, u"center_y") || fxqIs(value, u"center")) {
            return 0x10;
        }
        return 0;
    }
    if (fxqIs(value, u"stretch")) {
        return 0x20;
    }
    if (fxqIs(value, u"left")) {
        return 0x1;
    }
    if (fxqIs(value, u"center")) {
        return 0x2;
    }
    if (fxqIs(value, u"tile")) {
        return 0x40;
    }
    if (fxqIs(value, u"border")) {
        return 0x80;
    }
    return 0;
}

bool fxqReadBackImage(FXQTextLayout::FormatContext& context, FXQTextLayout::BackImage& record) {
    record = FXQTextLayout::BackImage();
    // The plain alignment names place the picture only on the picture tags; on other tags they are
    // left to fxqApplyBlockAttributes.
    const bool imageTag = fxqIs(context.name(), u"backimage") || fxqIs(context.name(), u"bgimage");
    for (int32_t i = 1; i + 1 <= context.count; i += 2) {
        const FXString& name = context.tokens[i];
        const FXString& value = context.tokens[i + 1];
        if (fxqIs(name, u"href") || fxqIs(name, u"src") || fxqIs(name, u"file") ||
            fxqIs(name, u"backimage") || fxqIs(name, u"bgimage") || fxqIs(name, u"bgicon")) {
            // An empty name keeps a picture found earlier in the tag, while an empty hover name
            // below clears the hover picture.
            if (!value.empty()) {
                record.image = context.layout->getImage(value, fxqIs(name, u"bgicon"));
            }
        } else if (fxqIs(name, u"bgimage-hover")) {
            record.hoverImage = value.empty() ? nullptr : context.layout->getImage(value, false);
        } else if (fxqIs(name, u"bgimage-align") || fxqIs(name, u"bgimage-style") ||
                   (imageTag && (fxqIs(name, u"halign") || fxqIs(name, u"align")))) {
            // Placement bits add up over the attributes: `bgimage-align=center` with
            // `bgimage-valign=bottom` gives 0x2 | 0x4 = 0x6.
            record.placement |= fxqBackImagePlacement(value, false);
        } else if (fxqIs(name, u"bgimage-valign") || (imageTag && fxqIs(name, u"valign"))) {
            record.placement |= fxqBackImagePlacement(value, true);
        }
    }
    return record.image != nullptr || record.hoverImage != nullptr;
}

void fxqApplyBackImageAttributes(FXQTextLayout::FormatContext& context,
                                 std::unique_ptr<FXQTextLayout::BackImage>& target) {
    // Reading into a local record keeps the target untouched when the tag gives only placement.
    // When there is a picture, the whole old record is replaced, its hover picture and placement
    // included.
    FXQTextLayout::BackImage record;
    if (!fxqReadBackImage(context, record)) {
        return;
    }
    if (!target) {
        target = std::make_unique<FXQTextLayout::BackImage>();
    }
    *target = record;
}
