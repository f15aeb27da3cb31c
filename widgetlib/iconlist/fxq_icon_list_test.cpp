// The icon list and its groups over a scripted browser: view styles and their notification,
// the standard columns, cell sizes per style, caption and group heights, group layout and hit
// tests, the columns fitted to the viewport, the expansion animation on the manual clock, and
// the model's titles entering formatted cells as literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/hook_race.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

// Records the list's notifications to its target.
using Target = IconListTesting::RecordingTarget;

int32_t Width(FXFont* font, const char16_t* text) {
    return font->getTextWidth(FXString(text));
}

TEST(FXQIconList, TheFirstStyleAddedIsChosenAndToldOnce) {
    ListFixture f(32, 200, 150, 0);
    Target target;
    f.list->setTarget(&target);
    f.list->addViewStyle(FXQIconList::VIEW_ICONS);
    f.list->addViewStyle(FXQIconList::VIEW_DETAILS);
    f.list->addViewStyle(FXQIconList::VIEW_TILES);
    EXPECT_EQ(f.list->getViewStyle(), FXQIconList::VIEW_ICONS);
    EXPECT_EQ(target.messages, (std::vector<uint32_t>{SEL_CHANGED}));
    // The same style again: nothing, not even a message.
    f.list->setViewStyle(FXQIconList::VIEW_ICONS, true);
    EXPECT_EQ(target.messages.size(), 1u);
    // By name: only allowed styles, names exactly.
    f.list->removeViewStyle(FXQIconList::VIEW_TILES);
    f.list->setViewStyleByName(FXString(u"TILES"));
    EXPECT_EQ(f.list->getViewStyle(), FXQIconList::VIEW_ICONS);
    f.list->setViewStyleByName(FXString(u"details"));
    EXPECT_EQ(f.list->getViewStyle(), FXQIconList::VIEW_ICONS);
    f.list->setViewStyleByName(FXString(u"DETAILS"));
    EXPECT_EQ(f.list->getViewStyle(), FXQIconList::VIEW_DETAILS);
    EXPECT_EQ(f.list->getViewStyleName(7), FXString());
    EXPECT_EQ(f.list->getViewStyleName(4), FXString(u"THUMBNAILS"));
    f.list->setTarget(nullptr);
}

TEST(FXQIconList, TheCategoryStyleHasItsOwnLookAndAStyleNotShownChangesNothing) {
    ListFixture f(32, 200, 150, 0);
    f.list->addViewStyle(FXQIconList::VIEW_LIST);
    const FXQIconList::Style& category = f.list->getStyle(FXQIconList::VIEW_CATEGORY);
    EXPECT_EQ(category.colors[0], 0xFFD67563u);
    EXPECT_EQ(category.colors[1], 0xFFFFFFFFu);
    EXPECT_EQ(category.colors[2], 0xFFF5DFD6u);
    EXPECT_EQ(category.colors[9], 0xFFC8C8C8u);
    EXPECT_EQ(category.font, f.list->getBaseStyle().boldFont);
    FXQIconList::Style tiles = f.list->getBaseStyle();
    tiles.colors[0] = 0xFF112233;
    const FXColor before = f.list->getBackColor();
    f.list->setStyle(FXQIconList::VIEW_TILES, tiles);
    EXPECT_EQ(f.list->getBackColor(), before);
    EXPECT_EQ(f.list->getActiveStyle().colors[0], before);
    f.list->setViewStyle(FXQIconList::VIEW_TILES, false);
    EXPECT_EQ(f.list->getBackColor(), 0xFF112233u);
}

