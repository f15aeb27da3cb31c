#include "widgetlib/FXQTextLayout/testing/page_exercise.h"

#include <algorithm>

#include "graphics/image/gr_image.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

constexpr int32_t kW = 300;
constexpr int32_t kH = 200;

// A device over an image that takes any font (the pages of the tests measure with fonts that
// have no glyphs to draw) and composes nothing off screen (no display is open for images).
class AnyFontDevice : public FXPaintDevice {
public:
    explicit AnyFontDevice(FXIcon* image) : FXPaintDevice(image, false) {}
    void setTextFont(FXFont* font) override { font_ = font; }
    bool hasCapability(uint32_t capability) override {
        return capability != 3 && FXPaintDevice::hasCapability(capability);
    }
    void beginPage() override { ++pages; }
    int pages = 1;
};

// A small generator of points (a linear congruential step).
struct Points {
    uint64_t state;
    int32_t next(int32_t range) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int32_t>((state >> 33) % static_cast<uint64_t>(range));
    }
};

}  // namespace

std::string exercisePage(FXApp* app, FXQTextLayout& layout, uint64_t seed) {
    layout.layout(kW, kH);
    layout.setViewRect(0, 0, kW, kH);
    // An icon over an image of its own, so that no display needs to be open.
    FXIcon image(app, nullptr, 0, IMAGE_ALPHA, kW, kH);
    image.attach(new GrImage(kW, kH, kGrImageAlpha));
    AnyFontDevice dc(&image);
    if (!dc.begin(FXRectangle{})) {
        return "no device over the image";
    }
    const int32_t height = std::max(layout.getContentHeight(), 1);
    const int32_t length = layout.flatText().length();
    Points points{seed};
    const auto paint = [&](bool transparent) {
        const int32_t sy = points.next(std::max(height - kH, 1));
        layout.setScrollOffset(0, sy);
        dc.setOrigin(0, -sy);
        layout.paint(dc, FXQTextLayout::PageRect{0, sy, kW, kH}, transparent, 0);
        dc.setOrigin(0, 0);
        dc.clearClipRegion();
    };
    paint(false);
    for (int i = 0; i < 8; ++i) {
        const int32_t x = points.next(kW + 20) - 10;
        const int32_t y = points.next(height + 20) - 10;
        const int32_t index = layout.textIndexAt(x, y);
        if (index < 0 || index > length) {
            return "textIndexAt out of the text: " + std::to_string(index);
        }
        int32_t px = 0, py = 0;
        layout.getPositionOfIndex(index, px, py, 3);
        layout.styleAt(x, y);
        layout.findLinkAt(x, y);
        layout.findTipAt(x, y);
        layout.findAnchorBlockAt(x, y);
        layout.hover(x, y);
        switch (points.next(4)) {
            case 0: layout.clickAt(x, y); break;
            case 1: layout.extendSelectionTo(x, y); break;
            case 2: layout.selectWordAt(x, y); break;
            default: layout.selectElementAt(x, y); break;
        }
        if (layout.selectionStart() > layout.selectionEnd()) {
            return "selection ends out of order";
        }
        layout.focusNext(points.next(2) == 1);
        layout.findFocusable(-1, 1u << points.next(4), 2);
        FXQTextLayout::PageRect rect;
        layout.getFocusRect(rect);
        paint(points.next(2) == 1);
    }
    layout.setFocusDirection(FXQTextLayout::kFocusDown, 2);
    layout.getText();
    layout.getSelectedText();
    layout.clearActive();
    layout.hover(-1, 0);
    paint(false);
    // Page by page onto the image; the page's own layout comes back afterwards.
    dc.setClipRegion(FXRegion(0, 0, kW, kH));
    layout.paintPages(dc);
    dc.end();
    return "";
}
