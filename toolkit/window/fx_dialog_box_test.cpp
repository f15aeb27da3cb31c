// Dialog boxes run through the recorded console, in a stand-in frame: execute answers 1 on
// accept and 0 on cancel, Escape and a close nobody takes; a target taking the close keeps the
// dialog open; a plain letter reaches a mnemonic registered as Alt plus the letter and Control
// plus the letter does not. The main window: closing it ends
// the run unless its target objects, and deleting it leaves no active window.
#include "toolkit/window/fx_dialog_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/window/fx_main_window.h"
#include "toolkit/window/testing/stand_in_frame.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::ScopedStandInFrames;

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;

// Answers the dialog's close as told; its chores close the window and end the run.
class Target : public FXObject {
    FXDECLARE(Target)
public:
    int32_t onClose(FXObject*, FXSelector, void*) {
        ++closes;
        return takesClose ? 1 : 0;
    }
    int32_t onChore(FXObject*, FXSelector, void*) {
        (void)window->handle(this, FXSEL(SEL_CLOSE, 0), nullptr);
        return 1;
    }
    int32_t onExitChore(FXObject*, FXSelector, void*) {
        window->getApp()->exit(7);
        return 1;
    }
    bool takesClose = false;
    int32_t closes = 0;
    FXWindow* window = nullptr;
};
const FXMapEntry TargetMap[] = {
    FXMAPFUNC(SEL_CLOSE, 0, Target::onClose),
    FXMAPFUNC(SEL_CHORE, 0, Target::onChore),
    FXMAPFUNC(SEL_CHORE, 1, Target::onExitChore),
};
FXIMPLEMENT(Target, FXObject, TargetMap, ARRAYNUMBER(TargetMap))

struct Dialog {
    explicit Dialog(AppOnScreen& screen)
        : screen(screen), box(new FXDialogBox(&screen.app, u"Dialog", DECOR_MASK, 0, 0, 120, 80)) {
        // The dialog's own mnemonic: Alt+a accepts.
        box->getAccelTable()->addAccel(fxmakehotkey(KEY_ALT_MASK, 'a'), box,
                                       FXSEL(SEL_COMMAND, ID_ACCEPT));
    }
    ~Dialog() { delete box; }
    // Queues the keys, then runs the dialog: the modal loop reads them.
    int32_t Execute(const std::vector<uint8_t>& keys) {
        EXPECT_TRUE(screen.display.console.Type(keys));
        return box->execute(PLACEMENT_SCREEN);
    }
    AppOnScreen& screen;
    FXDialogBox* box;
};

TEST(FXDialogBox, ExecuteAnswersByHowTheDialogEnded) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ScopedStandInFrames frames;
    Dialog dialog(screen);
    const struct {
        const char* name;
        std::vector<uint8_t> keys;
        int32_t result;
    } cases[] = {
        {"accept by the plain mnemonic letter", {kA, kA | kRelease}, 1},
        {"Escape", {kEscape, kEscape | kRelease}, 0},
        {"Control plus the letter is no mnemonic",
         {kCtrlL, kA, kA | kRelease, kCtrlL | kRelease, kEscape, kEscape | kRelease},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog.Execute(c.keys), c.result);
        // Each run creates and destroys the frame again.
        EXPECT_EQ(dialog.box->frame(), nullptr);
        EXPECT_FALSE(dialog.box->shown());
    }
}

// A close that nobody takes cancels; one the target takes leaves the dialog running, so that
// only the accept after it ends the run.
TEST(FXDialogBox, CloseCancelsUnlessTheTargetTakesIt) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ScopedStandInFrames frames;
    Dialog dialog(screen);
    Target target;
    dialog.box->setTarget(&target);
    EXPECT_EQ(dialog.Execute({kEscape, kEscape | kRelease}), 0);
    EXPECT_EQ(target.closes, 1);
    target.takesClose = true;
    EXPECT_EQ(dialog.Execute({kEscape, kEscape | kRelease, kA, kA | kRelease}), 1);
    EXPECT_EQ(target.closes, 2);
    // The frame's close asks the dialog, which is the same close.
    target.takesClose = false;
    dialog.box->setTarget(nullptr);
    dialog.box->create();
    dialog.box->show();
    (void)dialog.box->handle(nullptr, FXSEL(SEL_CLOSE, 0), nullptr);
    EXPECT_FALSE(dialog.box->shown());
    dialog.box->destroy();
}

// The mnemonic attempt leaves the event record changed: Alt set, the unprintable bit cleared.
TEST(FXDialogBox, MnemonicAttemptChangesTheEventRecord) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ScopedStandInFrames frames;
    Dialog dialog(screen);
    FXEvent event;
    event.type = SEL_KEY_PRESS;
    event.code = 0x8000 | 'q';
    event.text = FXString(u"q");
    EXPECT_EQ(dialog.box->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &event), 0);
    EXPECT_EQ(event.code, static_cast<uint32_t>('q'));
    EXPECT_NE(event.state & KEY_ALT_MASK, 0u);
    // A press that types nothing visible is left alone; its release is not.
    FXEvent blank;
    blank.code = 0x8000 | 'q';
    blank.text = FXString(u" ");
    EXPECT_EQ(dialog.box->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &blank), 0);
    EXPECT_EQ(blank.state & KEY_ALT_MASK, 0u);
    EXPECT_EQ(dialog.box->handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &blank), 0);
    EXPECT_NE(blank.state & KEY_ALT_MASK, 0u);
    EXPECT_EQ(blank.code, static_cast<uint32_t>('q'));
}

TEST(FXMainWindow, ClosingEndsTheRunUnlessTheTargetObjects) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    ScopedStandInFrames frames;
    auto* window =
        new FXMainWindow(&screen.app, u"Main", nullptr, nullptr, DECOR_MASK, 0, 0, 100, 60);
    EXPECT_EQ(screen.app.core()->getActiveWindow(), window);
    Target closer;
    closer.window = window;
    (void)screen.app.addChore(&closer, 0);
    EXPECT_EQ(screen.app.run(), 0);
    // With a target that takes the close the run goes on until something else ends it.
    Target objecting;
    objecting.takesClose = true;
    window->setTarget(&objecting);
    (void)screen.app.addChore(&closer, 0);
    (void)screen.app.addChore(&closer, 1);
    EXPECT_EQ(screen.app.run(), 7);
    EXPECT_EQ(objecting.closes, 1);
    delete window;
}

TEST(FXMainWindow, DeletingItClearsTheActiveWindow) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* window = new FXMainWindow(&screen.app, u"Main");
    auto* other = screen.Child(0, 0, 10, 10);
    screen.app.core()->setActiveWindow(other);
    delete window;
    EXPECT_EQ(screen.app.core()->getActiveWindow(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
