// The disk lock dialog on the application's stand-in screen: option words become buttons from
// top to bottom with their texts and results, the explanation with or without the "More" link,
// Escape, the link offered to the target, and a default width of at most 400 pixels.
#include "app/dialogs/fxq_da_lock_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

// Runs its function at the next chore.
class Actor : public FXObject {
    FXDECLARE(Actor)
public:
    // An empty step is allowed, so a chore that fires after Run has cleared it does nothing.
    int32_t onChore(FXObject*, FXSelector, void*) {
        if (step) {
            step();
        }
        return 1;
    }
    // Counts the offers of the link and answers as the test chose, so that both a target that
    // takes the message and one that declines it can be played.
    int32_t onMore(FXObject*, FXSelector, void*) {
        ++mores;
        return takesMore ? 1 : 0;
    }
    std::function<void()> step;
    int mores = 0;
    bool takesMore = false;
};
// The test gives this id to the dialog as its selector; onCmdMore sends it on, and the map below
// brings it to onMore.
constexpr uint32_t kTargetId = 500;
const FXMapEntry ActorMap[] = {
    FXMAPFUNC(SEL_CHORE, 0, Actor::onChore),
    FXMAPFUNC(SEL_COMMAND, kTargetId, Actor::onMore),
};
FXIMPLEMENT(Actor, FXObject, ActorMap, ARRAYNUMBER(ActorMap))

// The catalog text as a button shows it: without the hot-key mark.
std::string Shown(uint32_t message) {
    // A catalog text such as "&Yes" becomes "Yes", which is the form getText gives for a button.
    std::string text = Narrow(FXString(catalog_message(message)));
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

struct LockDialog : ::testing::Test {
    LockDialog()
        : screen(Platform::FramebufferMode::Standard(16, 800, 600)), mdi(screen.root, 800, 600) {}

    // Walks the window tree depth first, parents before children and siblings in order, so the
    // buttons come out in the order in which the dialog made them.
    static std::vector<FXButton*> Buttons(FXWindow* window) {
        std::vector<FXButton*> out;
        std::function<void(FXWindow*)> walk = [&](FXWindow* w) {
            if (auto* button = dynamic_cast<FXButton*>(w)) {
                out.push_back(button);
            }
            for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext()) {
                walk(c);
            }
        };
        walk(window);
        return out;
    }
    // Gives the first text view below the window, searching each child's subtree before the next
    // sibling; null when there is none. The window itself is not examined.
    static FXQTextView* View(FXWindow* window) {
        for (FXWindow* c = window->getFirst(); c != nullptr; c = c->getNext()) {
            if (auto* view = dynamic_cast<FXQTextView*>(c)) {
                return view;
            }
            if (FXQTextView* view = View(c)) {
                return view;
            }
        }
        return nullptr;
    }
    // Runs the dialog; `during` runs once it is on screen.
    int32_t Run(FXQDaLockDialog* dialog, const std::function<void()>& during) {
        // The step and the chore must be in place before execute, which does not return until the
        // dialog has been answered. A step that fails to end the dialog would leave the test
        // waiting here.
        actor.step = during;
        FXAppCore::instance()->addChore(&actor, 0);
        const int32_t result = dialog->execute(PLACEMENT_SCREEN);
        // The function refers to locals of the calling test, so it is dropped before they go out
        // of scope.
        actor.step = nullptr;
        return result;
    }

    // The order of the members matters: mdi is built on screen.root, so the screen has to be
    // constructed first and destroyed after it.
    WidgetlibTesting::QuelmarOnScreen screen;
    MdiTesting::ScopedRootMdiClient mdi;
    Actor actor;
};

// The two words differ in the bit 0x00100000, the close decoration; with kNoClose the "Choose
// another disk" button is not made.
constexpr uint32_t kDecorations = 0x00320000;
constexpr uint32_t kNoClose = 0x00220000;

