#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"

#include <algorithm>

#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/window/fx_skin_paint.h"

namespace {

// The device's rectangles are 16-bit: a page coordinate beyond them is clamped.
int16_t narrow(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
}

FXRectangle rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{narrow(x), narrow(y), narrow(w), narrow(h)};
}

}  // namespace

GraphicObject::GraphicObject(FXQTextLayout* layout, FXIcon* picture)
    : simpleprimitive(layout), picture(picture) {}

int32_t GraphicObject::getWidth() const {
    return picture != nullptr ? picture->getWidth() : 0;
}

int32_t GraphicObject::getHeight() const {
    return picture != nullptr ? picture->getHeight() : 0;
}

void GraphicObject::create() {
    if (!(state & kCreated) && picture != nullptr) {
        if (picture->id() == nullptr) {
            picture->create();
        }
        state |= kCreated;
    }
}

bool GraphicObject::isTransparent() const {
    return picture != nullptr && (picture->getOptions() & IMAGE_ALPHA) != 0;
}

void GraphicObject::setEnabled(bool enabled) {
    if (enabled) {
        state &= ~kDisabled;
    } else {
        state |= kDisabled;
    }
}

void GraphicObject::prepare(FXIcon* picture, bool enabled) {
    if (picture == nullptr) {
        return;
    }
    if (picture->id() == nullptr) {
        picture->create();
    }
    const uint32_t options = picture->getOptions();
    const uint32_t wanted = enabled ? options & ~kGrayed : options | kGrayed;
    if (wanted != options) {
        picture->setOptions(wanted);
    }
}

Image::Image(FXQTextLayout* layout, FXIcon* picture)
    : GraphicObject(layout, picture), image(picture) {}

void Image::paint(FXDC& dc, int32_t px, int32_t py, uint32_t drawFlags) {
    if (image == nullptr) {
        return;
    }
    prepare(image, (drawFlags & Icon::kDrawEnabled) != 0);
    dc.drawImage(image, px, py);
}

Icon::Icon(FXQTextLayout* layout, FXIcon* picture, FXIcon* overlay)
    : GraphicObject(layout, picture), main(picture), overlay(overlay) {}

int32_t Icon::getHeight() const {
    return main != nullptr ? main->getHeight() : 0;
}

void Icon::create() {
    if (overlay != nullptr && overlay->id() == nullptr) {
        overlay->create();
    }
    GraphicObject::create();
}

bool Icon::isTransparent() const {
    return GraphicObject::isTransparent() ||
           (overlay != nullptr && (overlay->getOptions() & IMAGE_ALPHA) != 0);
}

void Icon::paint(FXDC& dc, int32_t px, int32_t py, uint32_t drawFlags) {
    if (main == nullptr) {
        return;
    }
    const bool enabled = (drawFlags & kDrawEnabled) != 0;
    prepare(main, enabled);
    prepare(overlay, enabled);
    const bool elementDisabled = block != nullptr && (block->flags & FXQTextLayout::kDisabled) != 0;
    const auto draw = [&](FXIcon* picture) {
        if (drawFlags & kDrawShaded) {
            dc.drawIconShaded(picture, px, py);
        } else if ((drawFlags & kDrawSunken) || (state & kDisabled) || elementDisabled) {
            dc.drawIconSunken(picture, px, py);
        } else {
            dc.drawIcon(picture, px, py);
        }
    };
    draw(main);
    if (overlay != nullptr) {
        draw(overlay);
    }
}

Line::Line(FXQTextLayout* layout, int32_t kind, uint32_t options, int32_t thickness,
           int32_t lineWidth, FXQTextLayout::Block* block, FXColor first, FXColor second)
    : simpleprimitive(layout),
      lineWidth(lineWidth),
      thickness(thickness),
      options(options),
      first(first),
      second(second),
      kind(kind) {
    this->block = block;
}

int32_t Line::getWidth() const {
    return block != nullptr ? block->width : static_cast<int32_t>(0x80000000u);
}

void Line::span(int32_t px, int32_t pw, int32_t& lx, int32_t& lw) const {
    lx = px;
    lw = pw;
    if (block == nullptr) {
        return;
    }
    lw = block->w;
    if (lineWidth != 0) {
        lw = (options & kPercentWidth)
                 ? static_cast<int32_t>(static_cast<int64_t>(block->w) * lineWidth / 100)
                 : lineWidth;
    }
    if (block->alignment & 0x2) {
        lx = block->x + (block->w - lw) / 2;
    } else if (block->alignment & 0x1) {
        lx = block->x + (block->w - lw);
    } else {
        lx = block->x;
    }
}

void Line::paint(FXDC& dc, int32_t px, int32_t py, uint32_t) {
    int32_t lx = 0;
    int32_t lw = 0;
    span(px, width, lx, lw);
    const FXColor saved = dc.getForeground();
    if (first != 0) {
        dc.setForeground(first);
    }
    switch (kind) {
        case kGradient:
            fxfillGradient(&dc, rect(lx, py, lw, thickness), 0);
            break;
        case kCycleGradient: {
            const FXColor fore = dc.getForeground();
            const FXColor back = dc.getBackground();
            const int32_t half = lw / 2;
            dc.setForeground(back);
            dc.setBackground(fore);
            fxfillGradient(&dc, rect(lx, py, half, thickness), 0);
            dc.setForeground(fore);
            dc.setBackground(back);
            fxfillGradient(&dc, rect(lx + half, py, half, thickness), 0);
            break;
        }
        case kSunken:
            dc.setForeground(second);
            dc.drawLine(lx, py, lx + lw, py);
            dc.setForeground(first);
            dc.drawLine(lx, py + 1, lx + lw, py + 1);
            break;
        default:
            dc.fillRectangle(lx, py, lw, thickness);
            break;
    }
    dc.setForeground(saved);
}

VerticalPad::VerticalPad(FXQTextLayout* layout, FXQTextLayout::Block* block, int32_t amount)
    : simpleprimitive(layout), amount(amount) {
    this->block = block;
}

int32_t VerticalPad::getWidth() const {
    return block != nullptr ? block->width : static_cast<int32_t>(0x80000000u);
}

int32_t VerticalPad::getHeight() const {
    if (layout != nullptr && block != nullptr) {
        return FXQTextLayout::scaled(amount, layout->unitY(block));
    }
    return amount;
}

Control::Control(FXQTextLayout* layout, FXWindow* window) : primitive(layout), window(window) {
    // A control stands in the flow of text like a picture: visible, at its default size.
    flags = 0x4;
}

Control::~Control() {
    delete window;
}

int32_t Control::getDefaultWidth() const {
    return window != nullptr ? window->getDefaultWidth() : 0;
}

int32_t Control::getDefaultHeight() const {
    return window != nullptr ? window->getDefaultHeight() : 0;
}

void Control::create() {
    if (window != nullptr && !window->isCreated()) {
        window->create();
    }
}

void Control::destroy() {
    if (window != nullptr) {
        window->destroy();
        delete window;
        window = nullptr;
    }
}

void Control::place(int32_t px, int32_t py, int32_t pw, int32_t ph) {
    primitive::place(px, py, pw, ph);
    if (window != nullptr) {
        window->position(px, py, pw, ph);
    }
}

bool Control::isTransparent() const {
    return window != nullptr && window->isWindowless();
}

void Control::paint(FXDC& dc, int32_t px, int32_t py, uint32_t) {
    if (window == nullptr) {
        return;
    }
    dc.moveOrigin(px, py);
    window->drawDefault(&dc, rect(0, 0, window->getWidth(), window->getHeight()));
    dc.moveOrigin(-px, -py);
}
