// Popups over the scripted mouse and the recorded console: a press outside unposts and reaches
// the window under the pointer (entered first), a release after a drag unposts and a click does
// not, a grab owner decides, Escape unposts on release and Cancel and Alt on press, a mnemonic
// letter reaches the accelerator table as Alt plus the letter, the arrows walk the active item;
// and the layout: shrink-wrap and the filler shares that add up exactly.
#include "toolkit/window/fx_popup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::kMouseLeft;
using Platform::kMouseRight;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;

// An item of fixed default size; it becomes active when asked and refuses when disabled.
class Item : public FXWindow {
    FXDECLARE(Item)
public:
    Item() = default;
    Item(FXWindow* parent, uint32_t hints, int32_t w, int32_t h)
        : FXWindow(parent, hints), dw(w), dh(h) {
        setFlags(FLAG_SHOWN);
    }
    int32_t getDefaultWidth() override { return dw; }
    int32_t getDefaultHeight(int32_t) override { return dh; }
    int32_t onActivate(FXObject*, FXSelector, void* argument) {
        if (refuses) {
            return 0;
        }
        if (argument == nullptr) {
            setFlags(FLAG_ACTIVE);
        }
        return 1;
    }
    int32_t onDeactivate(FXObject*, FXSelector, void*) {
        clearFlags(FLAG_ACTIVE);
        return 1;
    }
    int32_t dw = 0;
    int32_t dh = 0;
    bool refuses = false;
};

const FXMapEntry ItemMap[] = {
    FXMAPFUNC(SEL_MENU_ITEM_ACTIVATE, 0, Item::onActivate),
    FXMAPFUNC(SEL_MENU_ITEM_DEACTIVATE, 0, Item::onDeactivate),
};
FXIMPLEMENT(Item, FXWindow, ItemMap, ARRAYNUMBER(ItemMap))

// The messages of one window, in order, by selector type.
std::vector<uint32_t> TypesOf(const AppOnScreen& screen, const FXObject* window) {
    std::vector<uint32_t> types;
    for (const Received& r : screen.log) {
        if (r.window == window && r.type != SEL_UPDATE) {
            types.push_back(r.type);
        }
    }
    return types;
}

// A popup of two 40 x 20 items at (10, 10), over a window that covers the lower right.
struct Posted {
    explicit Posted(AppOnScreen& screen, uint32_t options = FRAME_RAISED) : screen(screen) {
        under = screen.Child(160, 100, 160, 100);
        popup = new FXPopup(under, options);
        first = new Item(popup, 0, 40, 20);
        second = new Item(popup, 0, 40, 20);
        popup->create();
        screen.Settle();
    }
    ~Posted() { delete popup; }
    void Post(FXWindow* grabOwner = nullptr) {
        popup->popup(grabOwner, 10, 10);
        screen.Settle();
        screen.log.clear();
    }
    AppOnScreen& screen;
    RecordingWindow* under;
    FXPopup* popup;
    Item* first;
    Item* second;
};

TEST(FXPopup, PostedPopupHoldsTheGrabAndTheKeys) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Posted posted(screen);
    posted.Post();
    EXPECT_TRUE(posted.popup->shown());
    EXPECT_TRUE(posted.popup->grabbed());
    EXPECT_EQ(screen.app.core()->getPopupWindow(), posted.popup);
    // Shrunk to its items inside a border of 1.
    EXPECT_EQ(posted.popup->getWidth(), 42);
    EXPECT_EQ(posted.popup->getHeight(), 42);
}