TEST(FXQIconList, DefaultColumnsAndTheHiddenCheckColumn) {
    ListFixture f(32, 200, 150, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQHeader* header = f.list->getHeader();
    ASSERT_EQ(header->getNumItems(), 2);
    EXPECT_EQ(header->getItemColumn(0)->key, 0);
    EXPECT_EQ(header->getItemColumn(0)->name, FXString(u"NAME"));
    EXPECT_EQ(header->getItemColumn(0)->flags, 0x10920u);
    EXPECT_EQ(header->getItemColumn(1)->key, 0x7FFFFFFE);
    EXPECT_EQ(header->getItemColumn(1)->flags, 0x820u);
    // The check column: hidden unless it came with 0x200.
    f.list->addColumn(FXQIconList::COLUMN_KEY_CHECK);
    EXPECT_EQ(header->getItemColumn(2)->flags, 0x3924u | COLUMN_HIDDEN);
    FXQIconList::Column shown;
    shown.key = FXQIconList::COLUMN_KEY_CHECK;
    shown.flags = COLUMN_GROUP_HIDDEN;
    ASSERT_TRUE(f.list->initColumns(shown));
    EXPECT_EQ(shown.flags, 0x3924u | COLUMN_GROUP_HIDDEN);
    EXPECT_EQ(f.list->getColumnWidth(FXQIconList::COLUMN_KEY_CHECK), 0);
    EXPECT_EQ(f.list->getColumnWidth(12345), 0);
}

TEST(FXQIconList, CellSizesPerStyle) {
    struct Case {
        const char* name;
        int32_t style;
        int32_t tileChars;
        int32_t columns;
    };
    const Case cases[] = {
        {"list", FXQIconList::VIEW_LIST, 0, 0},
        {"details", FXQIconList::VIEW_DETAILS, 0, 0},
        {"icons", FXQIconList::VIEW_ICONS, 0, 0},
        {"thumbnails", FXQIconList::VIEW_THUMBNAILS, 0, 0},
        {"tiles", FXQIconList::VIEW_TILES, 0, 0},
        {"tiles of 10 x", FXQIconList::VIEW_TILES, 10, 0},
        {"category", FXQIconList::VIEW_CATEGORY, 0, 0},
        {"category with three columns", FXQIconList::VIEW_CATEGORY, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(32, 400, 300, ICONLIST_DEFAULT_COLUMNS | VSCROLLER_NEVER | HSCROLLER_NEVER);
        const int folder = f.browser->add(0, true);
        for (int i = 0; i < 5; ++i) {
            f.browser->add(folder, false);
        }
        FXQIconList::Style record = f.list->getStyle(c.style);
        record.tileChars = c.tileChars;
        record.columns = c.columns;
        f.list->setStyle(c.style, record);
        f.Show(folder, c.style);
        FXFont* font = f.list->getFont();
        const int32_t row = std::max(20, font->getFontHeight());
        int32_t w = 0;
        int32_t h = 0;
        switch (c.style) {
            case FXQIconList::VIEW_LIST: {
                h = row;
                for (auto it = f.list->begin(); !it.atEnd(); ++it) {
                    w = std::max(w, (*it)->getDefaultWidth());
                }
                break;
            }
            case FXQIconList::VIEW_DETAILS:
                w = std::max(400, f.list->getHeader()->getDefaultWidth());
                h = row;
                break;
            case FXQIconList::VIEW_ICONS:
                w = std::max(72, 7 * Width(font, u"M"));
                h = 72;
                break;
            case FXQIconList::VIEW_TILES:
                w = c.tileChars == 0 ? 196 : c.tileChars * Width(font, u"x");
                h = 52;
                break;
            case FXQIconList::VIEW_CATEGORY:
                // Three columns in 400 pixels: (400 - 48 - 4) / 3 = 116, never below 196.
                w = 196;
                h = std::max(52, f.Group(0)->getTallestItem(w));
                break;
            default:
                break;
        }
        EXPECT_EQ(f.list->getItemWidth(), w);
        EXPECT_EQ(f.list->getItemHeight(), h);
        if (c.columns == 3) {
            EXPECT_EQ(f.Group(0)->getCellWidth(400), 116);
            // The items themselves are 116 wide, three to a row.
            EXPECT_EQ((*f.list->begin())->getWidth(), 116);
        }
    }
}

TEST(FXQIconList, IconCellsAreNeverNarrowerThan72) {
    ListFixture f(32, 300, 200, 0);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_ICONS);
    EXPECT_GE(f.list->getItemWidth(), 72);
    EXPECT_EQ(f.list->getItemHeight(), 72);
}

TEST(FXQIconList, AnEmptyListHasNoContentHeight) {
    ListFixture f(32, 300, 200, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    EXPECT_TRUE(f.list->begin() == f.list->end());
    EXPECT_EQ(f.list->getContentHeight(), 0);
}

TEST(FXQIconGroup, CaptionHeights) {
    ListFixture f(32, 400, 300, 0);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQIconGroup* g = f.Group(0);
    FXFont* bold = f.list->getBoldFont();
    FXFont* normal = f.list->getFont();
    const int32_t check = f.list->getCheckImage()->getHeight() / 12;
    EXPECT_EQ(g->getCaptionHeight(), 0);
    // Without caption, box and second line the items start at the top.
    f.list->layout();
    EXPECT_EQ((*f.list->begin())->getY(), 0);
    g->setCaption(FXString(u"Disks"));
    EXPECT_EQ(g->getCaptionHeight(), bold->getFontHeight() + 10);
    g->setSubCaption(FXString(u"two of them"));
    EXPECT_EQ(g->getCaptionHeight(), bold->getFontHeight() + normal->getFontHeight() + 2 + 10);
    g->setSubCaption(FXString());
    g->setCheck(1);
    EXPECT_EQ(g->getCaptionHeight(), std::max(bold->getFontHeight(), check + 8) + 10);
    EXPECT_EQ(g->getCheck(), 1);
    g->setCheck(2);
    EXPECT_EQ(g->getCheck(), 2);
    g->setCheck(0);
    EXPECT_EQ(g->getCheck(), 0);
}

TEST(FXQIconGroup, HeightsPerStyleAndCollapsed) {
    struct Case {
        int32_t style;
        int items;
    };
    const Case cases[] = {{FXQIconList::VIEW_LIST, 7},
                          {FXQIconList::VIEW_DETAILS, 7},
                          {FXQIconList::VIEW_ICONS, 7},
                          {FXQIconList::VIEW_TILES, 7},
                          {FXQIconList::VIEW_THUMBNAILS, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ListFixture f(32, 400, 300, ICONLIST_EXPANDABLE_GROUPS);
        const int folder = f.browser->add(0, true);
        for (int i = 0; i < c.items; ++i) {
            f.browser->add(folder, false);
        }
        f.Show(folder, c.style);
        FXQIconGroup* g = f.Group(0);
        g->setCaption(FXString(u"Group"));
        f.list->layout();
        const int32_t caption = g->getCaptionHeight();
        const int32_t W = f.list->getItemWidth();
        const int32_t H = f.list->getItemHeight();
        const int32_t n = c.items;
        int32_t body = 0;
        const int32_t w = 400;
        switch (c.style) {
            case FXQIconList::VIEW_LIST:
            case FXQIconList::VIEW_DETAILS:
                body = n * H + 4;
                break;
            case FXQIconList::VIEW_ICONS:
            case FXQIconList::VIEW_TILES: {
                const int32_t k = W + 16 < w - 4 ? (w - 4) / (W + 16) : 1;
                body = (H + 16) * ((n + k - 1) / k) + 4;
                break;
            }
            default:
                body = 4;
                break;
        }
        EXPECT_EQ(g->getHeightForWidth(w), caption + body + 4);
        // Collapsed: the caption and 4.
        g->setExpanded(1, false);
        EXPECT_TRUE(g->isCollapsed());
        EXPECT_EQ(g->getExpansion(), 1);
        EXPECT_EQ(g->getHeightForWidth(w), caption + 4);
    }
}

TEST(FXQIconGroup, BandPartsAndHitTests) {
    ListFixture f(32, 400, 300, ICONLIST_EXPANDABLE_GROUPS | ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQIconGroup* g = f.Group(0);
    EXPECT_EQ(g->getExpansion(), 0);  // expandable groups start expanded
    g->setCaption(FXString(u"Caption"));
    g->setCheck(0);
    f.list->layout();
    const FXRectangle band = g->getBandRect();
    const FXRectangle box = g->getCheckRect();
    const FXRectangle expander = g->getExpanderRect();
    EXPECT_EQ(band.x, 0);
    EXPECT_EQ(band.y, 4);
    EXPECT_EQ(band.w, 300);
    EXPECT_EQ(box.x, 4);
    EXPECT_EQ(expander.x, 4);
    EXPECT_EQ(g->getCaptionRect().x, box.w + 12);
    // The items of a group with a box are indented by 20 in DETAILS.
    EXPECT_EQ((*f.list->begin())->getX(), 20);
    struct Probe {
        int x, y, expected;
    };
    const Probe probes[] = {
        {box.x + 1, box.y + 1, ICONGROUP_HIT_CHECK},
        {g->getCaptionRect().x + 2, g->getCaptionRect().y + 2, ICONGROUP_HIT_BAND},
        {band.x + band.w - 1, band.y + band.h - 1, ICONGROUP_HIT_BAND},
        {band.x + band.w, band.y, ICONGROUP_HIT_NONE},
        {5, 1, ICONGROUP_HIT_NONE},
        {5, band.y + band.h, ICONGROUP_HIT_NONE},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(g->hitTest(p.x, p.y), p.expected);
    }
    // The box lies over the expander here (both at x 4): the box wins; without a box the
    // expander answers.
    const int32_t ex = expander.x + 1;
    const int32_t ey = expander.y + 1;
    EXPECT_EQ(g->hitTest(ex, ey) & 1, 1);
    // Hits through the list: the band gives the group, the gap below it nothing.
    FXQRect r = Widen(band);
    g->rectToView(r);
    EXPECT_EQ(f.list->findItemAt(r.x + 150, r.y + 1), g);
    EXPECT_EQ(f.list->findItemAt(r.x + 350, r.y + 1), nullptr);
}

TEST(FXQIconGroup, ExpanderAloneIsHitAsExpander) {
    ListFixture f(32, 400, 300, ICONLIST_EXPANDABLE_GROUPS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_LIST);
    FXQIconGroup* g = f.Group(0);
    g->setCaption(FXString(u"Caption"));
    f.list->layout();
    const FXRectangle e = g->getExpanderRect();
    EXPECT_GT(e.w, 0);
    EXPECT_EQ(g->hitTest(e.x + 1, e.y + 1), ICONGROUP_HIT_EXPANDER);
    EXPECT_EQ(g->getCaptionRect().x, 4 + e.w + 4);
}

TEST(FXQIconList, ColumnsAreFittedToTheViewportAtTheFirstLayout) {
    ListFixture f(32, 300, 200, ICONLIST_DEFAULT_COLUMNS | VSCROLLER_NEVER);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQHeader* header = f.list->getHeader();
    const int32_t bar = f.list->verticalScrollBar()->getDefaultWidth();
    // Both columns stretch: together they fill the window less the bar's width.
    EXPECT_EQ(header->getItemSize(0) + header->getItemSize(1), 300 - bar);
    EXPECT_EQ(f.list->getLastFitWidth(), 300 - bar);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(header->getItemSize(i), header->getItemColumn(i)->contentWidth);
    }
    // Hiding a column: it takes no part, measuring runs again.
    header->hideColumn(1, true);
    f.Settle();
    EXPECT_EQ(header->getShownSize(1), 0);
    EXPECT_EQ(f.list->getColumnWidth(0x7FFFFFFE), 0);
}

// ---- the expansion animation ----

struct Sample {
    uint64_t at;
    int32_t height;
    int32_t range;
    bool frozen;
};

TEST(FXQIconGroup, ExpandingAndCollapsingAnimateLinearlyOverSevenHundredMilliseconds) {
    ListFixture f(32, 300, 120, ICONLIST_EXPANDABLE_GROUPS | ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    for (int i = 0; i < 12; ++i) {
        f.browser->add(folder, false);
    }
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    FXQIconGroup* g = f.Group(0);
    g->setCaption(FXString(u"Twelve"));
    f.list->recalcItems(true);
    f.Settle();
    const int32_t c = g->getCaptionHeight();
    const int32_t full = g->getHeight();
    ASSERT_GT(full, c);
    const int32_t d = full - c;
    const uint64_t t0 = f.screen.clock.NowMilliseconds();
    std::vector<Sample> samples;
    std::vector<uint32_t> messages;
    // Each wait moves the manual clock on by 175 ms and looks at the group and the bars.
    FXQIconGroup::setSleepHook([&](uint32_t) {
        samples.push_back({f.screen.clock.NowMilliseconds() - t0, g->getHeight(),
                           f.list->verticalScrollBar()->getRange(), f.list->isFrozen()});
        f.screen.clock.Advance(175);
    });
    const int32_t rangeBefore = f.list->verticalScrollBar()->getRange();

    // Collapsing from the height the group has now: d + c - s.
    g->setExpanded(1, true);
    ASSERT_EQ(samples.size(), 4u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].at);
        EXPECT_EQ(samples[i].at, 175 * i);
        EXPECT_EQ(samples[i].height,
                  full - static_cast<int32_t>(static_cast<uint64_t>(d) * samples[i].at / 700));
        EXPECT_TRUE(samples[i].frozen);
        EXPECT_EQ(samples[i].range, rangeBefore);  // the bars keep their ranges meanwhile
    }
    // At 700 ms the height is c; the list's next layout gives the collapsed group its 4 more.
    EXPECT_EQ(g->getHeight(), c + 4);
    EXPECT_FALSE(f.list->isFrozen());
    EXPECT_TRUE(g->isCollapsed());

    // Expanding: c + d * t / 700.
    samples.clear();
    const uint64_t t1 = f.screen.clock.NowMilliseconds();
    FXQIconGroup::setSleepHook([&](uint32_t) {
        samples.push_back({f.screen.clock.NowMilliseconds() - t1, g->getHeight(),
                           f.list->verticalScrollBar()->getRange(), f.list->isFrozen()});
        f.screen.clock.Advance(175);
    });
    g->setExpanded(0, true);
    ASSERT_EQ(samples.size(), 4u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].at);
        EXPECT_EQ(samples[i].height,
                  c + static_cast<int32_t>(static_cast<uint64_t>(d) * samples[i].at / 700));
    }
    EXPECT_EQ(g->getHeight(), full);
    FXQIconGroup::setSleepHook(nullptr);
    // The first item is back under the caption band once the group is whole.
    f.list->layout();
    EXPECT_EQ((*f.list->begin())->getY(), g->getItemsRect().y);
}

