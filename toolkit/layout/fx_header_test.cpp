// Headers: the item operations and their index checks (swapItems included) as tables, the
// place of items, default sizes, and divider drags and button presses through the scripted
// mouse, with and without tracking; the splitting cursors, the tip timer with the tip and help
// queries, and the stream form. The pictures are in fx_header_picture_test.cpp.
#include "toolkit/layout/fx_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/cursor/gr_cursor.h"
#include "platform/hook_slot.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/testing/string_access.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::S;

[[noreturn]] void Throw(const char* message) {
    throw std::runtime_error(message);
}

struct HeaderScene {
    HeaderScene(AppOnScreen& screen, uint32_t options) : screen(screen) {
        GrSetCursor(nullptr);
        target = screen.Child(0, 190, 10, 10);
        target->answer = 0;
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 180);
        header = new FXHeader(shell, target, 4, options);
        header->appendItem(S("one"), nullptr, 50);
        header->appendItem(S("two"), nullptr, 60);
        header->appendItem(S("three"), nullptr, 40);
        shell->create();
        shell->show();
        // A row of 200 x 20, or a column of 40 x 160, at the same place.
        if ((options & HEADER_VERTICAL) != 0) {
            header->position(20, 20, 40, 160);
        } else {
            header->position(20, 20, 200, 20);
        }
        screen.Settle();
        screen.log.clear();
    }
    ~HeaderScene() { delete shell; }
    // The pointer at a position along the header from its start, in the middle across it.
    void PointAlong(int along, uint32_t buttons = 0) {
        if ((header->getOptions() & HEADER_VERTICAL) != 0) {
            screen.PointerTo(40, 20 + along, buttons);
        } else {
            screen.PointerTo(20 + along, 30, buttons);
        }
    }
    // What the target heard of one type: the item indexes.
    std::vector<int> Heard(uint32_t type) const {
        std::vector<int> out;
        for (const Received& r : screen.log) {
            if (r.window == target && r.type == type) {
                out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(r.argument)));
            }
        }
        return out;
    }
    AppOnScreen& screen;
    ToolkitTesting::RecordingWindow* target;
    FXShell* shell;
    FXHeader* header;
};

// Dragging the divider after item 0 (at x 70 on the screen) right by 30 pixels in steps.
TEST(FXHeader, DividerDragWithAndWithoutTracking) {
    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        HeaderScene s(screen, tracking ? HEADER_TRACKING : 0);
        screen.PointerTo(70, 30);
        screen.SendPacket(Platform::kMouseLeft);
        int steps = 0;
        for (int x = 72; x <= 100; x += 4) {
            screen.PointerTo(x, 30, Platform::kMouseLeft);
            ++steps;
            EXPECT_EQ(s.header->getItemSize(0), tracking ? 50 + x - 70 : 50) << x;
        }
        EXPECT_EQ(s.Heard(SEL_CHANGED).size(), tracking ? static_cast<size_t>(steps) : 0u);
        screen.SendPacket(0);
        EXPECT_EQ(s.header->getItemSize(0), 80);
        EXPECT_EQ(s.header->getItemOffset(1), 80);
        EXPECT_EQ(s.Heard(SEL_CHANGED),
                  std::vector<int>(tracking ? static_cast<size_t>(steps) : 1u, 0));
        // Dragged to the left of the item's start: size 0, never negative.
        screen.log.clear();
        screen.SendPacket(Platform::kMouseLeft);
        screen.PointerTo(5, 30, Platform::kMouseLeft);
        screen.SendPacket(0);
        EXPECT_EQ(s.header->getItemSize(0), 0);
        EXPECT_TRUE(s.Heard(SEL_COMMAND).empty());
    }
}

