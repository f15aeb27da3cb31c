// The explorer packer's repaint on the in-memory framebuffer (1024 x 768, 32 bits): a packer of
// 1000 x 26 whose skin background is rendered already is exposed whole; the peer copies the same
// region of the same background image to the packer's window through one FXDC made for the
// whole window. Figures are exposures per second, best of several rounds, and their time ratio
// (at most 1.2). The first paint, which renders the background from the skin, is timed too, in
// milliseconds and as a multiple of a cached repaint.
#include <cstdio>

#include "bench/measure.h"
#include "bench/screen_settle.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/explorer/fxq_explorer_packer.h"

namespace {

constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 26;
constexpr int kRounds = 9;
constexpr int kPasses = 400;

double Rate(const std::function<void()>& pass) {
    return Bench::BestRate(1, kRounds, kPasses, pass);
}

}  // namespace

int main() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 1024, 768));
    auto* packer = new FXQExplorerPacker(screen.root, 0, 0, 0, kWidth, kHeight);
    packer->create();
    packer->show();
    packer->position(10, 10, kWidth, kHeight);
    packer->layout();
    const FXRectangle whole{0, 0, kWidth, kHeight};
    // The first paint renders the background at this size.
    const double first = Bench::Seconds([&] { packer->paintRegion(whole); });
    Bench::SettleScreen(screen);
    FXImage* background = packer->getBackground();
    if (background == nullptr || packer->backgroundRenders() != 1) {
        std::fprintf(stderr, "explorer packer: no background after the first paint\n");
        return 1;
    }
    const double ours = Rate([&] { packer->paintRegion(whole); });
    const double peer = Rate([&] {
        FXPaintDevice* dc = FXPaintDevice::beginWindowRect(packer, whole);
        dc->drawImagePart(whole, background, 0, 0);
        FXPaintDevice::endAndDelete(dc);
    });
    if (packer->backgroundRenders() != 1) {
        std::fprintf(stderr, "explorer packer: the background was rendered again\n");
        return 1;
    }
    std::printf(
        "explorer packer %dx%d, cached background exposed: %.0f/s, FXDC drawImagePart %.0f/s, "
        "time ratio %.3f (at most 1.2)\n",
        kWidth, kHeight, ours, peer, peer / ours);
    std::printf("explorer packer first paint (skin rendered): %.3f ms, %.1f cached repaints\n",
                first * 1000, first * ours);
    delete packer;
    return 0;
}
