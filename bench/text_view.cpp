// The text view on the in-memory framebuffer (800 x 600, 32 bits).
//
// 1. The start-page fixture in a view of 800 x 600 repainted whole, beside the same fills,
//    gradients and text runs drawn straight through FXDC from the laid-out records (block
//    rectangles with their back and gradient colours, every run of every line in its font) on a
//    window device of the same view.
// 2. A long page (3,000 lines) scrolled down by one line and painted, beside a full repaint of
//    the viewport at the same place, both through the event loop's update pass.
// Figures are repaints per second, best of several rounds, and their ratios.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/measure.h"
#include "bench/screen_settle.h"
#include "common/xml/xml_parse.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/fx_skin_paint.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"

#ifndef BENCH_SOURCE_DIR
#define BENCH_SOURCE_DIR "."
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kRounds = 7;
constexpr int kPasses = 20;

double Rate(const std::function<void()>& pass) {
    return Bench::BestRate(1, kRounds, kPasses, pass);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The laid-out records drawn directly: backgrounds and gradients of the blocks, then the runs.
void DrawRecords(FXQTextLayout& layout, FXDC* dc, const FXQTextLayout::Block& block) {
    const FXColor back = block.backColor.color();
    const FXColor gradient = block.gradientColor.color();
    const FXRectangle rect{block.x, block.y, block.w, block.h};
    if (gradient != 0 && back != 0) {
        dc->setForeground(back);
        dc->setBackground(gradient);
        fxfillGradient(dc, rect, (block.flags & FXQTextLayout::kVerticalGradient) != 0 ? 1 : 0);
    } else if (back != 0) {
        dc->setForeground(back);
        dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    for (const auto& child : block.children) {
        DrawRecords(layout, dc, child);
    }
}

void DrawRuns(FXQTextLayout& layout, FXDC* dc) {
    const FXString& text = layout.flatText();
    const auto& runs = layout.runs();
    dc->setForeground(0xFF000000);
    for (const auto& line : layout.lines()) {
        const int32_t baseline = line.bottom - line.height + line.baseline;
        for (int32_t i = line.firstRun; i <= line.lastRun && i < static_cast<int32_t>(runs.size());
             ++i) {
            const auto& run = runs[static_cast<size_t>(i)];
            if ((run.flags & (FXQTextLayout::Run::kBlank | FXQTextLayout::Run::kObject)) != 0 ||
                run.end <= run.start) {
                continue;
            }
            FXFont* font = layout.fontFor(layout.stateAt(run.start));
            dc->setTextFont(font != nullptr ? font : layout.defaultFont());
            dc->drawText(run.x, baseline, text.text() + run.start,
                         static_cast<uint32_t>(run.end - run.start));
        }
    }
}

void StartPage() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, kWidth, kHeight));
    // The application's fonts, as its create makes them.
    screen.app.create();
    auto* shell = new FXShell(&screen.app, 0, 0, 0, kWidth, kHeight);
    auto* view = new FXQTextView(shell, nullptr, 0, VSCROLLER_NEVER | HSCROLLER_NEVER);
    shell->create();
    shell->show();
    view->position(0, 0, kWidth, kHeight);
    XmlRoot root;
    const std::string fixture = ReadFile(std::string(BENCH_SOURCE_DIR) +
                                         "/widgetlib/FXQTextLayout/testdata/start_page.xml");
    MemoryXmlInput input(fixture);
    int line = 0, column = 0;
    if (!XmlParse(root, input, line, column) || !root) {
        std::printf("start page: the fixture does not parse (%d:%d)\n", line, column);
        return;
    }
    const XmlNode* page = root->findChildWith("vad:text", "id", u"local_tasks");
    if (page == nullptr || !view->setContent(page)) {
        std::printf("start page: no page\n");
        return;
    }
    view->show();
    Bench::SettleScreen(screen);
    FXQTextLayout& layout = *view->getLayout();
    const FXRectangle whole{0, 0, kWidth, kHeight};
    const double ours = Rate([&] { view->paintRegion(whole); });
    const double peer = Rate([&] {
        FXPaintDevice* dc = FXPaintDevice::beginWindowRect(view, whole);
        dc->setForeground(layout.getBackColor().color());
        dc->fillRectangle(0, 0, kWidth, kHeight);
        dc->moveOrigin(view->getMarginLeft(), view->getMarginTop());
        DrawRecords(layout, dc, layout.root());
        DrawRuns(layout, dc);
        dc->moveOrigin(-view->getMarginLeft(), -view->getMarginTop());
        FXPaintDevice::endAndDelete(dc);
    });
    std::printf("start page at %d x %d: %zu runs, %zu lines\n", kWidth, kHeight,
                layout.runs().size(), layout.lines().size());
    std::printf(
        "repaint of the view: %.0f/s; records drawn through FXDC: %.0f/s; time ratio "
        "%.2f (at most 2)\n",
        ours, peer, peer / ours);
    delete shell;
}

void Scrolling() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, kWidth, kHeight));
    // The application's fonts, as its create makes them.
    screen.app.create();
    auto* shell = new FXShell(&screen.app, 0, 0, 0, kWidth, kHeight);
    auto* view = new FXQTextView(shell);
    shell->create();
    shell->show();
    view->position(0, 0, kWidth, kHeight);
    std::u16string text;
    for (int i = 0; i < 3000; ++i) {
        text += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                u" of a long page, scrolled one line at a time\n";
    }
    (void)view->setText(FXString(text.data(), static_cast<int32_t>(text.size())));
    view->show();
    Bench::SettleScreen(screen);
    const int32_t step = view->verticalScrollBar()->getLine();
    int32_t x = 0;
    int32_t y = 0;
    const double ours = Rate([&] {
        view->getPosition(x, y);
        view->setPosition(x, y - step);
        Bench::SettleScreen(screen);
    });
    const double peer = Rate([&] {
        view->update(0, 0, view->viewportWidth(), view->viewportHeight());
        Bench::SettleScreen(screen);
    });
    std::printf("long page: %zu lines, line step %d\n", view->getLayout()->lines().size(), step);
    std::printf(
        "scroll by one line: %.0f/s; full repaint of the viewport: %.0f/s; time ratio "
        "%.2f (at most 0.3)\n",
        ours, peer, peer / ours);
    delete shell;
}

}  // namespace

int main() {
    StartPage();
    Scrolling();
    return 0;
}