// Without tracking the divider band is drawn inverted across the whole parent, moved by
// drawing it again at the old place and at the new one, and erased at release: the parent's
// pixels outside the header come back as they were.
TEST(FXHeader, DividerBandLeavesTheParentAsItWas) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    HeaderScene s(screen, 0);
    // The pointer's picture (the splitting cursor over the divider) is taken off first.
    const auto rgb = [&] {
        GrSetCursor(nullptr);
        return screen.display.framebuffer.Rgb();
    };
    const auto pixel = [](const std::vector<uint8_t>& bytes, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
        return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 3);
    };
    // Everything of the shell but the header's own rectangle.
    const auto outside = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int differ = 0;
        for (int y = 0; y < 180; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool header = 20 <= x && x < 220 && 20 <= y && y < 40;
                differ += !header && pixel(a, x, y) != pixel(b, x, y) ? 1 : 0;
            }
        }
        return differ;
    };
    const std::vector<uint8_t> before = rgb();
    screen.PointerTo(70, 30);
    screen.SendPacket(Platform::kMouseLeft);
    std::vector<uint8_t> shown = rgb();
    // The band: 2 pixels wide at the divider, the shell's whole height.
    EXPECT_EQ(outside(before, shown), 2 * 160);
    EXPECT_NE(pixel(shown, 70, 100), pixel(before, 70, 100));
    EXPECT_NE(pixel(shown, 71, 5), pixel(before, 71, 5));
    EXPECT_EQ(pixel(shown, 72, 100), pixel(before, 72, 100));
    screen.PointerTo(90, 30, Platform::kMouseLeft);
    shown = rgb();
    EXPECT_EQ(outside(before, shown), 2 * 160);
    EXPECT_EQ(pixel(shown, 70, 100), pixel(before, 70, 100));
    EXPECT_NE(pixel(shown, 90, 100), pixel(before, 90, 100));
    screen.SendPacket(0);
    EXPECT_EQ(s.header->getItemSize(0), 70);
    EXPECT_EQ(outside(before, rgb()), 0);
}

// A press on a button item and a release outside sends nothing; moving back before the
// release sends the command.
TEST(FXHeader, ButtonItemsSendCommands) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    HeaderScene s(screen, HEADER_BUTTON);
    screen.PointerTo(100, 30);
    screen.SendPacket(Platform::kMouseLeft);
    EXPECT_TRUE(s.header->pressed);
    EXPECT_EQ(s.header->active, 1);
    screen.PointerTo(100, 60, Platform::kMouseLeft);
    EXPECT_FALSE(s.header->pressed);
    screen.SendPacket(0);
    EXPECT_TRUE(s.Heard(SEL_COMMAND).empty());
    screen.PointerTo(100, 30);
    screen.SendPacket(Platform::kMouseLeft);
    screen.PointerTo(100, 60, Platform::kMouseLeft);
    screen.PointerTo(100, 30, Platform::kMouseLeft);
    EXPECT_TRUE(s.header->pressed);
    screen.SendPacket(0);
    EXPECT_EQ(s.Heard(SEL_COMMAND), std::vector<int>{1});
    EXPECT_TRUE(s.Heard(SEL_CHANGED).empty());
}