// A press outside unposts; the window under the pointer is entered and then pressed, a middle
// press arriving as a right one.
TEST(FXPopup, PressOutsideUnpostsAndReachesTheWindowUnderThePointer) {
    const struct {
        uint32_t button;
        uint32_t type;
    } cases[] = {
        {kMouseLeft, SEL_LEFT_BUTTON_PRESS},
        {kMouseRight, SEL_RIGHT_BUTTON_PRESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        Posted posted(screen);
        posted.Post();
        screen.WalkPointerTo(250, 150);
        screen.log.clear();
        screen.SendPacket(c.button);
        EXPECT_FALSE(posted.popup->shown());
        EXPECT_FALSE(posted.popup->grabbed());
        EXPECT_EQ(screen.app.core()->getPopupWindow(), nullptr);
        const std::vector<uint32_t> types = TypesOf(screen, posted.under);
        ASSERT_GE(types.size(), 2u);
        EXPECT_EQ(types[0], SEL_ENTER);
        EXPECT_EQ(types[1], c.type);
        for (const Received& r : screen.log) {
            if (r.window == posted.under && r.type == c.type) {
                EXPECT_EQ(r.event.win_x, 90);
                EXPECT_EQ(r.event.win_y, 50);
            }
        }
        screen.SendPacket(0);
    }
}

// The scripted mouse has no middle button; its press, handed to the popup, arrives as a right
// press.
TEST(FXPopup, MiddlePressOutsideArrivesAsARightPress) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Posted posted(screen);
    posted.Post();
    FXEvent press;
    press.type = SEL_MIDDLE_BUTTON_PRESS;
    press.code = 2;
    press.state = MIDDLEBUTTONMASK;
    press.root_x = 250;
    press.root_y = 150;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_MIDDLE_BUTTON_PRESS, 0), &press), 1);
    EXPECT_FALSE(posted.popup->shown());
    EXPECT_EQ(TypesOf(screen, posted.under),
              (std::vector<uint32_t>{SEL_ENTER, SEL_RIGHT_BUTTON_PRESS}));
    EXPECT_EQ(press.win_x, 90);
    EXPECT_EQ(press.win_y, 50);
}

// Over the popup no grab is held, so its items get plain crossings and motion; out of it the
// grab comes back, so that the next press unposts.
TEST(FXPopup, TheGrabFollowsThePointerInAndOut) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Posted posted(screen);
    screen.WalkPointerTo(200, 150);
    posted.Post();
    ASSERT_TRUE(posted.popup->grabbed());
    screen.WalkPointerTo(30, 30);
    EXPECT_FALSE(posted.popup->grabbed());
    EXPECT_TRUE(posted.popup->shown());
    screen.WalkPointerTo(120, 30);
    EXPECT_TRUE(posted.popup->grabbed());
    // A grab owner under the pointer keeps it without the popup grabbing.
    posted.popup->popdown();
    RecordingWindow* owner = screen.Child(100, 0, 60, 60);
    screen.Settle();
    posted.Post(owner);
    FXEvent motion;
    motion.type = SEL_MOTION;
    motion.root_x = 120;
    motion.root_y = 30;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_MOTION, 0), &motion), 1);
    EXPECT_FALSE(owner->grabbed());
    motion.root_x = 250;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_MOTION, 0), &motion), 1);
    EXPECT_TRUE(owner->grabbed());
    motion.root_x = 30;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_MOTION, 0), &motion), 1);
    EXPECT_FALSE(owner->grabbed());
}

// Posted while the button is held (as a menu button does): letting go where it was pressed
// keeps the popup, letting go after a drag unposts it.
TEST(FXPopup, ReleaseAfterADragUnpostsAClickDoesNot) {
    const struct {
        const char* name;
        int32_t drag;
        bool shownAfter;
    } cases[] = {
        {"click", 0, true},
        {"drag", 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        Posted posted(screen);
        screen.WalkPointerTo(200, 150);
        screen.SendPacket(kMouseLeft);
        posted.Post();
        if (c.drag != 0) {
            screen.WalkPointerTo(200 + c.drag, 150, kMouseLeft);
        }
        screen.SendPacket(0);
        EXPECT_EQ(posted.popup->shown(), c.shownAfter);
    }
}

// With a grab owner the popup takes no grab, and unposting asks the owner, which decides.
TEST(FXPopup, AGrabOwnerDecides) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Posted posted(screen);
    RecordingWindow* owner = screen.Child(0, 150, 100, 50);
    screen.Settle();
    posted.Post(owner);
    EXPECT_FALSE(posted.popup->grabbed());
    EXPECT_EQ(posted.popup->getGrabOwner(), owner);
    // The keys go to the grab owner's side; here they are handed to the popup.
    FXEvent key;
    key.type = SEL_KEY_RELEASE;
    key.code = 0xFF1B;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &key), 1);
    key.type = SEL_KEY_PRESS;
    key.code = 0xFFE9;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &key), 1);
    EXPECT_TRUE(posted.popup->shown());
    std::vector<Received> asked;
    for (const Received& r : screen.log) {
        if (r.window == owner && r.type == SEL_COMMAND && r.id == ID_UNPOST) {
            asked.push_back(r);
        }
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].argument, nullptr);
    EXPECT_EQ(asked[1].argument, reinterpret_cast<void*>(1));
    // The owner lets it go.
    posted.popup->popdown();
    EXPECT_FALSE(posted.popup->shown());
    EXPECT_EQ(posted.popup->getGrabOwner(), posted.popup);
}

