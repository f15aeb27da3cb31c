// The icon list on the in-memory framebuffer (1024 x 768, 32 bits): a DETAILS list of 10,000
// items over a scripted browser, 400 x 400 with its header, painted whole at its top and at its
// end, beside the same rows drawn straight through a window device (fill each row, draw its
// name and its details at the columns' places). Figures: paints per second, best of several
// rounds, and the time ratio (at most 2). Then one-line scrolls (down, a row at a time, with
// the blit and the exposed row painted): scrolls per second beside full paints per second.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 400;
constexpr int kItems = 10000;
constexpr int kRounds = 7;
constexpr int kPasses = 40;

void Settle(WidgetlibTesting::QuelmarOnScreen& screen) {
    for (int i = 0; i < 2; ++i) {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
        screen.Settle();
    }
}

// The rows of the viewport drawn by hand: what the list's painting comes down to.
struct Row {
    FXString name;
    FXString details;
};

std::vector<Row> RowsFrom(FXQIconList* list, int32_t first, int32_t count) {
    std::vector<Row> rows;
    auto it = list->begin();
    for (int32_t i = 0; i < first && !it.atEnd(); ++i) {
        ++it;
    }
    for (int32_t i = 0; i < count && !it.atEnd(); ++i, ++it) {
        auto* item = static_cast<FXQIconItem*>(*it);
        rows.push_back({item->getText(0), item->getText(FXQIconList::COLUMN_KEY_DETAILS)});
    }
    return rows;
}

void PaintRowsDirectly(FXQIconList* list, const std::vector<Row>& rows) {
    const int32_t rowHeight = list->getItemHeight();
    const int32_t top = list->getHeader()->getHeight();
    FXFont* font = list->getFont();
    const int32_t nameX = list->getColumnOffset(0);
    const int32_t detailsX = list->getColumnOffset(FXQIconList::COLUMN_KEY_DETAILS);
    FXPaintDevice* dc = FXPaintDevice::beginWindowRect(list, FXRectangle{0, 0, kWidth, kHeight});
    dc->setTextFont(font);
    for (size_t row = 0; row < rows.size(); ++row) {
        const int32_t y = top + static_cast<int32_t>(row) * rowHeight;
        dc->setForeground(list->getStyleColor(FXQIconList::COLOR_BACK));
        dc->fillRectangle(0, y, kWidth, rowHeight);
        dc->setForeground(list->getStyleColor(FXQIconList::COLOR_TEXT));
        const int32_t baseline =
            y + (rowHeight - font->getFontHeight()) / 2 + font->getFontAscent();
        dc->drawText(nameX + 4, baseline, rows[row].name.text(),
                     static_cast<uint32_t>(rows[row].name.length()));
        dc->drawText(detailsX + 4, baseline, rows[row].details.text(),
                     static_cast<uint32_t>(rows[row].details.length()));
    }
    FXPaintDevice::endAndDelete(dc);
}

}  // namespace

int main() {
    WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(32, 1024, 768));
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 1024, 768);
    auto browser = ViewsTesting::MakeScriptedBrowser(&screen.app);
    auto* list = new FXQIconList(shell, browser, ICONLIST_DEFAULT_COLUMNS | HSCROLLER_NEVER);
    const int folder = browser->add(0, true);
    for (int i = 0; i < kItems; ++i) {
        browser->add(folder, false, 0, i);
    }
    const std::unique_ptr<ViewsTesting::ScriptItem> listed(browser->make(folder));
    browser->setCurrentFolder(listed.get(), false);
    list->addViewStyle(FXQIconList::VIEW_DETAILS);
    shell->create();
    shell->show();
    list->position(0, 0, kWidth, kHeight);
    Settle(screen);
    const FXRectangle whole{0, 0, kWidth, kHeight};
    const int32_t rowHeight = list->getItemHeight();
    const int32_t rows = (kHeight - list->getHeader()->getHeight()) / rowHeight;
    // Where the last item lies in the content: its rows must be reachable.
    FXQBrowserView::iterator last = list->begin();
    for (int i = 1; i < kItems; ++i) {
        ++last;
    }
    std::printf("content height %d, last row at y %d of its group\n", list->getContentHeight(),
                (*last)->getY());
    for (const int32_t first : {0, kItems - rows}) {
        list->setPosition(0, -first * rowHeight);
        Settle(screen);
        const double ours = Bench::BestRate(1, kRounds, kPasses, [&] { list->paintRegion(whole); });
        const std::vector<Row> shown = RowsFrom(list, first, rows + 1);
        const double peer =
            Bench::BestRate(1, kRounds, kPasses, [&] { PaintRowsDirectly(list, shown); });
        std::printf(
            "10,000-item DETAILS list painted at row %d: %.0f/s, rows through FXDC "
            "%.0f/s, time ratio %.3f (at most 2)\n",
            first, ours, peer, peer / ours);
    }
    list->setPosition(0, 0);
    Settle(screen);
    int32_t line = 0;
    const double scrolls = Bench::BestRate(1, kRounds, kPasses, [&] {
        // Down a row at a time over the first hundred rows, then from the top again.
        line = (line + 1) % 100;
        list->setPosition(0, -line * rowHeight);
        Settle(screen);
    });
    const double paints = Bench::BestRate(1, kRounds, kPasses, [&] { list->paintRegion(whole); });
    std::printf(
        "one-line scrolls: %.0f/s (blit and the exposed row), full paints %.0f/s, "
        "a scroll costs %.3f of a paint\n",
        scrolls, paints, paints / scrolls);
    delete shell;
    return 0;
}
