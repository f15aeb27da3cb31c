// The browser view on the in-memory framebuffer (32 bits), its items the terminals' placeholder
// drawing (a red cell with a green outline) in a grid of 20 x 20 cells, twenty to a row, in a
// 400 x 300 view over a scripted browser.
//
// 1. A small dirty rectangle (30 x 16, over parts of two cells) repainted in a view of 10,000 items
// against the same in a
//    view of 10 items: the paint walk stops once the rectangle is painted, so its cost must not
//    grow with the number of items (time ratio at most 2). Measured with the view at its top
//    and scrolled to its middle, with one group and with a hundred groups of a hundred items.
// 2. A full expose of the 10,000-item view against drawing the same cells and background
//    straight through a window device (time ratio at most 1.5).
#include <cstdio>
#include <string>

#include "bench/measure.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_paint_device.h"
#include "widgetlib/browserview/testing/view_fixture.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kCell = 20;
constexpr int kPerRow = 20;
constexpr int kRounds = 7;

struct Bench1 {
    Bench1(int count, bool grouped)
        : f(VSCROLLER_NEVER | HSCROLLER_NEVER, kWidth, kHeight, kPerRow, kCell, kCell) {
        f.view->byData = grouped;
        const int folder = f.browser->add(0, true);
        for (int i = 0; i < count; ++i) {
            f.browser->add(folder, false, static_cast<uint32_t>(i / 100));
        }
        f.Show(folder);
    }
    void scrollTo(int y) {
        f.view->setPosition(0, -y);
        f.Settle();
    }
    ViewsTesting::ViewFixture f;
};

double PaintRate(FXWindow* window, const FXRectangle& rect, int passes) {
    return Bench::BestRate(1, kRounds, passes, [&] { window->paintRegion(rect); });
}

void SmallRectangle() {
    const FXRectangle dirty{10, 2, 30, 16};
    double few = 0;
    {
        // One application at a time.
        Bench1 small(10, false);
        few = PaintRate(small.f.view, dirty, 2000);
    }
    for (const bool grouped : {false, true}) {
        Bench1 big(10000, grouped);
        for (const int top : {0, 5000}) {
            big.scrollTo(top);
            const double many = PaintRate(big.f.view, dirty, 2000);
            std::printf(
                "30 x 16 dirty rectangle over two cells, %s, content at %d: 10,000 items %.0f/s, "
                "10 items "
                "%.0f/s, time ratio %.3f (at most 2)\n",
                grouped ? "100 groups" : "one group", top, many, few, few / many);
        }
    }
}

void FullExpose() {
    const FXRectangle whole{0, 0, kWidth, kHeight};
    Bench1 big(10000, false);
    for (const int top : {0, 5010}) {
        big.scrollTo(top);
        FXQBrowserView* view = big.f.view;
        int32_t px = 0, py = 0;
        view->getPosition(px, py);
        const double ours = PaintRate(view, whole, 200);
        const double peer = Bench::BestRate(1, kRounds, 200, [&] {
            FXPaintDevice* dc = FXPaintDevice::beginWindowRect(view, whole);
            dc->setClipRectangle(whole);
            const int first = -py / kCell;
            const int rows = 10000 / kPerRow;
            int y = first * kCell + py;
            for (int row = first; row < rows && y < kHeight; ++row, y += kCell) {
                for (int col = 0; col < kPerRow; ++col) {
                    dc->setForeground(0xff0000ff);
                    dc->fillRectangle(col * kCell, y, kCell, kCell);
                    dc->setForeground(0xff00ff00);
                    dc->drawRectangle(col * kCell, y, kCell - 1, kCell - 1);
                }
            }
            if (y < kHeight) {
                dc->setForeground(view->getBackColor());
                dc->fillRectangle(0, y, kWidth, kHeight - y);
            }
            FXPaintDevice::endAndDelete(dc);
        });
        std::printf(
            "full 400 x 300 expose of 10,000 items, content at %d: %.0f/s, the same cells "
            "through FXDC %.0f/s, time ratio %.3f (at most 1.5)\n",
            -py, ours, peer, peer / ours);
    }
}

}  // namespace

int main() {
    SmallRectangle();
    FullExpose();
    return 0;
}