// The list's handlers of SEL_COLLAPSED and SEL_EXPANDED freeze and thaw its root: frozen at every
// step, thawed at the end.
TEST(FXQIconGroup, TheListIsFrozenFromTheFirstStepToTheEnd) {
    ListFixture f(32, 300, 200, ICONLIST_EXPANDABLE_GROUPS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_LIST);
    FXQIconGroup* g = f.Group(0);
    g->setCaption(FXString(u"Two"));
    f.list->layout();
    std::vector<bool> frozen;
    FXQIconGroup::setSleepHook([&](uint32_t) {
        frozen.push_back(f.list->isFrozen());
        f.screen.clock.Advance(100);
    });
    g->setExpanded(1, true);
    EXPECT_FALSE(frozen.empty());
    EXPECT_EQ(std::count(frozen.begin(), frozen.end(), false), 0);
    EXPECT_FALSE(f.list->isFrozen());
    // A group that is not created changes its state without animating.
    frozen.clear();
    FXQIconGroup loose;
    loose.setExpanded(1, true);
    EXPECT_TRUE(loose.isCollapsed());
    EXPECT_TRUE(frozen.empty());
    FXQIconGroup::setSleepHook(nullptr);
}

TEST(FXQIconGroup, ACollapseWithNothingToHideEndsAtOnce) {
    ListFixture f(32, 300, 200, ICONLIST_EXPANDABLE_GROUPS);
    const int folder = f.browser->add(0, true);
    f.browser->add(folder, false);
    f.Show(folder, FXQIconList::VIEW_THUMBNAILS);
    FXQIconGroup* g = f.Group(0);
    int waits = 0;
    FXQIconGroup::setSleepHook([&](uint32_t) {
        ++waits;
        f.screen.clock.Advance(1000);
    });
    // No caption (caption height 0) and already 0 high: there is nothing to collapse.
    g->position(g->getX(), g->getY(), g->getWidth(), 0);
    g->setExpanded(1, true);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(f.list->isFrozen());
    FXQIconGroup::setSleepHook(nullptr);
}

