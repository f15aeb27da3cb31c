// The MDI client's arrangements, list and commands, on children that are not created: the two
// tilings of three and five children (minimized ones keep their places, none to tile does
// nothing), the cascade's steps and wraps, closing all and closing a document, the window list's
// entry texts, the maximized state following the active child, children pulled back into view,
// the content size over the children, the command ids the client takes itself or passes on to
// its active child, and the root window's client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/layout/testing/mdi_pictures.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_root_window.h"

namespace {
namespace CORVALEN_UNIT {

using MdiTesting::kPlain;
using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Rect;
using ToolkitTesting::RectOf;

// A document: counts the close queries it is asked and answers them as told.
struct Document : FXObject {
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        if (FXSELTYPE(selector) == SEL_CLOSE_QUERY) {
            ++queries;
            return answer;
        }
        return 0;
    }
    int queries = 0;
    int32_t answer = 1;
};

// A menu entry stand-in: records the commands it is sent and the text it is given.
struct Entry : FXObject {
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND) {
            ids.push_back(FXSELID(selector));
            if (FXSELID(selector) == ID_SETSTRINGVALUE) {
                text = *static_cast<const FXString*>(argument);
            }
        }
        return 1;
    }
    std::vector<uint32_t> ids;
    FXString text;
};

class MdiClient : public ::testing::Test {
protected:
    FXMDIChild* Child(int x = 0, int y = 0, int w = 150, int h = 100, FXObject* target = nullptr,
                      const FXString& title = FXString()) {
        auto* child = new FXMDIChild(client, title, nullptr, nullptr, 0, x, y, w, h);
        child->setTarget(target);
        return child;
    }
    void Size(int w, int h) { client->FXWindow::position(0, 0, w, h); }
    int32_t Command(uint32_t id) {
        return client->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr);
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 320, 240), kPlain};
    FXMDIClient* client = new FXMDIClient(screen.root, 0, 0, 0, 600, 400);
};