// Escape unposts on its release, Cancel and the Alt keys on their press.
TEST(FXPopup, EscapeOnReleaseCancelAndAltOnPress) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Posted posted(screen);
    const struct {
        const char* name;
        uint8_t key;
        bool shownAfterPress;
    } cases[] = {
        {"Escape", kEscape, true},
        {"left Alt", kAltL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        posted.Post();
        screen.TypeAtOnce({c.key});
        EXPECT_EQ(posted.popup->shown(), c.shownAfterPress);
        screen.TypeAtOnce({static_cast<uint8_t>(c.key | kRelease)});
        EXPECT_FALSE(posted.popup->shown());
    }
    // No key of the console gives Cancel.
    posted.Post();
    FXEvent cancel;
    cancel.type = SEL_KEY_PRESS;
    cancel.code = 0xFF69;
    cancel.state = FX_MODIFIER_AFTER_KEY;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &cancel), 1);
    EXPECT_FALSE(posted.popup->shown());
    EXPECT_EQ(cancel.state & FX_MODIFIER_AFTER_KEY, 0u);
}

// A plain letter no item took reaches the popup's accelerator table as Alt plus the letter;
// with Control held it stays what it is.
TEST(FXPopup, MnemonicLetterReachesTheTableAsAltPlusTheLetter) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Posted posted(screen);
    RecordingWindow* target = screen.Child(0, 150, 100, 50);
    auto table = std::make_unique<FXAccelTable>();
    table->addAccel(fxmakehotkey(KEY_ALT_MASK, 'a'), target, FXSEL(SEL_COMMAND, 77),
                    FXSEL(SEL_COMMAND, 78));
    posted.popup->setAccelTable(table.get());
    posted.Post();
    screen.TypeAtOnce({kA, kA | kRelease});
    std::vector<uint32_t> ids;
    for (const Received& r : screen.log) {
        if (r.window == target && r.type == SEL_COMMAND) {
            ids.push_back(r.id);
            EXPECT_NE(r.event.state & KEY_ALT_MASK, 0u);
        }
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{77, 78}));
    screen.log.clear();
    screen.TypeAtOnce({kCtrlL, kA, kA | kRelease, kCtrlL | kRelease});
    for (const Received& r : screen.log) {
        EXPECT_FALSE(r.window == target && r.type == SEL_COMMAND);
    }
    posted.popup->setAccelTable(nullptr);
}

// Down and Up move the active item, skipping one that refuses and wrapping at the ends; Left
// is not the popup's.
TEST(FXPopup, ArrowsWalkTheActiveItem) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    Posted posted(screen);
    auto* third = new Item(posted.popup, 0, 40, 20);
    third->create();
    posted.second->refuses = true;
    posted.Post();
    auto active = [&] { return posted.popup->findActiveChild(); };
    EXPECT_EQ(active(), nullptr);
    const struct {
        uint8_t key;
        FXWindow* want;
    } steps[] = {
        {kDown, posted.first}, {kDown, third},      {kDown, posted.first},
        {kUp, third},          {kUp, posted.first},
    };
    for (const auto& step : steps) {
        screen.TypeAtOnce({step.key, static_cast<uint8_t>(step.key | kRelease)});
        EXPECT_EQ(active(), step.want);
        // Only one item is active at a time.
        int32_t count = 0;
        for (FXWindow* child = posted.popup->getFirst(); child != nullptr;
             child = child->getNext()) {
            count += child->isActive() ? 1 : 0;
        }
        EXPECT_EQ(count, 1);
    }
    FXEvent left;
    left.type = SEL_KEY_PRESS;
    left.code = 0xFF51;
    EXPECT_EQ(posted.popup->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &left), 0);
    screen.TypeAtOnce({kLeft, kLeft | kRelease});
    EXPECT_EQ(active(), posted.first);
    EXPECT_TRUE(posted.popup->shown());
}

struct Sized {
    uint32_t hints;
    int32_t size;  // default height (vertical) or width (horizontal)
    int32_t want;  // laid-out height or width
};