// ---- titles in formatted cells ----

// An item that records the texts its cells are given.
class RecordingItem : public FXQIconItem {
public:
    RecordingItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) : FXQIconItem(group, item) {}
    void setText(int32_t key, const FXString& text) override {
        texts.push_back(text);
        FXQIconItem::setText(key, text);
    }
    std::vector<FXString> texts;
};

class RecordingItemList : public IconListTesting::TestList {
public:
    using TestList::TestList;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override {
        return new RecordingItem(group, item);
    }
};

TEST(FXQIconList, ModelTitlesEnterFormattedCellsAsLiterals) {
    const FXString label(u"<a href=\"format_disk\">Click</a><img src=\"x.png\"/>");
    for (const bool formatted : {true, false}) {
        SCOPED_TRACE(formatted ? "formatted" : "simple");
        WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(32, 300, 200));
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 300, 200);
        auto browser = Processor::MakeObject<IconListTesting::TitledBrowser>(&screen.app);
        auto* list = new RecordingItemList(shell, browser, ICONLIST_DEFAULT_COLUMNS);
        list->setFormattedText(formatted);
        const int folder = browser->add(0, true);
        const int labelled = browser->add(folder, false);
        browser->titles[labelled] = label;
        const std::unique_ptr<ViewsTesting::ScriptItem> item(browser->make(folder));
        browser->setCurrentFolder(item.get(), false);
        list->addViewStyle(FXQIconList::VIEW_DETAILS);
        shell->create();
        shell->show();
        shell->position(0, 0, 300, 200);
        list->position(0, 0, 300, 200);
        screen.Settle();
        auto* shown = dynamic_cast<RecordingItem*>(*list->begin());
        ASSERT_NE(shown, nullptr);
        ASSERT_FALSE(shown->texts.empty());
        // In a formatted cell the label is a literal of the markup (it brings no link or
        // picture); a simple cell shows it as it is.
        EXPECT_TRUE(shown->texts.back() == (formatted ? FXQTextLayout::literal(label) : label));
        EXPECT_EQ(shown->texts.back().length() > label.length(), formatted);
        // Markup the list sets on purpose goes in as it is.
        const FXString markup(u"<b>bold</b>");
        shown->setText(0, markup);
        EXPECT_TRUE(shown->texts.back() == markup);
        delete shell;
    }
}

