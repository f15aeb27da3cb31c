// The text view on the stand-in screen, driven through the scripted mouse and the recorded
// console: scroll bars and the passes of its layout, the height cache, coordinates and scrolling,
// link activation (target, verb, anchor), clicks that select, the unselectable option, the
// context menu, tool tips on the manual clock, and the selection and clipboard as a second
// window reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_tooltip.h"
#include "widgetlib/FXQTextLayout/testing/text_view_screen.h"
#include "widgetlib/FXQTextLayout/testing/verb_recorder.h"

namespace {
namespace CORVALEN_UNIT {

// Scan codes of the recorded console.
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanShift = 0x2A;
constexpr uint8_t kScanControl = 0x1D;
constexpr uint8_t kScanC = 0x2E;
constexpr uint8_t kScanExtended = 0xE0;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kRelease = 0x80;

// n lines of "line k" text.
std::string lines(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += "line " + std::to_string(i) + "\n";
    }
    return out;
}

std::u16string text(const FXString& s) {
    return std::u16string(s.text(), static_cast<size_t>(s.length()));
}

// The rich-text view repaints a piece of its text where it shows: shifted by the content offset
// and by the left and top margins.
TEST(FXQTextViewRepaint, UpdateContentRectMarksTheShownPlace) {
    TextViewScreen s;
    s.Show(lines(60), 0, 0, 200, 150);
    s.view->setPosition(0, -40);
    int32_t x = 0;
    int32_t y = 0;
    s.view->getPosition(x, y);
    ASSERT_EQ(y, -40);
    const struct {
        int marginLeft;
        int marginTop;
        FXRectangle content;
        FXRectangle shown;
    } kCases[] = {
        {4, 4, {50, 60, 20, 10}, {54, 24, 20, 10}},
        {10, 0, {35, 45, 7, 9}, {45, 5, 7, 9}},
    };
    for (const auto& c : kCases) {
        s.view->setMargins(c.marginLeft, 4, c.marginTop, 4);
        s.view->setPosition(0, -40);
        s.view->setFlags(FLAG_BUFFERED);
        const FXRegion whole(0, 0, s.view->getWidth(), s.view->getHeight());
        s.view->validRegion() = whole;
        s.view->updateContentRect(c.content);
        FXRegion gone = whole;
        gone -= s.view->validRegion();
        FXRectangle bounds{};
        gone.bounds(bounds);
        EXPECT_EQ(bounds.x, c.shown.x);
        EXPECT_EQ(bounds.y, c.shown.y);
        EXPECT_EQ(bounds.w, c.shown.w);
        EXPECT_EQ(bounds.h, c.shown.h);
        s.view->clearFlags(FLAG_BUFFERED);
    }
}

// Bars appear only for content that does not fit; a vertical bar narrows the layout width and the
// layout runs again, in at most two passes.
TEST(FXQTextViewLayout, BarsAndPasses) {
    const struct {
        const char* name;
        std::string markup;
        bool horizontal;
        bool vertical;
    } kCases[] = {
        {"fits", "short text", false, false},
        {"tall", lines(40), false, true},
        {"wide", "<nobr>" + std::string(60, 'w') + "</nobr>", true, false},
        {"both", "<nobr>" + std::string(60, 'w') + "</nobr>\n" + lines(40), true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TextViewScreen s;
        s.Show(c.markup, 0, 0, 200, 150);
        EXPECT_EQ(s.view->horizontalScrollBar()->shown(), c.horizontal);
        EXPECT_EQ(s.view->verticalScrollBar()->shown(), c.vertical);
        EXPECT_LE(s.view->lastLayoutPasses(), 2);
        EXPECT_GE(s.view->lastLayoutPasses(), 1);
        const int32_t bar = c.vertical ? s.view->verticalScrollBar()->getDefaultWidth() : 0;
        EXPECT_EQ(s.view->getStoredLayoutWidth(), 200 - 8 - bar);
        EXPECT_EQ(s.view->getLayoutWidth(200), 200 - 8 - bar);
        // The line steps: the font's height and the width of a space.
        EXPECT_EQ(s.view->verticalScrollBar()->getLine(), s.lineHeight);
        EXPECT_EQ(s.view->horizontalScrollBar()->getLine(), s.advance);
    }
}

// The default height of a width is answered from the cache without a layout; recalc empties the
// cache, and the next question lays the page out again.
TEST(FXQTextViewLayout, HeightCache) {
    TextViewScreen s;
    s.Show(lines(5), 0, 0, 200, 150);
    const int32_t first = s.view->getDefaultHeight(120);
    EXPECT_EQ(first, 5 * s.lineHeight + 8);
    EXPECT_EQ(s.view->lookupHeight(120), first);
    const uint64_t runs = s.view->layoutRuns();
    EXPECT_EQ(s.view->getDefaultHeight(120), first);
    EXPECT_EQ(s.view->layoutRuns(), runs);
    s.view->recalc();
    EXPECT_EQ(s.view->lookupHeight(120), -1);
    EXPECT_EQ(s.view->getDefaultHeight(120), first);
    EXPECT_GT(s.view->layoutRuns(), runs);
    // 16 entries, written in a ring: the 17th width pushes out the first.
    s.view->clearCache();
    for (int32_t w = 1; w <= 17; ++w) {
        s.view->storeHeight(w, w * 10);
    }
    EXPECT_EQ(s.view->lookupHeight(1), -1);
    EXPECT_EQ(s.view->lookupHeight(2), 20);
    EXPECT_EQ(s.view->lookupHeight(17), 170);
}

// The default width is the unbounded layout's width plus the margins; the narrowest width is
// cached.
TEST(FXQTextViewLayout, DefaultAndNarrowestWidth) {
    TextViewScreen s;
    s.Show("aaaa bbbbbbbb cc", 0, 0, 60, 150);
    EXPECT_EQ(s.view->getDefaultWidth(), 16 * s.advance + 8);
    EXPECT_EQ(s.view->getWidthForHeight(0), 8 * s.advance + 8);
    // The view is back at its own width afterwards.
    EXPECT_EQ(s.view->getStoredLayoutWidth(), s.view->getLayoutWidth(60));
}

TEST(FXQTextViewCoordinates, MakeRectVisibleNearEdgeWins) {
    TextViewScreen s;
    s.Show(lines(60), 0, 0, 200, 150);
    const int32_t vh = s.view->viewportHeight();
    const struct {
        int32_t y1, y2;
        int32_t expect;
    } kCases[] = {
        {0, 10, 0},                       // already visible
        {300, 312, -(312 + 4 - vh)},      // far edge brought in
        {300, 300 + 2 * vh, -(300 + 4)},  // larger than the viewport: the near edge wins
    };
    for (const auto& c : kCases) {
        s.view->setPosition(0, 0);
        s.view->makeRectVisible(0, c.y1, 10, c.y2, true);
        int32_t x = 0;
        int32_t y = 0;
        s.view->getPosition(x, y);
        EXPECT_EQ(y, c.expect) << c.y1;
    }
    int32_t x = 10;
    int32_t y = 10;
    s.view->viewToContent(x, y);
    s.view->contentToView(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
}

// A click on a link: the target is offered the link text first; a link it does not take runs
// as a verb; a link that is no verb jumps to its anchor.
TEST(FXQTextViewLinks, TargetThenVerbThenAnchor) {
    const std::string page = "<a verb=go_on>Go</a> <a verb=end>End</a>\n" + lines(50) +
                             "<anchor name=end>the end</anchor>";
    // The target takes it: nothing else runs.
    {
        TextViewScreen s;
        s.Show(page, 0, 0, 200, 150);
        s.target.answer = [](uint32_t type, uint32_t) { return type == SEL_COMMAND ? 1 : 0; };
        recordVerbs(*s.layout);
        recordedVerbs().clear();
        s.Click(4 + s.advance / 2, 4 + s.lineHeight / 2);
        ASSERT_EQ(s.target.commands().size(), 1u);
        EXPECT_EQ(s.target.commands()[0].id, 7u);
        EXPECT_EQ(s.target.commands()[0].text, u"go_on");
        EXPECT_TRUE(recordedVerbs().empty());
    }
    // The target declines: the verb runs.
    {
        TextViewScreen s;
        s.Show(page, 0, 0, 200, 150);
        recordVerbs(*s.layout, {"go_on"});
        recordedVerbs().clear();
        s.Click(4 + s.advance / 2, 4 + s.lineHeight / 2);
        EXPECT_EQ(recordedVerbs(), std::vector<std::string>{"go_on"});
        int32_t x = 0;
        int32_t y = 0;
        s.view->getPosition(x, y);
        EXPECT_EQ(y, 0);
    }
    // No verb of that name: the anchor comes into view.
    {
        TextViewScreen s;
        s.Show(page, 0, 0, 200, 150);
        recordVerbs(*s.layout);
        recordedVerbs().clear();
        s.Click(4 + 3 * s.advance + s.advance / 2, 4 + s.lineHeight / 2);
        EXPECT_EQ(recordedVerbs(), std::vector<std::string>{"end"});
        int32_t x = 0;
        int32_t y = 0;
        s.view->getPosition(x, y);
        const int32_t anchorTop = 51 * s.lineHeight;
        EXPECT_LE(anchorTop + 4 + y, s.view->viewportHeight() - s.lineHeight);
        EXPECT_GE(anchorTop + 4 + y, 0);
    }
}

// An empty link and an unknown name do nothing; an empty anchor at the page's start (whose end
// position less one is before every run) brings the start to the viewport's top.
TEST(FXQTextViewLinks, EmptyUnknownAndLeadingAnchor) {
    TextViewScreen s;
    s.Show("<anchor name=top></anchor>" + lines(50), 0, 0, 200, 150);
    s.view->setPosition(0, -200);
    const auto activate = [&](const char16_t* link) {
        return s.view->handle(&s.target, FXSEL(SEL_COMMAND, FXQTextView::ID_ACTIVATE_LINK),
                              const_cast<char16_t*>(link));
    };
    const auto position = [&] {
        int32_t x = 0;
        int32_t y = 0;
        s.view->getPosition(x, y);
        return y;
    };
    EXPECT_EQ(activate(u""), 1);
    EXPECT_EQ(activate(nullptr), 1);
    EXPECT_EQ(activate(u"nowhere"), 1);
    EXPECT_EQ(position(), -200);
    EXPECT_EQ(activate(u"top"), 1);
    EXPECT_EQ(position(), -4);
    // A page without any run: the jump goes to the page's start.
    s.Show("<anchor name=none></anchor>", 0, 0, 200, 150);
    EXPECT_EQ(activate(u"none"), 1);
    EXPECT_EQ(position(), 0);
}

// One click places the caret, two select the word's run, three the element.
TEST(FXQTextViewSelection, DoubleAndTripleClicks) {
    TextViewScreen s;
    s.Show("<p>alpha beta gamma</p><p>second</p>", 0, 0, 200, 150);
    // "beta" starts at character 6.
    s.Click(4 + 7 * s.advance + s.advance / 2, 4 + s.lineHeight / 2, 2);
    EXPECT_TRUE(s.layout->hasSelection());
    EXPECT_EQ(text(s.layout->getSelectedText()), u"beta");
    EXPECT_TRUE(s.view->hasSelection());
    s.screen.clock.Advance(1000);
    s.Click(4 + 7 * s.advance + s.advance / 2, 4 + s.lineHeight / 2, 3);
    EXPECT_EQ(text(s.layout->getSelectedText()), u"alpha beta gamma");
    s.screen.clock.Advance(1000);
    s.Click(4 + 7 * s.advance + s.advance / 2, 4 + s.lineHeight / 2, 1);
    EXPECT_FALSE(s.layout->hasSelection());
    EXPECT_FALSE(s.view->hasSelection());
}

// With the unselectable option a drag selects nothing, Control+c copies nothing and the right
// button opens no menu.
TEST(FXQTextViewSelection, UnselectableOption) {
    for (const uint32_t options : {0u, TEXTVIEW_NO_SELECT}) {
        SCOPED_TRACE(options);
        TextViewScreen s(320, 240, options);
        s.Show("alpha beta gamma", 0, 0, 200, 150);
        s.Press(4 + 1, 4 + s.lineHeight / 2, Platform::kMouseLeft);
        s.screen.PointerTo(4 + 8 * s.advance, 4 + s.lineHeight / 2, Platform::kMouseLeft);
        s.Release();
        const bool selectable = options == 0;
        EXPECT_EQ(s.layout->hasSelection(), selectable);
        s.Type({kScanControl, kScanC, kScanC | kRelease, kScanControl | kRelease});
        EXPECT_EQ(s.view->hasClipboard(), selectable);
        s.Press(4 + 20, 4 + 30, Platform::kMouseRight);
        s.Release();
        EXPECT_EQ(s.view->getContextMenu() != nullptr, selectable);
        if (s.view->getContextMenu() != nullptr) {
            s.view->getContextMenu()->popdown();
        }
    }
}

std::vector<std::pair<std::u16string, uint32_t>> menuEntries(FXMenuPane* pane) {
    std::vector<std::pair<std::u16string, uint32_t>> out;
    for (FXWindow* child = pane->getFirst(); child != nullptr; child = child->getNext()) {
        if (auto* command = dynamic_cast<FXMenuCommand*>(child)) {
            out.emplace_back(text(command->getText()), command->getSelector());
        }
    }
    return out;
}

// "Copy" is offered only while text is selected.
TEST(FXQTextViewMenu, CopyOnlyWithASelection) {
    TextViewScreen s;
    s.Show("alpha beta gamma", 0, 0, 200, 150);
    s.view->buildContextMenu();
    using Entries = std::vector<std::pair<std::u16string, uint32_t>>;
    EXPECT_EQ(menuEntries(s.view->getContextMenu()),
              (Entries{{u"Copy All", 65}, {u"Select All", 66}}));
    s.layout->selectAll();
    s.view->buildContextMenu();
    EXPECT_EQ(menuEntries(s.view->getContextMenu()),
              (Entries{{u"Copy", 64}, {u"Copy All", 65}, {u"Select All", 66}}));
}

// A second window of the application reads the texts through the primary selection and the
// clipboard: Select All and Copy from the menu, Copy All, and Control+c.
TEST(FXQTextViewMenu, CopiesReachASecondWindow) {
    TextViewScreen s;
    s.Show("<table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td></tr></table>", 0, 0, 200, 100);
    auto* other = new FXWindow(s.shell, 0, 0, 200, 320, 40);
    other->create();
    const uint32_t type = s.screen.app.core()->registerDragType(FXWindow::textType());
    const FXString whole = s.layout->getText();
    ASSERT_FALSE(whole.empty());

    // Select All, then Copy, from the menu's entries.
    s.view->buildContextMenu();
    ASSERT_EQ(s.view->handle(s.view->getContextMenu(),
                             FXSEL(SEL_COMMAND, FXQTextView::ID_SELECT_ALL), nullptr),
              1);
    FXString primary;
    ASSERT_TRUE(other->getDNDString(0, type, primary));
    EXPECT_EQ(text(primary), text(whole));
    s.view->buildContextMenu();
    ASSERT_EQ(menuEntries(s.view->getContextMenu()).size(), 3u);
    (void)s.view->handle(s.view->getContextMenu(), FXSEL(SEL_COMMAND, FXQTextView::ID_COPY),
                         nullptr);
    FXString clipboard;
    ASSERT_TRUE(other->getDNDString(1, type, clipboard));
    EXPECT_EQ(text(clipboard), text(whole));

    // The clipboard lost to another owner: the view empties its text; Control+c takes it back.
    const uint32_t types[] = {type};
    (void)other->acquireClipboard(types, 1);
    EXPECT_TRUE(s.view->getClipboardText().empty());
    s.Type({kScanControl, kScanC, kScanC | kRelease, kScanControl | kRelease});
    ASSERT_TRUE(other->getDNDString(1, type, clipboard));
    EXPECT_EQ(text(clipboard), text(whole));

    // Copy All does not need a selection.
    s.layout->deselect();
    s.view->updateSelectionOwnership();
    EXPECT_FALSE(s.view->hasSelection());
    (void)other->acquireClipboard(types, 1);
    (void)s.view->handle(&s.target, FXSEL(SEL_COMMAND, FXQTextView::ID_COPY_ALL), nullptr);
    ASSERT_TRUE(other->getDNDString(1, type, clipboard));
    EXPECT_EQ(text(clipboard), text(whole));
    // Copy without the primary selection changes nothing.
    (void)other->acquireClipboard(types, 1);
    (void)s.view->handle(&s.target, FXSEL(SEL_COMMAND, FXQTextView::ID_COPY), nullptr);
    EXPECT_FALSE(s.view->hasClipboard());
}

// Links over cells take the keyboard focus. Tab walks them and scrolls each into view, Shift+Tab
// goes back; past the last one the focus leaves the view.
TEST(FXQTextViewKeys, TabWalksTheLinks) {
    const auto cellLink = [](const char* verb) {
        return std::string("<table><tr><a verb=") + verb + "><td>" + verb +
               "</td></a></tr></table>";
    };
    TextViewScreen s;
    s.Show(cellLink("one") + lines(30) + cellLink("two") + lines(30), 0, 0, 200, 150);
    ASSERT_TRUE(s.layout->hasFocusables());
    s.Type({kScanTab, kScanTab | kRelease});
    ASSERT_NE(s.layout->getActive(), nullptr);
    FXQTextLayout::PageRect first;
    ASSERT_TRUE(s.layout->getFocusRect(first));
    EXPECT_EQ(s.view->rectVisibility(first), 2);
    s.Type({kScanTab, kScanTab | kRelease});
    FXQTextLayout::PageRect second;
    ASSERT_TRUE(s.layout->getFocusRect(second));
    EXPECT_GT(second.y, first.y + 30 * s.lineHeight);
    EXPECT_EQ(s.view->rectVisibility(second), 2);
    // Shift+Tab goes back to the first link.
    s.Type({kScanShift, kScanTab, kScanTab | kRelease, kScanShift | kRelease});
    FXQTextLayout::PageRect again;
    ASSERT_TRUE(s.layout->getFocusRect(again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(s.view->rectVisibility(again), 2);
    // Tab twice more: past the last link nothing is active and the key leaves the view.
    s.Type({kScanTab, kScanTab | kRelease, kScanTab, kScanTab | kRelease});
    EXPECT_EQ(s.layout->getActive(), nullptr);
}

// Arrow keys scroll by one line while no link is active, on a page without links and on one whose
// links never had the focus; at the top the key goes on.
TEST(FXQTextViewKeys, ArrowScrollsByALine) {
    const std::string withLinks =
        lines(60) + "<table><tr><a verb=far><td>far</td></a></tr></table>";
    for (const std::string& page : {lines(60), withLinks}) {
        TextViewScreen s;
        s.Show(page, 0, 0, 200, 150);
        const auto position = [&] {
            int32_t x = 0;
            int32_t y = 0;
            s.view->getPosition(x, y);
            return y;
        };
        s.Type({kScanExtended, kScanDown, kScanExtended, kScanDown | kRelease});
        EXPECT_EQ(position(), -s.lineHeight);
        EXPECT_EQ(s.layout->getActive(), nullptr);
        s.Type({kScanExtended, kScanUp, kScanExtended, kScanUp | kRelease});
        EXPECT_EQ(position(), 0);
        s.Type({kScanExtended, kScanUp, kScanExtended, kScanUp | kRelease});
        EXPECT_EQ(position(), 0);
    }
}

// The tip of the element under the pointer reaches the tooltip after its pause.
TEST(FXQTextViewTips, TipAfterThePause) {
    TextViewScreen s;
    s.Show("plain <a verb=x tooltip='The tip'>tipped</a>", 0, 0, 200, 150);
    auto* tip = new FXTooltip(&s.screen.app);
    tip->create();
    s.screen.PointerTo(4 + 8 * s.advance, 4 + s.lineHeight / 2);
    ASSERT_EQ(s.screen.app.core()->getCursorWindow(), s.view);
    s.view->setFlags(FLAG_TIP);
    tip->handle(&s.screen.app, FXSEL(SEL_UPDATE, 0), nullptr);
    EXPECT_EQ(text(tip->getText()), u"The tip");
    s.screen.clock.Advance(s.screen.app.getTipPause() - 1);
    s.screen.app.core()->handleTimeouts();
    EXPECT_FALSE(tip->shown());
    s.screen.clock.Advance(1);
    s.screen.app.core()->handleTimeouts();
    EXPECT_TRUE(tip->shown());
    delete tip;
}

// After any scroll the screen shows what a full repaint at the new position shows: plain content
// (the viewport's pixels scrolled), a fixed table and a page image (the view repainted whole),
// down, up and sideways.
TEST(FXQTextViewScreen, ScrolledEqualsRepainted) {
    const std::string wide = "<nobr>" + std::string(80, 'w') + "</nobr>\n";
    const struct {
        const char* name;
        std::string markup;
        bool pageImage;
    } kCases[] = {
        {"plain", "<table><tr><td bgcolor=#204080>" + wide + lines(40) + "</td></tr></table>",
         false},
        {"fixed",
         "<table constant_y=true><tr><td bgcolor=#802020>top</td></tr></table>" + wide + lines(40),
         false},
        {"page image", wide + lines(40), true},
    };
    // A 16 x 16 picture of four colours for the page image.
    std::vector<FXColor> pixels(16 * 16);
    for (int32_t i = 0; i < 256; ++i) {
        pixels[static_cast<size_t>(i)] =
            0xFF000000u | (i % 16 < 8 ? 0x00C000u : 0x0000C0u) | (i / 16 < 8 ? 0xC00000u : 0u);
    }
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TextViewScreen s;
        std::unique_ptr<FXIcon> icon;
        if (c.pageImage) {
            icon = std::make_unique<FXIcon>(
                &s.screen.app, reinterpret_cast<uint8_t*>(pixels.data()), 0, 0, 16, 16);
            icon->create();
            s.view->setBackgroundImage(icon.get());
        }
        s.Show(c.markup, 0, 0, 200, 150);
        ASSERT_TRUE(s.view->verticalScrollBar()->shown());
        ASSERT_TRUE(s.view->horizontalScrollBar()->shown());
        const int32_t w = s.view->viewportWidth();
        const int32_t h = s.view->viewportHeight();
        const auto before = s.Pixels(0, 0, w, h);
        // Something is painted: the text, at least, differs from the background.
        EXPECT_NE(std::count(before.begin(), before.end(), before[0]),
                  static_cast<std::ptrdiff_t>(before.size()));
        const std::pair<int32_t, int32_t> kPositions[] = {{0, -12},    {0, -30},   {0, -7},
                                                          {-20, -100}, {-3, -100}, {0, 0}};
        for (const auto& [px, py] : kPositions) {
            s.view->setPosition(px, py);
            s.Settle();
            const auto scrolled = s.Pixels(0, 0, w, h);
            s.RepaintAll();
            EXPECT_EQ(scrolled, s.Pixels(0, 0, w, h)) << px << "," << py;
        }
        // Only the plain page moves pixels; the others are repainted whole.
        EXPECT_EQ(s.view->pixelScrolls() > 0, std::string(c.name) == "plain");
        s.view->setBackgroundImage(nullptr);
    }
}

// The page image sits in the view's bottom-right corner and is cut at the view's edges: a
// picture larger than the view colours nothing of the shell around it.
TEST(FXQTextViewPaint, PageImageStaysInsideTheView) {
    TextViewScreen s;
    const FXColor mark = 0xFFC000C0u;
    std::vector<FXColor> pixels(64 * 64, mark);
    auto icon = std::make_unique<FXIcon>(&s.screen.app, reinterpret_cast<uint8_t*>(pixels.data()),
                                         0, 0, 64, 64);
    icon->create();
    s.view->setBackgroundImage(icon.get());
    const int32_t x = 40, y = 30, w = 100, h = 50;
    s.Show("a", x, y, w, h);
    const auto screen = s.Pixels(0, 0, 320, 240);
    int32_t inside = 0;
    int32_t outside = 0;
    for (int32_t py = 0; py < 240; ++py) {
        for (int32_t px = 0; px < 320; ++px) {
            if (screen[static_cast<size_t>(py) * 320 + px] != 0xC000C0u) {
                continue;
            }
            const bool in = px >= x && px < x + w && py >= y && py < y + h;
            ++(in ? inside : outside);
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    s.view->setBackgroundImage(nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