TEST_F(MdiClient, TilingsOfThreeAndFiveChildren) {
    const struct {
        int children;
        uint32_t command;
        std::vector<Rect> places;
    } cases[] = {
        {3, ID_MDI_TILEHORIZONTAL, {{0, 0, 600, 133}, {0, 133, 600, 133}, {0, 266, 600, 133}}},
        {3, ID_MDI_TILEVERTICAL, {{0, 0, 200, 400}, {200, 0, 200, 400}, {400, 0, 200, 400}}},
        // Two columns of three rows, the sixth cell empty.
        {5,
         ID_MDI_TILEHORIZONTAL,
         {{0, 0, 300, 133},
          {300, 0, 300, 133},
          {0, 133, 300, 133},
          {300, 133, 300, 133},
          {0, 266, 300, 133}}},
        // Three columns of two rows.
        {5,
         ID_MDI_TILEVERTICAL,
         {{0, 0, 200, 200},
          {200, 0, 200, 200},
          {400, 0, 200, 200},
          {0, 200, 200, 200},
          {200, 200, 200, 200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.children << " children, command " << c.command);
        std::vector<FXMDIChild*> children;
        for (int i = 0; i < c.children; ++i) {
            children.push_back(Child(10 * i, 10 * i));
        }
        EXPECT_EQ(Command(c.command), 1);
        for (int i = 0; i < c.children; ++i) {
            EXPECT_EQ(RectOf(children[i]), c.places[i]) << i;
        }
        for (FXMDIChild* child : children) {
            delete child;
        }
        EXPECT_EQ(client->getMDIChildFirst(), nullptr);
    }
}

TEST_F(MdiClient, MinimizedChildrenKeepTheirPlacesAndAllMinimizedTilesNothing) {
    FXMDIChild* first = Child();
    FXMDIChild* icon = Child();
    FXMDIChild* last = Child();
    icon->setIconPosition(40, 350);
    ASSERT_TRUE(icon->minimize());
    const Rect iconRect = RectOf(icon);
    ASSERT_EQ(iconRect.x, 40);
    for (const uint32_t command : {ID_MDI_TILEHORIZONTAL, ID_MDI_TILEVERTICAL, ID_MDI_CASCADE}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Command(command), 1);
        EXPECT_EQ(RectOf(icon), iconRect);
        EXPECT_TRUE(icon->isMinimized());
    }
    EXPECT_EQ(Command(ID_MDI_TILEVERTICAL), 1);
    EXPECT_EQ(RectOf(first), (Rect{0, 0, 300, 400}));
    EXPECT_EQ(RectOf(last), (Rect{300, 0, 300, 400}));
    // Every child minimized: no child to share the room among, and nothing moves.
    first->setIconPosition(0, 350);
    last->setIconPosition(200, 350);
    ASSERT_TRUE(first->minimize());
    ASSERT_TRUE(last->minimize());
    const Rect before[] = {RectOf(first), RectOf(icon), RectOf(last)};
    for (const uint32_t command : {ID_MDI_TILEHORIZONTAL, ID_MDI_TILEVERTICAL}) {
        EXPECT_EQ(Command(command), 1);
        EXPECT_EQ(RectOf(first), before[0]);
        EXPECT_EQ(RectOf(icon), before[1]);
        EXPECT_EQ(RectOf(last), before[2]);
    }
}

TEST_F(MdiClient, CascadeStepsWrapAndTheActiveChildComesLast) {
    const struct {
        int w, h;
        std::vector<Rect> places;  // children 1 to 4, then the active child 0
    } cases[] = {
        // Wide enough for four steps, then x wraps (x + 200 > 300).
        {300,
         240,
         {{5, 5, 200, 160},
          {29, 29, 200, 160},
          {53, 53, 200, 160},
          {77, 77, 200, 160},
          {5, 5, 200, 160}}},
        // y wraps alone (y + 133 > 200) while x goes on.
        {400,
         200,
         {{5, 5, 266, 133},
          {29, 29, 266, 133},
          {53, 53, 266, 133},
          {77, 5, 266, 133},
          {101, 29, 266, 133}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        Size(c.w, c.h);
        std::vector<FXMDIChild*> children;
        for (int i = 0; i < 5; ++i) {
            children.push_back(Child(1, 1, 120, 90));
        }
        ASSERT_EQ(client->setActiveChild(children[0]), 1);
        EXPECT_EQ(Command(ID_MDI_CASCADE), 1);
        for (int i = 1; i < 5; ++i) {
            EXPECT_EQ(RectOf(children[i]), c.places[i - 1]) << i;
        }
        EXPECT_EQ(RectOf(children[0]), c.places[4]);
        for (FXMDIChild* child : children) {
            delete child;
        }
    }
}

TEST_F(MdiClient, CloseAllAsksEachDocumentOnceAndARefusalClosesNothing) {
    Document shared;
    Document other;
    other.answer = 0;
    Child(0, 0, 150, 100, &shared);
    Child(0, 0, 150, 100, &other);
    Child(0, 0, 150, 100, &shared);
    EXPECT_EQ(Command(ID_CLOSE_ALL_DOCUMENTS), 0);
    EXPECT_EQ(shared.queries, 1);
    EXPECT_EQ(other.queries, 1);
    int count = 0;
    for (FXMDIChild* c = client->getMDIChildFirst(); c != nullptr; c = c->getMDINext()) {
        ++count;
    }
    EXPECT_EQ(count, 3);
    other.answer = 1;
    EXPECT_EQ(Command(ID_CLOSE_ALL_DOCUMENTS), 1);
    EXPECT_EQ(shared.queries, 2);
    EXPECT_EQ(other.queries, 2);
    EXPECT_EQ(client->getMDIChildFirst(), nullptr);
    EXPECT_EQ(client->getMDIChildLast(), nullptr);
    EXPECT_EQ(client->getActiveChild(), nullptr);
}

// Each child of the document deletes itself while the command walks the list.
TEST_F(MdiClient, CloseDocumentDeletesEveryChildOfTheActiveDocument) {
    Document document;
    Document other;
    FXMDIChild* first = Child(0, 0, 150, 100, &document);
    FXMDIChild* kept = Child(0, 0, 150, 100, &other);
    Child(0, 0, 150, 100, &document);
    Child(0, 0, 150, 100, &document);
    ASSERT_EQ(client->setActiveChild(first), 1);
    EXPECT_EQ(Command(ID_CLOSE_DOCUMENT), 1);
    EXPECT_EQ(document.queries, 1);
    EXPECT_EQ(client->getMDIChildFirst(), kept);
    EXPECT_EQ(client->getMDIChildLast(), kept);
    // A refused query closes nothing.
    ASSERT_EQ(client->setActiveChild(kept), 1);
    other.answer = 0;
    EXPECT_EQ(Command(ID_CLOSE_DOCUMENT), 0);
    EXPECT_EQ(client->getMDIChildFirst(), kept);
    // Without a document only the active child goes.
    FXMDIChild* lone = Child();
    Child();
    ASSERT_EQ(client->setActiveChild(lone), 1);
    EXPECT_EQ(Command(ID_CLOSE_DOCUMENT), 1);
    EXPECT_EQ(kept->getMDINext()->getMDINext(), nullptr);
    EXPECT_EQ(client->forallDocuments(nullptr, nullptr, FXSEL(SEL_COMMAND, ID_DELETE), nullptr), 0);
    EXPECT_EQ(client->forallWindows(nullptr, FXSEL(SEL_COMMAND, ID_DELETE), nullptr), 1);
    EXPECT_EQ(client->getMDIChildFirst(), nullptr);
}

TEST_F(MdiClient, WindowListEntriesForTenChildrenAndNoneForAnEleventh) {
    std::vector<FXMDIChild*> children;
    for (int i = 1; i <= 11; ++i) {
        FXString title;
        title.format(u"Doc%d", i);
        children.push_back(Child(0, 0, 150, 100, nullptr, title));
    }
    ASSERT_EQ(client->setActiveChild(children[2]), 1);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        Entry entry;
        EXPECT_EQ(client->handle(&entry, FXSEL(SEL_UPDATE, ID_MDI_OVER_1 + k), nullptr), 1);
        FXString expected;
        if (k < 9) {
            expected.format(u"&%d Doc%d", k + 1, k + 1);
        } else {
            expected = FXString(u"1&0 Doc10");
        }
        EXPECT_EQ(entry.text, expected);
        const uint32_t mark = k == 2 ? ID_CHECK : ID_UNCHECK;
        EXPECT_EQ(entry.ids, (std::vector<uint32_t>{ID_SETSTRINGVALUE, ID_SHOW, mark}));
    }
    // The eleventh child has no id; the entry's command makes its child active.
    EXPECT_EQ(ID_MDI_OVER_10 - ID_MDI_OVER_1 + 1, 10u);
    EXPECT_EQ(client->handle(nullptr, FXSEL(SEL_COMMAND, ID_MDI_OVER_1 + 4), nullptr), 1);
    EXPECT_EQ(client->getActiveChild(), children[4]);
    for (size_t i = 3; i < children.size(); ++i) {
        delete children[i];
    }
    // An entry without its child hides; the separator shows while any child is there.
    Entry missing;
    EXPECT_EQ(client->handle(&missing, FXSEL(SEL_UPDATE, ID_MDI_OVER_1 + 3), nullptr), 1);
    EXPECT_EQ(missing.ids, (std::vector<uint32_t>{ID_HIDE}));
    Entry separator;
    (void)client->handle(&separator, FXSEL(SEL_UPDATE, ID_MDI_SEPARATOR), nullptr);
    EXPECT_EQ(separator.ids, (std::vector<uint32_t>{ID_SHOW}));
}

TEST_F(MdiClient, MaximizationFollowsTheActiveChild) {
    FXMDIChild* first = Child(10, 10, 200, 150);
    FXMDIChild* second = Child(30, 30, 200, 150);
    ASSERT_EQ(client->setActiveChild(first), 1);
    EXPECT_TRUE(first->isActive());
    ASSERT_TRUE(first->maximize());
    EXPECT_EQ(RectOf(first), (Rect{0, 0, 600, 400}));
    EXPECT_EQ(client->setActiveChild(first), 0);
    EXPECT_EQ(client->setActiveChild(second), 1);
    EXPECT_FALSE(first->isMaximized());
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(RectOf(first), (Rect{10, 10, 200, 150}));
    EXPECT_TRUE(second->isMaximized(true));
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(RectOf(second), (Rect{0, 0, 600, 400}));
}

TEST_F(MdiClient, AVerticallyUnscrolledClientPullsAChildBackIntoView) {
    auto* bounded = new FXMDIClient(screen.root, VSCROLLER_NEVER, 0, 0, 400, 300);
    auto* child = new FXMDIChild(bounded, FXString(u"low"), nullptr, nullptr, 0, 20, 350, 150, 100);
    auto* inside =
        new FXMDIChild(bounded, FXString(u"in"), nullptr, nullptr, 0, 500, 100, 150, 100);
    FXEvent event;
    (void)bounded->handle(nullptr, FXSEL(SEL_CONFIGURE, 0), &event);
    EXPECT_EQ(child->getY(), 250);
    EXPECT_EQ(child->getX(), 20);
    // Horizontally the client scrolls: a child beyond the right edge stays.
    EXPECT_EQ(inside->getX(), 500);
    delete bounded;
}

// The content the client scrolls over: the children's extent, the client's own size at least,
// less a bar's thickness across where the children overflow the other way; a maximized active
// child makes it the client's size, and hidden children count for nothing.
TEST_F(MdiClient, ContentSizeSpansTheShownChildrenAndLeavesRoomForTheBars) {
    const int32_t across = client->verticalScrollBar()->getDefaultWidth();
    const int32_t below = client->horizontalScrollBar()->getDefaultHeight();
    struct Place {
        int32_t x, y, w, h;
    };
    const struct {
        const char* name;
        std::vector<Place> children;
        int32_t w, h;
        bool maximizeFirst = false;
        bool hideLast = false;
    } kCases[] = {
        {"no child", {}, 600, 400},
        {"inside", {{10, 10, 200, 150}}, 600, 400},
        {"past the right edge", {{500, 100, 150, 100}}, 650, 400 - below},
        {"left of the origin", {{-50, 10, 100, 100}}, 650, 400 - below},
        {"past the bottom", {{10, 350, 100, 100}}, 600 - across, 450},
        {"above the origin", {{10, -30, 100, 100}}, 600 - across, 430},
        {"past both edges", {{550, 350, 100, 100}}, 650, 450},
        {"two children spanning", {{-20, 10, 100, 100}, {300, 200, 350, 100}}, 670, 400 - below},
        {"maximized", {{10, 10, 200, 150}, {550, 350, 100, 100}}, 600, 400, true},
        {"hidden", {{10, 10, 200, 150}, {550, 350, 100, 100}}, 600, 400, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* area = new FXMDIClient(screen.root, 0, 0, 0, 600, 400);
        std::vector<FXMDIChild*> children;
        for (const Place& p : c.children) {
            children.push_back(
                new FXMDIChild(area, FXString(u"doc"), nullptr, nullptr, 0, p.x, p.y, p.w, p.h));
        }
        if (c.maximizeFirst) {
            ASSERT_EQ(area->setActiveChild(children.front()), 1);
            ASSERT_TRUE(children.front()->maximize());
        }
        if (c.hideLast) {
            children.back()->hide();
        }
        EXPECT_EQ(area->getContentWidth(), c.w);
        EXPECT_EQ(area->getContentHeight(), c.h);
        delete area;
    }
}

TEST_F(MdiClient, CommandIdsReachTheClientOrItsActiveChild) {
    FXMDIChild* first = Child(10, 10, 200, 150);
    FXMDIChild* second = Child(30, 30, 200, 150);
    ASSERT_EQ(client->setActiveChild(first), 1);
    // Ids 44 to 52 go on to the active child.
    EXPECT_EQ(Command(ID_MDI_MAXIMIZE), 1);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(Command(ID_MDI_RESTORE), 1);
    EXPECT_FALSE(first->isMaximized());
    first->setIconPosition(0, 300);
    EXPECT_EQ(Command(ID_MDI_MINIMIZE), 1);
    EXPECT_TRUE(first->isMinimized());
    EXPECT_EQ(Command(ID_MDI_MENURESTORE), 1);
    EXPECT_FALSE(first->isMinimized());
    // 53 and 54 move the activation; 41 to 43 arrange.
    EXPECT_EQ(Command(ID_MDI_NEXT), 1);
    EXPECT_EQ(client->getActiveChild(), second);
    EXPECT_EQ(Command(ID_MDI_PREV), 1);
    EXPECT_EQ(client->getActiveChild(), first);
    EXPECT_EQ(Command(ID_MDI_TILEVERTICAL), 1);
    EXPECT_EQ(RectOf(second), (Rect{300, 0, 300, 400}));
    EXPECT_EQ(Command(ID_MDI_TILEHORIZONTAL), 1);
    EXPECT_EQ(RectOf(second), (Rect{0, 200, 600, 200}));
    EXPECT_EQ(Command(ID_MDI_CASCADE), 1);
    EXPECT_EQ(RectOf(second).x, 5);
    // 40 and 55 are no command of the client's or the child's.
    const Rect before = RectOf(first);
    EXPECT_EQ(Command(40), 0);
    EXPECT_EQ(Command(55), 0);
    EXPECT_EQ(RectOf(first), before);
    EXPECT_EQ(client->getActiveChild(), first);
    // Updates: the active child answers for its buttons; without one they are disabled.
    Entry maximize;
    (void)client->handle(&maximize, FXSEL(SEL_UPDATE, ID_MDI_MAXIMIZE), nullptr);
    EXPECT_EQ(maximize.ids, (std::vector<uint32_t>{ID_ENABLE}));
    ASSERT_EQ(client->setActiveChild(nullptr), 1);
    Entry none;
    (void)client->handle(&none, FXSEL(SEL_UPDATE, ID_MDI_MAXIMIZE), nullptr);
    (void)client->handle(&none, FXSEL(SEL_UPDATE, ID_MDI_MENUCLOSE), nullptr);
    EXPECT_EQ(none.ids, (std::vector<uint32_t>{ID_DISABLE, ID_HIDE}));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

constexpr FXColor kDesktop = 0xFFFF00FF;

// A theme that paints the root client's desktop in one colour.
struct Desktop : FXTheme {
    bool drawRootMDIClient(FXDC* dc, FXWindow* client) override {
        dc->setForeground(kDesktop);
        dc->fillRectangle(0, 0, client->getWidth(), client->getHeight());
        return true;
    }
};

FXColor PaintedAt(AppOnScreen& screen, FXWindow* window, int x, int y) {
    window->create();
    window->show();
    window->layout();
    screen.PaintAll(window);
    FXPaintDevice* dc = FXPaintDevice::beginWindow(window);
    const FXColor colour = dc->readPixel(x, y) | 0xFF000000u;
    FXPaintDevice::endAndDelete(dc);
    return colour;
}

TEST(FXRootMDIClient, TheThemePaintsTheDesktopElseTheBackColourShows) {
    {
        AppOnScreen screen(FramebufferMode::Standard(32, 120, 90));
        ASSERT_TRUE(MdiTesting::UseTheme(screen, [](FXApp*) -> FXTheme* { return new Desktop; }));
        auto* root = new FXRootMDIClient(screen.root, 0, 0, 0, 120, 90);
        EXPECT_STREQ(root->getMetaClass()->getBaseClass()->getClassName(), "FXMDIClient");
        EXPECT_EQ(PaintedAt(screen, root, 60, 45), kDesktop);
    }
    AppOnScreen plain(FramebufferMode::Standard(32, 120, 90), kPlain);
    auto* root = new FXRootMDIClient(plain.root, 0, 0, 0, 120, 90);
    EXPECT_EQ(root->getBackColor(), plain.app.getShadowColor());
    EXPECT_EQ(PaintedAt(plain, root, 60, 45), plain.app.getShadowColor() | 0xFF000000u);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The root window as the application makes it: its client is an FXRootMDIClient, and the
// client's command and update ids sent to the root reach that client, others do not.
TEST(FXRootMDIClient, TheRootWindowHoldsOneAndPassesItsIdsOn) {
    AppOnScreen screen(FramebufferMode::Standard(32, 320, 240), kPlain);
    auto* root = new FXRootWindow(&screen.app, screen.app.getDefaultVisual());
    screen.app.core()->setRootWindow(root);
    auto* client = dynamic_cast<FXRootMDIClient*>(root->getMDIClient());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(screen.app.core()->getRootMDIClient(), client);
    root->create();
    ASSERT_EQ(RectOf(client), (Rect{0, 0, 320, 240}));
    auto* first = new FXMDIChild(client, u"First", nullptr, nullptr, 0, 10, 10, 100, 80);
    auto* second = new FXMDIChild(client, u"Second", nullptr, nullptr, 0, 30, 30, 100, 80);
    ASSERT_EQ(client->setActiveChild(first), 1);

    // Every update of the client's ids answers the asking entry, through the client or its
    // active child; 40 and 55 are not the client's and reach nobody.
    for (uint32_t id = 40; id <= 55; ++id) {
        SCOPED_TRACE(testing::Message() << "update " << id);
        Entry entry;
        const int32_t answer = root->handle(&entry, FXSEL(SEL_UPDATE, id), nullptr);
        const bool clients = id >= ID_MDI_TILEHORIZONTAL && id <= ID_MDI_PREV;
        EXPECT_EQ(answer != 0, clients);
        EXPECT_EQ(!entry.ids.empty(), clients);
    }
    // Commands: the arrangements and the activation act on the client's children.
    const auto command = [&](uint32_t id) {
        return root->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr);
    };
    EXPECT_EQ(command(ID_MDI_TILEVERTICAL), 1);
    EXPECT_EQ(RectOf(second), (Rect{160, 0, 160, 240}));
    EXPECT_EQ(command(ID_MDI_NEXT), 1);
    EXPECT_EQ(client->getActiveChild(), second);
    EXPECT_EQ(command(ID_MDI_MAXIMIZE), 1);
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(command(ID_MDI_RESTORE), 1);
    const Rect before = RectOf(first);
    EXPECT_EQ(command(40), 0);
    EXPECT_EQ(command(55), 0);
    EXPECT_EQ(RectOf(first), before);
    EXPECT_EQ(client->getActiveChild(), second);

    root->destroy();
    delete root;
    EXPECT_EQ(screen.app.core()->getRootMDIClient(), nullptr);
    screen.app.core()->setRootWindow(screen.root);
    GrRootWindow()->owner = screen.root;
}

}  // namespace CORVALEN_UNIT
}  // namespace
