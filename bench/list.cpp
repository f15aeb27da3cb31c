// Lists on the in-memory framebuffer (1024 x 768, 32 bits).
//
// 1. A list of 100,000 items, 300 x 400, painted whole at its top and scrolled to its middle,
//    beside the same rows drawn straight through a window device (fill the row, draw the label
//    at the row's baseline) for the same rectangle. Figures: exposures per second, best of
//    several rounds, and the time ratio (at most 1.5).
// 2. Appending items: the time per item when the list grows to 1,000 and to 100,000 items
//    (at most 2 times the first at the second).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"

namespace {

constexpr int32_t kWidth = 300;
constexpr int32_t kHeight = 400;
constexpr int kRounds = 7;
constexpr int kPasses = 100;

FXString Label(int32_t i) {
    const std::string text = "Item " + std::to_string(i) + " of the list";
    return FXString(text.c_str(), "UTF-8");
}

void Settle(ToolkitTesting::AppOnScreen& screen) {
    screen.app.core()->refresh();
    while (screen.app.core()->updatePass()) {
    }
    screen.Settle();
}

void Painting() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 1024, 768));
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 1024, 768);
    auto* list = new FXList(shell, 0, nullptr, 0, VSCROLLER_NEVER | HSCROLLER_NEVER);
    for (int32_t i = 0; i < 100000; ++i) {
        list->appendItem(Label(i));
    }
    shell->create();
    shell->show();
    list->position(10, 10, kWidth, kHeight);
    Settle(screen);
    const FXRectangle whole{0, 0, kWidth, kHeight};
    FXFont* font = list->getFont();
    for (const int32_t top : {0, 50000}) {
        list->setPosition(0, -top * list->getListHeight());
        Settle(screen);
        const double ours = Bench::BestRate(1, kRounds, kPasses, [&] { list->paintRegion(whole); });
        const int32_t lh = list->getListHeight();
        const double peer = Bench::BestRate(1, kRounds, kPasses, [&] {
            FXPaintDevice* dc = FXPaintDevice::beginWindowRect(list, whole);
            dc->setTextFont(font);
            for (int32_t row = 0; row * lh < kHeight; ++row) {
                const FXString label = list->getItemText(top + row);
                dc->setForeground(list->getBackColor());
                dc->fillRectangle(0, row * lh, kWidth, lh);
                dc->setForeground(list->getTextColor());
                dc->drawText(3, row * lh + 2 + font->getFontAscent(), label.text(),
                             static_cast<uint32_t>(label.length()));
            }
            FXPaintDevice::endAndDelete(dc);
        });
        std::printf(
            "100,000-item list painted at row %d: %.0f/s, rows through FXDC %.0f/s, "
            "time ratio %.3f (at most 1.5)\n",
            top, ours, peer, peer / ours);
    }
    delete shell;
}

void Appending() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 1024, 768));
    std::vector<double> perItem;
    for (const int32_t count : {1000, 100000}) {
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 1024, 768);
        auto* list = new FXList(shell);
        shell->create();
        const double seconds = Bench::Seconds([&] {
            for (int32_t i = 0; i < count; ++i) {
                list->appendItem(Label(i));
            }
        });
        perItem.push_back(seconds / count);
        delete shell;
    }
    std::printf(
        "appending: %.3f us per item at 1,000, %.3f us at 100,000, ratio %.2f "
        "(at most 2)\n",
        perItem[0] * 1e6, perItem[1] * 1e6, perItem[1] / perItem[0]);
}

}  // namespace

int main() {
    Painting();
    Appending();
    return 0;
}