TEST(FXHeader, ItemOperationsAndIndexChecks) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    HeaderScene s(screen, 0);
    FXHeader* h = s.header;
    Platform::ScopedHook<FXFatalHandler> catcher(fxfatalhandlerslot(), &Throw);
    const struct {
        std::function<void()> call;
        const char* message;
    } misuse[] = {
        {[&] { h->swapItems(0, 3); }, "FXHeader::swapItems: index out of range.\n"},
        {[&] { h->swapItems(-1, 0); }, "FXHeader::swapItems: index out of range.\n"},
        {[&] { h->retrieveItem(3); }, "FXHeader::retrieveItem: index out of range.\n"},
        {[&] { h->insertItem(4, S("x")); }, "FXHeader::insertItem: index out of range.\n"},
        {[&] { h->insertItem(0, nullptr); }, "FXHeader::insertItem: item is NULL.\n"},
        {[&] { h->replaceItem(0, nullptr); }, "FXHeader::replaceItem: item is NULL.\n"},
        {[&] { h->removeItem(-1); }, "FXHeader::removeItem: index out of range.\n"},
        {[&] { h->setItemSize(5, 1); }, "FXHeader::setItemSize: index out of range.\n"},
        {[&] { h->getItemOffset(3); }, "FXHeader::getItemOffset: index out of range.\n"},
        {[&] { h->setArrowDir(3, 0); }, "FXHeader::setArrowDir: index out of range.\n"},
        {[&] { h->getItemData(-2); }, "FXHeader::getItemData: index out of range.\n"},
    };
    for (const auto& c : misuse) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    ASSERT_EQ(h->getNumItems(), 3);
    // swapItems exchanges and reports both indexes.
    h->swapItems(0, 2, true);
    EXPECT_EQ(h->getItemSize(0), 40);
    EXPECT_EQ(h->getItemSize(2), 50);
    EXPECT_EQ(s.Heard(SEL_CHANGED), (std::vector<int>{0, 2}));
    // replaceItem keeps the column's size.
    h->replaceItem(1, new FXHeaderItem(S("new"), nullptr, 999), true);
    EXPECT_EQ(h->getItemSize(1), 60);
    EXPECT_EQ(s.Heard(SEL_REPLACED), std::vector<int>{1});
    h->setItemSize(1, -5);
    EXPECT_EQ(h->getItemSize(1), 0);
    h->setItemSize(1, 60);
    // Places: 40, 60, 50 from the left padding; the offset leaves the padding out.
    const struct {
        int position;
        int index;
    } at[] = {{-1, -1}, {0, 0}, {39, 0}, {40, 1}, {99, 1}, {100, 2}, {149, 2}, {150, -1}};
    for (const auto& c : at) {
        EXPECT_EQ(h->getItemAt(c.position), c.index) << c.position;
    }
    EXPECT_EQ(h->getItemOffset(0), 0);
    EXPECT_EQ(h->getItemOffset(2), 100);
    EXPECT_EQ(h->getDefaultWidth(), 150);
    h->insertItem(0, S("first"), nullptr, -7, nullptr, true);
    EXPECT_EQ(h->getItemSize(0), 0);
    EXPECT_EQ(s.Heard(SEL_INSERTED), std::vector<int>{0});
    h->removeItem(0, true);
    h->clearItems(true);
    EXPECT_EQ(s.Heard(SEL_DELETED), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(h->getNumItems(), 0);
    EXPECT_EQ(h->getDefaultWidth(), 0);
    EXPECT_EQ(h->getDefaultHeight(), 0);
}

// ---- Cursors ----

// Resting over a divider zone (8 pixels on each side of an item's end) the header's cursor is
// the stock splitting one, 3 across a row, 4 down a column; elsewhere the arrow. Dragging shows
// the splitting cursor and the release the arrow again. Items: 50, 60, 40 from screen x 20
// (y 20 for the column).
TEST(FXHeaderCursor, SplittingCursorOverTheDividers) {
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        HeaderScene s(screen, vertical ? HEADER_VERTICAL : 0);
        FXCursor* arrow = screen.app.getDefaultCursor(0);
        FXCursor* split = screen.app.getDefaultCursor(vertical ? 4 : 3);
        ASSERT_NE(arrow, split);
        ASSERT_NE(screen.app.getDefaultCursor(3), screen.app.getDefaultCursor(4));
        // Positions along the header, from its start.
        const struct {
            int along;
            bool splits;
        } cases[] = {{10, false},  {41, false}, {42, true},  {50, true},
                     {57, true},   {58, false}, {102, true}, {117, true},
                     {130, false}, {142, true}, {157, true}, {158, false}};
        const auto to = [&](int along, uint32_t buttons = 0) { s.PointAlong(along, buttons); };
        for (const auto& c : cases) {
            to(c.along);
            EXPECT_EQ(s.header->getDefaultCursor(), c.splits ? split : arrow) << c.along;
        }
        // A disabled header shows no splitting cursor.
        s.header->disable();
        to(50);
        EXPECT_EQ(s.header->getDefaultCursor(), arrow);
        s.header->enable();
        to(50);
        screen.SendPacket(Platform::kMouseLeft);
        EXPECT_EQ(s.header->getDragCursor(), split);
        to(70, Platform::kMouseLeft);
        screen.SendPacket(0);
        EXPECT_EQ(s.header->getItemSize(0), 70);
        EXPECT_EQ(s.header->getDragCursor(), arrow);
    }
}