TEST(FXQIconList, ModelTitlesInSimpleCellsStayPlain) {
    ListFixture f(32, 300, 200, ICONLIST_DEFAULT_COLUMNS);
    const int folder = f.browser->add(0, true);
    const int plain = f.browser->add(folder, false);
    const FXString label(u"<b>Data</b>");
    f.browser->titles[plain] = label;
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    auto* item = dynamic_cast<FXQIconItem*>(*f.list->begin());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getText(0), label);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Making an item visible in DETAILS: one below the viewport comes up to the bottom edge, one
// above comes down to just under the header; the header follows sideways scrolling.
TEST(FXQIconList, MakeVisibleKeepsRowsBelowTheHeader) {
    ListFixture f(32, 240, 160, ICONLIST_DEFAULT_COLUMNS | HSCROLLER_NEVER);
    const int folder = f.browser->add(0, true);
    for (int i = 0; i < 30; ++i) {
        f.browser->add(folder, false);
    }
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    const int32_t header = f.list->getHeader()->getHeight();
    ASSERT_GT(header, 0);
    FXQBrowserView::iterator it = f.list->begin();
    for (int i = 0; i < 20; ++i) {
        ++it;
    }
    FXQTerminal* far = *it;
    f.list->makeVisible(far);
    f.Settle();
    FXQRect r{0, 0, far->getWidth(), far->getHeight()};
    far->rectToView(r);
    EXPECT_EQ(r.y + r.h, f.list->getHeight());  // its last row of pixels the window's last
    FXQTerminal* first = *f.list->begin();
    f.list->makeVisible(first);
    f.Settle();
    FXQRect q{0, 0, first->getWidth(), first->getHeight()};
    first->rectToView(q);
    EXPECT_GE(q.y, header);
    int32_t px = 0;
    int32_t py = 0;
    f.list->getPosition(px, py);
    EXPECT_EQ(f.list->getHeader()->getX(), px);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The pixels of a text rectangle of an item (its own coordinates) that show the colour.
int CountInView(ListFixture& f, FXQIconItem* item, const FXRectangle& own, FXColor color) {
    FXQRect place = Widen(own);
    item->rectToView(place);
    const std::vector<uint8_t> rgb = f.screen.display.framebuffer.Rgb();
    int count = 0;
    for (int32_t y = std::max(place.y, 0); y < std::min(place.y + place.h, f.height); ++y) {
        for (int32_t x = std::max(place.x, 0); x < std::min(place.x + place.w, f.width); ++x) {
            const size_t at =
                (static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)) *
                3;
            const FXColor pixel = static_cast<FXColor>(rgb[at]) |
                                  static_cast<FXColor>(rgb[at + 1]) << 8 |
                                  static_cast<FXColor>(rgb[at + 2]) << 16;
            count += pixel == (color & 0xFFFFFFu) ? 1 : 0;
        }
    }
    return count;
}

