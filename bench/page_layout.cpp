// Rich-text layout of a long page at 800 pixels, measuring included, beside measuring the same
// text pieces with FXFont::getTextWidth alone; and a relayout at 600 pixels beside that first
// layout.
//
// The page: 2,000 paragraphs of a few sentences each, then a table of 200 rows of three cells,
// measured with the fixed face ("Courier") of the font container. The peer asks the font for the
// width of every piece the layout measures (each run's text, cut where the format changes).
// Figures are seconds, best of several rounds, and their ratios.
#include <cstdio>
#include <string>

#include "bench/measure.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

constexpr int kRounds = 5;

class CourierPage : public FXQTextLayout {
public:
    CourierPage(FXApp* app, FXFont* font) : FXQTextLayout(nullptr, 0, app), font(font) {}
    FXFont* fontFor(const FormatState&) override { return font; }
    FXFont* defaultFont() const override { return font; }
    FXFont* font;
};

FXString page() {
    static const char* const kWords[] = {"disk",   "partition", "copy", "the",    "volume", "boot",
                                         "sector", "resize",    "a",    "system", "of",     "NTFS"};
    std::u16string text;
    unsigned seed = 97;
    const auto word = [&] {
        seed = seed * 1103515245u + 12345u;
        const char* w = kWords[(seed >> 16) % 12];
        return std::u16string(w, w + std::char_traits<char>::length(w));
    };
    for (int p = 0; p < 2000; ++p) {
        text += u"<p>";
        for (int i = 0; i < 40; ++i) {
            text += word() + (i % 9 == 8 ? u". " : u" ");
        }
        text += u"</p>";
    }
    text += u"<table cellpadding=2 cellspacing=1>";
    for (int r = 0; r < 200; ++r) {
        text += u"<tr><td>" + word() + u" " + word() + u"</td><td>" + word() + u"</td><td>" +
                word() + u" " + word() + u" " + word() + u"</td></tr>";
    }
    text += u"</table>";
    return FXString(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

int main() {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(32, 640, 480));
    FXFontDesc desc;
    desc.setFace(FXString(u"courier"));
    desc.size = 140;
    desc.weight = 400;
    desc.slant = 1;
    desc.flags = 1;
    FXFontDevice font(&screen.app, desc);
    font.create();
    CourierPage layout(&screen.app, &font);
    layout.setText(page());

    double first = 1e30;
    double again = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        first = std::min(first, Bench::Seconds([&] { layout.layout(800, 0, true); }));
        again = std::min(again, Bench::Seconds([&] { layout.layout(600, 0); }));
    }
    // The peer: the same pieces measured by the font alone.
    const FXString& text = layout.flatText();
    const auto& snapshots = layout.snapshots();
    double measured = 1e30;
    int64_t sum = 0;
    for (int round = 0; round < kRounds; ++round) {
        measured = std::min(
            measured, Bench::Seconds([&] {
                for (const auto& run : layout.runs()) {
                    int32_t position = run.start;
                    while (position < run.end) {
                        auto next = snapshots.upper_bound(position);
                        const int32_t end =
                            next != snapshots.end() ? std::min(next->first, run.end) : run.end;
                        sum += font.getTextWidth(text.text() + position,
                                                 static_cast<uint32_t>(end - position));
                        position = end;
                    }
                }
            }));
    }
    Bench::Touch(&sum);
    std::printf("page layout: %zu runs, %zu lines\n", layout.runs().size(), layout.lines().size());
    std::printf(
        "first layout at 800 (measuring included): %.4f s; text widths alone: %.4f s; "
        "ratio %.2f (at most 2)\n",
        first, measured, first / measured);
    std::printf("relayout at 600: %.4f s; ratio to the first layout %.2f (at most 0.5)\n", again,
                again / first);
    return 0;
}