TEST_F(LockDialog, OptionWordsBecomeButtonsTextsAndResults) {
    // The messages and results run in parallel, one entry per button from top to bottom; link
    // tells whether the explanation offers "More".
    struct Case {
        const char* name;
        uint32_t options;
        std::vector<uint32_t> messages;
        std::vector<int32_t> results;
        bool link;
    };
    // In the first case 0x10320000 with LOCKDIALOG_REBOOT_NOW is 0x30320000: retry, reboot now and
    // the close decoration. The ids 71, 73 and 70 less 70 give the results 1, 3 and 0. The second
    // word starts with 0x18, which sets the retry and the dismount bit together.
    const Case cases[] = {
        {"retry, reboot now, another disk",
         0x10320000 | LOCKDIALOG_REBOOT_NOW,
         {1281, 1278, 1275},
         {1, 3, 0},
         true},
        {"retry, dismount, reboot later, another disk",
         0x18320000 | LOCKDIALOG_REBOOT_LATER,
         {1281, 1276, 1277, 1275},
         {1, 2, 4, 0},
         true},
        {"reboot basic", kDecorations | LOCKDIALOG_REBOOT_BASIC, {1279, 1275}, {3, 0}, true},
        {"rescue", kDecorations | LOCKDIALOG_REBOOT_RESCUE, {1280, 1275}, {3, 0}, false},
        {"no reboot choice", kDecorations | LOCKDIALOG_RETRY, {1281, 1275}, {1, 0}, true},
        {"0xA0000000", kDecorations | 0xA0000000, {1275}, {0}, true},
        {"0xC0000000", kDecorations | 0xC0000000, {1275}, {0}, true},
        {"0xE0000000", kDecorations | 0xE0000000, {1275}, {0}, true},
        {"without the close decoration",
         kNoClose | LOCKDIALOG_RETRY | LOCKDIALOG_DISMOUNT,
         {1281, 1276},
         {1, 2},
         true},
    };
    for (const Case& c : cases) {
        // One round more than there are buttons: three buttons give presses 0, 1 and 2, and round
        // 3 is Escape. Each round builds a new dialog, as a run ends with its first answer.
        for (size_t press = 0; press <= c.results.size(); ++press) {
            SCOPED_TRACE(std::string(c.name) + " press " + std::to_string(press));
            FXQDaLockDialog dialog(screen.root, c.options);
            EXPECT_EQ(Narrow(dialog.getTitle()), "Confirmation");
            const std::vector<FXButton*> buttons = Buttons(&dialog);
            std::vector<std::string> texts;
            for (FXButton* button : buttons) {
                texts.push_back(Narrow(button->getText()));
            }
            std::vector<std::string> expected;
            for (uint32_t message : c.messages) {
                expected.push_back(Shown(message));
            }
            EXPECT_EQ(texts, expected);
            FXQTextView* view = View(&dialog);
            // Stops the test here, because the next line reads the view's layout through the
            // pointer.
            ASSERT_NE(view, nullptr);
            const std::string plain = Narrow(view->getLayout()->getText());
            // Compares two truth values, so the rescue text fails if it has the link and the
            // others fail if they lack it.
            EXPECT_EQ(plain.find("Click More") != std::string::npos, c.link) << plain;
            const int32_t result = Run(&dialog, [&] {
                // Top to bottom.
                for (size_t i = 1; i < buttons.size(); ++i) {
                    // Positions are compared inside the run, when the dialog is on screen and its
                    // buttons have been laid out.
                    EXPECT_GT(buttons[i]->getY(), buttons[i - 1]->getY());
                }
                // A press is played by sending the dialog the command the button would send, with
                // the button's own selector, so the ids given in the constructor are tested along
                // with the map.
                if (press < buttons.size()) {
                    (void)dialog.handle(buttons[press],
                                        FXSEL(SEL_COMMAND, buttons[press]->getSelector()), nullptr);
                } else {
                    // Escape: the close nobody takes cancels with 0.
                    (void)dialog.handle(&dialog, FXSEL(SEL_CLOSE, 0), nullptr);
                }
            });
            // The Escape round lies past the end of the results and expects 0, the same answer as
            // "Choose another disk".
            EXPECT_EQ(result, press < c.results.size() ? c.results[press] : 0);
        }
    }
}

TEST_F(LockDialog, TheMoreLinkGoesToTheTargetAndLeavesTheDialogRunning) {
    FXQDaLockDialog dialog(screen.root, 0x10320000 | LOCKDIALOG_REBOOT_NOW);
    // Without a target the link answers 0.
    EXPECT_EQ(dialog.handle(&dialog, FXSEL(SEL_COMMAND, FXQDaLockDialog::ID_MORE), nullptr), 0);
    dialog.setTarget(&actor);
    dialog.setSelector(kTargetId);
    // Both answers of the target must come back through the dialog unchanged.
    for (const bool takes : {false, true}) {
        actor.takesMore = takes;
        EXPECT_EQ(dialog.handle(&dialog, FXSEL(SEL_COMMAND, FXQDaLockDialog::ID_MORE), nullptr),
                  takes ? 1 : 0);
    }
    // Two, not three: the first call, made before the target was set, never reached the actor.
    EXPECT_EQ(actor.mores, 2);
    const int32_t result = Run(&dialog, [&] {
        (void)dialog.handle(&dialog, FXSEL(SEL_COMMAND, FXQDaLockDialog::ID_MORE), nullptr);
        // Had the link been treated as an answer, onCmdAnswer would have hidden the dialog by now.
        EXPECT_TRUE(dialog.shown());
        // Id 75 has no button but answers 5.
        (void)dialog.handle(&dialog, FXSEL(SEL_COMMAND, FXQDaLockDialog::ID_LAST_ANSWER), nullptr);
    });
    // 75 less 70. The link's message came first in the run, so a result of 5 also shows that it
    // did not end the loop with an answer of its own.
    EXPECT_EQ(result, 5);
    EXPECT_EQ(actor.mores, 3);
}

TEST_F(LockDialog, TheDefaultWidthIsAtMost400) {
    // The words cover a full set of buttons, the rescue text, and kNoClose, which asks for no
    // button at all and leaves the explanation to exceed the limit by itself.
    for (const uint32_t options : {0x18320000 | LOCKDIALOG_REBOOT_LATER,
                                   kDecorations | LOCKDIALOG_REBOOT_RESCUE, kNoClose}) {
        SCOPED_TRACE(options);
        FXQDaLockDialog dialog(screen.root, options);
        dialog.create();
        // The explanation and the button texts, unwrapped, would be wider.
        EXPECT_GT(dialog.FXDialogBox::getDefaultWidth(), 400);
        // Exactly 400 because the line above has shown that the base width is larger, so the
        // minimum picks the limit.
        EXPECT_EQ(dialog.getDefaultWidth(), 400);
        EXPECT_GT(dialog.getDefaultWidth(), 0);
        dialog.destroy();
    }
    // The registry makes one by name.
    FXObject* made = FXMetaClass::getMetaClassFromName("FXQDaLockDialog") != nullptr
                         ? FXMetaClass::getMetaClassFromName("FXQDaLockDialog")->makeInstance()
                         : nullptr;
    // Null stands for a class name the registry does not know; the test must stop before it uses
    // the object.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isMemberOf(&FXQDaLockDialog::metaClass));
    // The instance was made on its own, without an owner window, so the test deletes it.
    delete made;
}

}  // namespace CORVALEN_UNIT
}  // namespace
