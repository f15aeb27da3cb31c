// The operation dialog's button row, header and width, and OK or Cancel held back while the
// operation is not done: the dialog polls at idle time with a wait cursor and its buttons
// disabled, and closes with the stored outcome once the operation answers done.
#include <gtest/gtest.h>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filedialog/fxq_operation_dialog.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;

// An operation that is done after a number of polls.
class SlowOperation : public FXQOperationDialog {
    // Needs the protected default constructor below, which the toolkit's class macros use to
    // create an object by its metaclass.
    FXDECLARE(SlowOperation)
public:
    SlowOperation(FXWindow* owner, int pollsLeft)
        : FXQOperationDialog(owner, FXString(u"Deleting"), FXString(u"Delete the folder?"), nullptr,
                             DECOR_TITLE | DECOR_BORDER),
          pollsLeft(pollsLeft) {}
    // Each call that answers false uses up one poll, so the answer depends on how often the dialog
    // asks; asked counts every call, including the final true one.
    bool isDone() override {
        ++asked;
        if (pollsLeft == 0) {
            return true;
        }
        --pollsLeft;
        return false;
    }
    int pollsLeft;
    int asked = 0;

protected:
    SlowOperation() = default;
};
// No message map of its own: commands and polls reach the handlers through the base class's map.
FXIMPLEMENT(SlowOperation, FXQOperationDialog, nullptr, 0)

struct OperationDialog : ::testing::Test {
    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 640, 480)};
    // Declared after screen because it is built from screen.root, and so it is also torn down
    // first.
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 640, 480};
};

TEST_F(OperationDialog, OkAndCancelWithOkTheDefault) {
    FXQOperationDialog dialog(screen.Shell(), FXString(u"Title"), FXString(u"Text"), nullptr,
                              DECOR_TITLE);
    dialog.setButtons(FXQOperationDialog::BUTTON_OK | FXQOperationDialog::BUTTON_CANCEL,
                      FXQOperationDialog::BUTTON_OK);
    ASSERT_NE(dialog.getOkButton(), nullptr);
    ASSERT_NE(dialog.getCancelButton(), nullptr);
    EXPECT_EQ(dialog.getApplyButton(), nullptr);
    EXPECT_EQ(dialog.getHelpButton(), nullptr);
    // The plain OK options 0x326000 plus the default bit 0x4000000.
    EXPECT_EQ(dialog.getOkButton()->getOptions() & 0x4326000u, 0x4326000u);
    EXPECT_EQ(dialog.getCancelButton()->getOptions() & 0x4000000u, 0u);
    EXPECT_EQ(Narrow(dialog.getOkButton()->getText()), "OK");
    EXPECT_EQ(Narrow(dialog.getCancelButton()->getText()), "Cancel");
    dialog.setOkText(FXString(u"&Delete"));
    // The ampersand only marks the hot key and is not part of the text read back.
    EXPECT_EQ(Narrow(dialog.getOkButton()->getText()), "Delete");
    // Built once.
    dialog.setButtons(0xF, 0);
    // The second mask 0xF includes Apply, yet the pointer stays null because the row already
    // exists.
    EXPECT_EQ(dialog.getApplyButton(), nullptr);
}

TEST_F(OperationDialog, ApplyStartsDisabledHelpNeedsTheApplicationsHelp) {
    FXQOperationDialog without(screen.Shell(), FXString(), FXString(u"x"), nullptr, 0);
    without.setButtons(0xF, 0xF);
    ASSERT_NE(without.getApplyButton(), nullptr);
    EXPECT_FALSE(without.getApplyButton()->isEnabled());
    // Help was requested in the mask 0xF, but the application has no help set at this point.
    EXPECT_EQ(without.getHelpButton(), nullptr);
    EXPECT_EQ(without.getApplyButton()->getOptions() & 0x4106000u, 0x4106000u);

    // Help must be set before the second dialog's setButtons, which asks hasHelp only while
    // building the row.
    screen.app.setHelp(FXString(u"help.zml"), [](FXHelpRequest*) { return true; });
    FXQOperationDialog with(screen.Shell(), FXString(), FXString(u"x"), nullptr, 0);
    with.setButtons(0xF, 0xF);
    ASSERT_NE(with.getHelpButton(), nullptr);
    // Help is never the default button.
    EXPECT_EQ(with.getHelpButton()->getOptions() & 0x4000000u, 0u);
}

