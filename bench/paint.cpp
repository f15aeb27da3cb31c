// Window painting on the in-memory framebuffer (1024 x 768, 32 bits), beside the plain copies
// and fills the same pictures take.
//
// 1. A buffered window of 640 x 480 whose back buffer is valid is exposed whole: the paint pass
//    makes a window device and copies the rectangle from the buffer. The peer is
//    GrContext::drawImage of the same rectangle from the same image on a screen context of the
//    window's surface, made once.
// 2. A composite of 640 x 480 with 24 windowless children (a grid of 6 x 4, each 100 x 110) is
//    exposed whole without a device: it composes the picture in a temporary image and copies it
//    to the screen once. The peer draws the composite and its children directly on one window
//    device, each child at its place.
// Figures are exposures per second, best of several rounds, and their ratio.
#include <cstdio>
#include <vector>

#include "bench/measure.h"
#include "bench/screen_settle.h"
#include "graphics/context/gr_context.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int kRounds = 9;
constexpr int kPasses = 200;

// Fills what it is asked to paint with its colour, windowless or not.
class Filled : public FXWindow {
public:
    Filled(FXWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, FXColor colour)
        : FXWindow(parent, 0, x, y, w, h), colour(colour) {}
    void drawDefault(FXDC* dc, const FXRectangle& r) override {
        dc->setForeground(colour);
        dc->fillRectangle(r.x, r.y, r.w, r.h);
    }
    FXColor colour;
};

class FilledComposite : public FXComposite {
public:
    FilledComposite(FXWindow* parent, int32_t w, int32_t h) : FXComposite(parent, 0, 0, 0, w, h) {}
    void drawDefault(FXDC* dc, const FXRectangle& r) override {
        dc->setForeground(0xFF404040);
        dc->fillRectangle(r.x, r.y, r.w, r.h);
    }
};

double Rate(const std::function<void()>& pass) {
    return Bench::BestRate(1, kRounds, kPasses, pass);
}

void Buffered() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 1024, 768));
    auto* window = new Filled(screen.root, 100, 100, kWidth, kHeight, 0xFF20C020);
    window->setFlags(FLAG_BUFFERED);
    window->create();
    window->show();
    Bench::SettleScreen(screen);
    const FXRectangle whole{0, 0, kWidth, kHeight};
    window->paintRegion(whole);
    const double ours = Rate([&] { window->paintRegion(whole); });
    GrContext* context = GrWindowContext(window->surface());
    const GrImage& image = *window->backBuffer()->image();
    const double peer = Rate([&] {
        context->drawImage(GrRect{0, 0, kWidth, kHeight}, image, 0, 0);
    });
    delete context;
    std::printf(
        "buffered window, valid buffer exposed: %.0f/s, GrContext::drawImage %.0f/s, "
        "time ratio %.3f (at most 1.2)\n",
        ours, peer, peer / ours);
}

void Composite() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 1024, 768));
    auto* box = new FilledComposite(screen.root, kWidth, kHeight);
    box->setFlags(FLAG_WINDOWLESS_CHILDREN);
    std::vector<Filled*> children;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 6; ++column) {
            children.push_back(
                new Filled(box, 5 + column * 105, 5 + row * 118, 100, 110,
                           0xFF000000 | static_cast<FXColor>(row * 0x402010 + column * 0x001828)));
        }
    }
    box->create();
    box->show();
    for (Filled* child : children) {
        child->show();
    }
    Bench::SettleScreen(screen);
    const FXRectangle whole{0, 0, kWidth, kHeight};
    const double ours = Rate([&] { box->paintRegion(whole); });
    const double peer = Rate([&] {
        FXPaintDevice* dc = FXPaintDevice::beginWindowRect(box, whole);
        box->drawDefault(dc, whole);
        for (Filled* child : children) {
            dc->setOrigin(child->getX(), child->getY());
            child->drawDefault(dc, FXRectangle{0, 0, static_cast<int16_t>(child->getWidth()),
                                               static_cast<int16_t>(child->getHeight())});
        }
        dc->setOrigin(0, 0);
        FXPaintDevice::endAndDelete(dc);
    });
    std::printf(
        "composite of %zu windowless children exposed: %.0f/s, drawn directly %.0f/s, "
        "time ratio %.3f\n",
        children.size(), ours, peer, peer / ours);
}

}  // namespace

int main() {
    Buffered();
    Composite();
    return 0;
}