// A popup of 60 x 99 (or 99 x 60) with a border of 1: fixed items keep their size, the fillers
// share the rest in proportion (evenly when all are 0), the carry giving the extra pixels so
// that the shares add up exactly; items follow each other with no spacing.
TEST(FXPopup, FillerSharesAddUpExactly) {
    const struct {
        const char* name;
        bool horizontal;
        std::vector<Sized> items;
    } cases[] = {
        // 97 inner, 20 fixed: 77 shared as 10 : 20 : 30 -> 12, 26, 39.
        {"vertical in proportion",
         false,
         {{LAYOUT_FIX_HEIGHT, 20, 20},
          {LAYOUT_FILL_Y, 10, 12},
          {LAYOUT_FILL_Y, 20, 26},
          {LAYOUT_FILL_Y, 30, 39}}},
        {"vertical evenly",
         false,
         {{LAYOUT_FILL_Y, 0, 32}, {LAYOUT_FILL_Y, 0, 32}, {LAYOUT_FILL_Y, 0, 33}}},
        {"vertical, no filler", false, {{0, 15, 15}, {0, 25, 25}}},
        {"horizontal in proportion",
         true,
         {{0, 7, 7}, {LAYOUT_FILL_X, 1, 22}, {LAYOUT_FILL_X, 2, 45}, {LAYOUT_FILL_X, 1, 23}}},
    };
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto popup = std::make_unique<FXPopup>(
            screen.root, FRAME_RAISED | (c.horizontal ? POPUP_HORIZONTAL : POPUP_VERTICAL));
        std::vector<Item*> items;
        for (const Sized& s : c.items) {
            items.push_back(c.horizontal ? new Item(popup.get(), s.hints, s.size, 5)
                                         : new Item(popup.get(), s.hints, 5, s.size));
            if ((s.hints & (LAYOUT_FIX_HEIGHT | LAYOUT_FIX_WIDTH)) != 0) {
                items.back()->position(0, 0, s.size, s.size);
            }
        }
        popup->position(0, 0, c.horizontal ? 99 : 60, c.horizontal ? 60 : 99);
        popup->layout();
        int32_t at = 1;
        for (size_t i = 0; i < items.size(); ++i) {
            const FXWindow* item = items[i];
            EXPECT_EQ(c.horizontal ? item->getX() : item->getY(), at) << i;
            EXPECT_EQ(c.horizontal ? item->getY() : item->getX(), 1) << i;
            EXPECT_EQ(c.horizontal ? item->getWidth() : item->getHeight(), c.items[i].want) << i;
            EXPECT_EQ(c.horizontal ? item->getHeight() : item->getWidth(), 58) << i;
            at += c.items[i].want;
        }
    }
}

// Shrink-wrapped, the popup ignores the size given; otherwise only a size of 1 or less becomes
// the default one. Uniform widths count every item as wide as the widest.
TEST(FXPopup, ShrinkWrapAndDefaultSizes) {
    const struct {
        const char* name;
        uint32_t options;
        int32_t w, h;
        int32_t wantW, wantH;
    } cases[] = {
        {"given size", FRAME_RAISED, 150, 90, 150, 90},
        {"default size", FRAME_RAISED, 0, 1, 42, 52},
        {"default height only", FRAME_RAISED, 150, 0, 150, 52},
        {"shrink-wrapped", FRAME_RAISED | POPUP_SHRINKWRAP, 150, 90, 42, 52},
        {"thick border", FRAME_GROOVE | POPUP_SHRINKWRAP, 150, 90, 44, 54},
        {"horizontal", FRAME_RAISED | POPUP_HORIZONTAL | POPUP_SHRINKWRAP, 0, 0, 72, 32},
        {"horizontal uniform",
         FRAME_RAISED | POPUP_HORIZONTAL | POPUP_SHRINKWRAP | PACK_UNIFORM_WIDTH, 0, 0, 82, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        auto popup = std::make_unique<FXPopup>(screen.root, c.options);
        new Item(popup.get(), 0, 40, 20);
        new Item(popup.get(), 0, 30, 30);
        popup->create();
        popup->popup(nullptr, 5, 5, c.w, c.h);
        EXPECT_EQ(popup->getWidth(), c.wantW);
        EXPECT_EQ(popup->getHeight(), c.wantH);
        popup->popdown();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