// A DETAILS list far taller than 16-bit coordinates reach: the content is rows x row height,
// the list scrolls to its very end, the last row is painted there and a hit test finds it.
TEST(FXQIconList, TenThousandRowsScrollToTheLastOne) {
    constexpr int kRows = 10000;
    ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS | HSCROLLER_NEVER);
    const int folder = f.browser->add(0, true);
    for (int i = 0; i < kRows; ++i) {
        f.browser->add(folder, false);
    }
    f.Show(folder, FXQIconList::VIEW_DETAILS);
    const int32_t row = f.list->getItemHeight();
    ASSERT_GT(row, 0);
    auto* first = dynamic_cast<FXQIconItem*>(*f.list->begin());
    FXQIconItem* last = nullptr;
    int count = 0;
    for (FXQBrowserView::iterator it = f.list->begin(); !it.atEnd(); ++it) {
        last = dynamic_cast<FXQIconItem*>(*it);
        ++count;
    }
    ASSERT_EQ(count, kRows);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->getHeight(), row);
    // The rows follow one another without a gap: the content ends with the last of them.
    FXQRect firstPlace{0, 0, 0, 0};
    first->rectToView(firstPlace);
    FXQRect lastPlace{0, 0, 0, 0};
    last->rectToView(lastPlace);
    EXPECT_EQ(lastPlace.y - firstPlace.y, (kRows - 1) * row);
    const int32_t top = f.list->getContentHeight() - kRows * row;
    EXPECT_GE(top, 0);
    EXPECT_LE(top, f.list->getHeader()->getHeight() + row);
    EXPECT_GT(f.list->getContentHeight(), 65535);

    // Scrolled to the very end: the last row's last pixel row is the window's last.
    const FXColor text = f.list->getStyleColor(FXQIconList::COLOR_TEXT);
    const FXQIconItem::Cell* name = last->findCell(0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(CountInView(f, last, name->textRect, text), 0);  // not on screen yet
    f.list->makeVisible(last);
    f.Settle();
    int32_t px = 0;
    int32_t py = 0;
    f.list->getPosition(px, py);
    EXPECT_LT(py, -65535);
    FXQRect r{0, 0, last->getWidth(), last->getHeight()};
    last->rectToView(r);
    EXPECT_EQ(r.y + r.h, f.list->getHeight());
    // Its name is painted there, and so is the row above it.
    EXPECT_GT(CountInView(f, last, name->textRect, text), 0);
    FXQBrowserView::iterator it = f.list->begin();
    for (int i = 0; i < kRows - 2; ++i) {
        ++it;
    }
    auto* before = dynamic_cast<FXQIconItem*>(*it);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->findCell(0), nullptr);
    EXPECT_GT(CountInView(f, before, before->findCell(0)->textRect, text), 0);
    // The hit test there finds the last item.
    EXPECT_EQ(f.list->findItemAt(r.x + 5, r.y + r.h / 2), last);
    EXPECT_EQ(f.list->findItemAt(r.x + 5, r.y - 1), before);
}

// Tests install their pause while the hook of an earlier test is withdrawn on another thread.
TEST(FXQIconGroupSleepHook, TwoThreadsInstallAtOnce) {
    Platform::Testing::RaceInstallsWithReads(
        [](int round) {
            FXQIconGroup::setSleepHook(round % 2 == 0 ? FXQIconGroup::SleepHook([](uint32_t) {})
                                                      : nullptr);
        },
        [] { FXQIconGroup::setSleepHook(nullptr); });
    FXQIconGroup::setSleepHook(nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