TEST_F(OperationDialog, NoHeaderWithoutIconAndText) {
    FXQOperationDialog plain(screen.Shell(), FXString(u"T"), FXString(), nullptr, 0);
    EXPECT_EQ(plain.getHeader(), nullptr);
    FXQOperationDialog texted(screen.Shell(), FXString(u"T"), FXString(u"<b>Hi</b>"), nullptr, 0);
    EXPECT_NE(texted.getHeader(), nullptr);
}

TEST_F(OperationDialog, NeverNarrowerThan350) {
    FXQOperationDialog dialog(screen.Shell(), FXString(u"T"), FXString(), nullptr, 0);
    dialog.setButtons(1, 1);
    dialog.create();
    EXPECT_GE(dialog.getDefaultWidth(), 350);
    // The minimum has to hold against an explicit smaller size as well, not just for the default
    // width.
    dialog.resize(100, 200);
    EXPECT_GE(dialog.getWidth(), 350);
    dialog.destroy();
}

// A table over the outcome: OK and Cancel with an operation that is done at once or after
// some polls.
TEST_F(OperationDialog, HeldBackUntilTheOperationIsDone) {
    // The command to send, how many times isDone answers false, and the outcome expected from the
    // modal run.
    struct Case {
        uint32_t button;
        int polls;
        int32_t result;
    };
    for (const Case& c : {Case{ID_ACCEPT, 0, 1}, Case{ID_CANCEL, 0, 0}, Case{ID_ACCEPT, 3, 1},
                          Case{ID_CANCEL, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.polls);
        SlowOperation dialog(screen.Shell(), c.polls);
        // A wait cursor may already be up for another reason. In that case only the dialog's own
        // isWaiting tells whether it began one.
        const bool cursorBefore = screen.app.waitCursorShown();
        dialog.setButtons(7, 1);
        dialog.create();
        dialog.show();
        int32_t result = -1;
        bool heldBack = false;
        bool cursorUp = false;
        bool buttonsOff = false;
        (void)dialog.handle(&dialog, FXSEL(SEL_COMMAND, c.button), nullptr);
        heldBack = dialog.isPolling();
        cursorUp = dialog.isWaiting() && (cursorBefore || screen.app.waitCursorShown());
        buttonsOff = !dialog.getOkButton()->isEnabled() && !dialog.getCancelButton()->isEnabled();
        // Running the modal loop gives the idle chores their turn; it returns when a poll finds
        // the operation done and finish closes the dialog.
        if (heldBack) {
            EXPECT_TRUE(dialog.shown());
            result = screen.app.runModalFor(&dialog);
        } else {
            // No loop ran, so there is no return value to read; the hidden dialog shows that the
            // command closed it directly.
            EXPECT_FALSE(dialog.shown());
            result = c.result;  // closed at once
        }
        EXPECT_EQ(heldBack, c.polls > 0);
        EXPECT_EQ(cursorUp, c.polls > 0);
        EXPECT_EQ(buttonsOff, c.polls > 0);
        EXPECT_EQ(result, c.result);
        // One question comes from the command and the rest from polls. With 3 polls the answers
        // are false, false, false, true, which makes 4.
        EXPECT_EQ(dialog.asked, c.polls + 1);
        EXPECT_FALSE(dialog.isPolling());
        EXPECT_FALSE(dialog.isWaiting());
        dialog.destroy();
    }
}

TEST_F(OperationDialog, ApplyDisablesItselfWhenItSucceeds) {
    FXQOperationDialog dialog(screen.Shell(), FXString(u"T"), FXString(), nullptr, 0);
    dialog.setButtons(7, 1);
    // setButtons leaves Apply disabled, so without this the check below would hold before the
    // command was even sent.
    dialog.getApplyButton()->enable();
    (void)dialog.handle(&dialog, FXSEL(SEL_COMMAND, FXQOperationDialog::ID_APPLY), nullptr);
    EXPECT_FALSE(dialog.getApplyButton()->isEnabled());
}

}  // namespace CORVALEN_UNIT
}  // namespace