// ---- Tips and help ----

// Takes the texts a widget hands its asker.
class TextCatcher : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND && FXSELID(selector) == ID_SETSTRINGVALUE) {
            texts.push_back(*static_cast<const FXString*>(argument));
            return 1;
        }
        return 0;
    }
    std::vector<FXString> texts;
};

int32_t Ask(FXHeader* header, TextCatcher& catcher, uint32_t id) {
    return header->handle(&catcher, FXSEL(SEL_UPDATE, id), nullptr);
}

// A pointer at rest for the menu pause sets the tooltip flag; the tip query then answers with
// the caption under the pointer (x across a row, y down a column); the next motion clears the
// flag and answers that it was set. Over no caption there is no tip.
TEST(FXHeaderTip, CaptionUnderThePointerAfterTheMenuPause) {
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        HeaderScene s(screen, vertical ? HEADER_VERTICAL : 0);
        const auto to = [&](int along) { s.PointAlong(along); };
        TextCatcher catcher;
        to(80);
        ASSERT_TRUE(s.header->tiptimer);
        EXPECT_EQ(Ask(s.header, catcher, ID_QUERY_TIP), 0) << "no tip before the pause";
        screen.clock.Advance(screen.app.getMenuPause() - 1);
        screen.Settle();
        EXPECT_EQ(s.header->flags() & FLAG_TIP, 0u);
        screen.clock.Advance(1);
        screen.Settle();
        EXPECT_NE(s.header->flags() & FLAG_TIP, 0u);
        EXPECT_FALSE(s.header->tiptimer);
        EXPECT_EQ(Ask(s.header, catcher, ID_QUERY_TIP), 1);
        ASSERT_EQ(catcher.texts.size(), 1u);
        EXPECT_EQ(catcher.texts[0], S("two"));
        // Motion: the flag goes, the handler says it was there, the timer starts again.
        FXEvent event{};
        event.win_x = vertical ? 20 : 130;
        event.win_y = vertical ? 130 : 10;
        EXPECT_EQ(s.header->handle(s.header, FXSEL(SEL_MOTION, 0), &event), 1);
        EXPECT_EQ(s.header->flags() & FLAG_TIP, 0u);
        EXPECT_TRUE(s.header->tiptimer);
        EXPECT_EQ(s.header->handle(s.header, FXSEL(SEL_MOTION, 0), &event), 0);
        // Past the last caption: the flag set, but no item to name.
        to(175);
        screen.clock.Advance(screen.app.getMenuPause());
        screen.Settle();
        ASSERT_NE(s.header->flags() & FLAG_TIP, 0u);
        EXPECT_EQ(Ask(s.header, catcher, ID_QUERY_TIP), 0);
        EXPECT_EQ(catcher.texts.size(), 1u);
    }
}

// The help query answers with the help text only while help is asked for and there is one.
TEST(FXHeaderTip, HelpTextWhenHelpIsOn) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    HeaderScene s(screen, 0);
    const struct {
        const char* help;
        bool flag;
        int32_t answer;
    } cases[] = {{"", false, 0},
                 {"", true, 0},
                 {"Columns of the disk list", false, 0},
                 {"Columns of the disk list", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.help) + (c.flag ? " flag" : ""));
        TextCatcher catcher;
        s.header->setHelpText(S(c.help));
        if (c.flag) {
            s.header->setFlags(FLAG_HELP);
        } else {
            s.header->clearFlags(FLAG_HELP);
        }
        EXPECT_EQ(Ask(s.header, catcher, ID_QUERY_HELP), c.answer);
        EXPECT_EQ(catcher.texts,
                  c.answer != 0 ? std::vector<FXString>{S(c.help)} : std::vector<FXString>{});
    }
}

// ---- Stream ----

// Fonts are not objects a stream can make again: the font is dropped before the header is saved.
struct FontDropper : FXHeader {
    static void drop(FXHeader* header) { header->*(&FontDropper::font_) = nullptr; }
};

// The stream form: the frame, the items (label, size, arrow; not the data), the text colour and
// the help come back; the copy is measured with the application's font and saves the same
// bytes again.
TEST(FXHeaderStream, SaveLoadSaveGivesEqualBytes) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* header = new FXHeader(top, nullptr, 7, HEADER_BUTTON | HEADER_TRACKING | FRAME_RAISED, 0,
                                0, 0, 0, 3, 4, 1, 2);
    int user = 0;
    header->appendItem(S("Name"), nullptr, 80, &user);
    header->appendItem(S("Size"), nullptr, 45);
    header->appendItem(FXString(), nullptr, 0);
    header->setArrowDir(1, 0);
    header->setArrowDir(2, 1);
    header->setTextColor(FXResourceRef(FXColor{0xFF102030}));
    header->setHelpText(S("Sort by a column"));
    const int32_t height = header->getDefaultHeight();
    FontDropper::drop(header);
    const std::string first = ToolkitTesting::Saved(header, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->isMemberOf(&FXHeader::metaClass));
    auto* copy = static_cast<FXHeader*>(loaded);
    ASSERT_EQ(copy->getNumItems(), 3);
    const char* labels[] = {"Name", "Size", ""};
    const int32_t sizes[] = {80, 45, 0};
    const uint8_t arrows[] = {2, 0, 1};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->getItemText(i), S(labels[i])) << i;
        EXPECT_EQ(copy->getItemSize(i), sizes[i]) << i;
        EXPECT_EQ(copy->getArrowDir(i), arrows[i]) << i;
        EXPECT_EQ(copy->getItemData(i), nullptr) << "user data is not saved";
        EXPECT_EQ(copy->getItemIcon(i), nullptr);
    }
    EXPECT_EQ(copy->getItemOffset(2), 125);
    EXPECT_EQ(copy->getItemAt(3 + 100), 1) << "the loaded left padding places the items";
    EXPECT_EQ(copy->getHeaderStyle(), HEADER_BUTTON | HEADER_TRACKING);
    EXPECT_EQ(copy->getTextColor(), 0xFF102030u);
    EXPECT_EQ(copy->getHelpText(), S("Sort by a column"));
    EXPECT_EQ(copy->getFont(), reinterpret_cast<FXFont*>(screen.app.getNormalFont().value()));
    EXPECT_EQ(copy->getDefaultHeight(), height);
    EXPECT_EQ(copy->getDefaultWidth(), 125);
    FontDropper::drop(copy);
    EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app), first);
    delete copy->getParent();
    delete top;
}

// A damaged stream: a negative item count is a format error, a count larger than the items
// there stops at the end of the bytes; neither leaves items that were not in the stream.
TEST(FXHeaderStream, DamagedItemCounts) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    auto* top = new FXComposite(&screen.app, nullptr);
    auto* header = new FXHeader(top, nullptr, 0, 0);
    header->appendItem(S("Only"), nullptr, 30);
    FontDropper::drop(header);
    const std::string bytes = ToolkitTesting::Saved(header, &screen.app);
    // The count is the word before the first item's class header.
    const size_t item = bytes.find(ToolkitTesting::ClassHeader("FXHeaderItem"));
    ASSERT_NE(item, std::string::npos);
    ASSERT_EQ(bytes.substr(item - 4, 4), ToolkitTesting::Word(1));
    const struct {
        uint32_t count;
        bool cut;  // the bytes end after the items
        FXStreamStatus status;
    } cases[] = {{0xFFFFFFFF, false, FXStreamFormat},
                 {1000000, true, FXStreamEnd},
                 {5, false, FXStreamFormat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::string damaged = bytes;
        damaged.replace(item - 4, 4, ToolkitTesting::Word(c.count));
        if (c.cut) {
            damaged.resize(item + ToolkitTesting::ClassHeader("FXHeaderItem").size() + 20);
        }
        FXObject* loaded = nullptr;
        ToolkitTesting::LoadStream load(damaged, &screen.app);
        load->loadObject(loaded);
        EXPECT_EQ(load->status(), c.status);
        delete loaded;
    }
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
