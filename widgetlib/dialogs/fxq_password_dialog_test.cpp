// The password dialog on the application's stand-in screen: the fields each option word gives,
// with their captions and masks, and where the focus starts; a masked field draws the same
// whatever was typed into it; OK in change mode with different new texts shows message 1510
// and keeps the dialog open, with equal texts it ends with 1; outside change mode OK ends at
// once; the wipe clears the fields' own units and leaves the copies the getters gave.
#include "widgetlib/dialogs/fxq_password_dialog_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/fx_matrix.h"
#include "toolkit/widgets/fx_text_field.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/dialogs/fxq_dialog_makers.h"
#include "widgetlib/dialogs/testing/dialog_input.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;
using Box = FXQPasswordDialogBox;

constexpr uint32_t kDecorations = 0x320000;

// Runs its function at the next chore.
class Actor : public FXObject {
    FXDECLARE(Actor)
public:
    // Without a step the chore does nothing. The 1 reports the message as handled.
    int32_t onChore(FXObject*, FXSelector, void*) {
        if (step) {
            step();
        }
        return 1;
    }
    std::function<void()> step;
};
// The id 0 here has to match the one given to addChore, or the chore's message would not find
// onChore.
const FXMapEntry ActorMap[] = {FXMAPFUNC(SEL_CHORE, 0, Actor::onChore)};
FXIMPLEMENT(Actor, FXObject, ActorMap, ARRAYNUMBER(ActorMap))

std::string Shown(uint32_t message) {
    return Narrow(FXString(catalog_message(message)));
}

// The catalog text as a caption shows it: without the hot-key mark.
std::string Caption(uint32_t message) {
    std::string text = Shown(message);
    // Drops each '&' wherever it stands: "&Name" becomes "Name". The remove only moves the kept
    // characters forward; the erase cuts off the rest.
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

struct Fixture {
    void Run() { WidgetlibTesting::RunInput(screen); }
    void Click(FXWindow* window) { WidgetlibTesting::ClickOn(screen, window); }
    // Runs the dialog; `during` runs once it is on screen.
    uint32_t Execute(Box& dialog, const std::function<void()>& during) {
        // The step and its chore are set up first because execute blocks until the dialog ends.
        // The step therefore has to end the dialog itself, by OK or Cancel, or this call would not
        // come back.
        actor.step = during;
        FXAppCore::instance()->addChore(&actor, 0);
        const uint32_t result = dialog.execute(uint32_t{PLACEMENT_SCREEN});
        // The step usually captures the caller's locals by reference, so it must not outlive this
        // call. It can be dropped here because it ran inside the dialog's own loop and has
        // returned by now.
        actor.step = nullptr;
        return result;
    }
    // Finds a button by the command id it sends, such as ID_ACCEPT for OK, at any depth below the
    // window. Null when there is none.
    static FXButton* Button(FXWindow* window, uint32_t id) {
        for (FXWindow* c = window->getFirst(); c != nullptr; c = c->getNext()) {
            if (auto* button = dynamic_cast<FXButton*>(c);
                button != nullptr && button->getSelector() == id) {
                return button;
            }
            if (FXButton* found = Button(c, id)) {
                return found;
            }
        }
        return nullptr;
    }
    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 800, 600)};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 800, 600};
    // The application gets a bare pointer to it with each chore, so it lives as long as the
    // fixture rather than in Execute.
    Actor actor;
};

TEST(FXQPasswordDialog, TheOptionsGiveTheFields) {
    Fixture f;
    const struct {
        const char* name;
        uint32_t options;
        // The captions in order.
        std::vector<uint32_t> captions;
        // `change` stands for the new and the confirming field together, which come only as a
        // pair. `password` also covers the old password, so it is false only where change mode
        // leaves that out.
        bool user, password, change;
    } cases[] = {
        {"password alone", 0, {1689}, false, true, false},
        {"user name and password", Box::PASSWORD_USERNAME, {2294, 1689}, true, true, false},
        {"change", Box::PASSWORD_CHANGE, {1532, 1511, 2044}, false, true, true},
        {"change without the old",
         Box::PASSWORD_CHANGE | Box::PASSWORD_NO_OLD,
         {1511, 2044},
         false,
         false,
         true},
        {"user name and change",
         Box::PASSWORD_USERNAME | Box::PASSWORD_CHANGE,
         {2294, 1532, 1511, 2044},
         true,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box dialog(f.screen.root, FXString(u"Connect"), FXString(u"Connect to share"),
                   kDecorations | c.options);
        EXPECT_EQ(dialog.userNameField() != nullptr, c.user);
        EXPECT_EQ(dialog.passwordField() != nullptr, c.password);
        EXPECT_EQ(dialog.newPasswordField() != nullptr, c.change);
        EXPECT_EQ(dialog.confirmField() != nullptr, c.change);
        // Captions and fields alternate in the two columns.
        FXMatrix* matrix = nullptr;
        // The matrix is a grandchild of the dialog, inside the vertical frame, hence two levels.
        // The assignment sets null for each window of another type, so without the break the next
        // sibling would overwrite the match.
        for (FXWindow* w = dialog.getFirst(); w != nullptr && matrix == nullptr; w = w->getNext()) {
            for (FXWindow* in = w->getFirst(); in != nullptr; in = in->getNext()) {
                if ((matrix = dynamic_cast<FXMatrix*>(in)) != nullptr) {
                    break;
                }
            }
        }
        ASSERT_NE(matrix, nullptr);
        std::vector<std::string> captions;
        std::vector<bool> masked;
        for (FXWindow* w = matrix->getFirst(); w != nullptr; w = w->getNext()) {
            if (auto* field = dynamic_cast<FXTextField*>(w)) {
                masked.push_back((field->getOptions() & TEXTFIELD_PASSWD) != 0);
            } else if (auto* label = dynamic_cast<FXLabel*>(w)) {
                captions.push_back(Narrow(label->getText()));
            }
        }
        std::vector<std::string> expected;
        for (uint32_t m : c.captions) {
            expected.push_back(Caption(m));
        }
        EXPECT_EQ(captions, expected);
        // One entry for each caption, masked except for the user name, which comes first. For a
        // user name with change mode that gives false, true, true, true.
        std::vector<bool> wantMasked(c.captions.size(), true);
        if (c.user) {
            wantMasked[0] = false;
        }
        EXPECT_EQ(masked, wantMasked);
        // Missing fields read as empty.
        EXPECT_EQ(Narrow(dialog.getNewPassword()), "");
        // Setting a name without a field for it is ignored rather than kept, so the getter still
        // answers empty.
        if (!c.user) {
            dialog.setUserName(FXString(u"alice"));
            EXPECT_EQ(Narrow(dialog.getUserName()), "");
        }
        // The user name takes the focus when there is one.
        if (c.user) {
            // The focus is checked in a running dialog. Giving a name that is not empty moves it
            // on to the password field, which in change mode is the one for the old password.
            const uint32_t result = f.Execute(dialog, [&] {
                EXPECT_TRUE(dialog.userNameField()->hasFocus());
                dialog.setUserName(FXString(u"alice"));
                EXPECT_TRUE(dialog.passwordField()->hasFocus());
                (void)dialog.handle(&dialog, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
            });
            EXPECT_EQ(result, 0u);
            // The text can still be read after Cancel: the fields live as long as the dialog
            // object, and the name is not among the fields that get wiped.
            EXPECT_EQ(Narrow(dialog.getUserName()), "alice");
        }
    }
}

// The scan codes of lower-case letters on the console's keyboard.
std::vector<uint8_t> Keys(const std::string& letters) {
    static const std::string kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t kFirst[] = {16, 30, 44};
    constexpr uint8_t kRelease = 0x80;
    std::vector<uint8_t> out;
    for (char c : letters) {
        for (int row = 0; row < 3; ++row) {
            const size_t at = kRows[row].find(c);
            if (at != std::string::npos) {
                // Codes run on without gaps within a row, so the position in the row is added to
                // its first code: 'p' is tenth in the top row, 16 + 9 = 25, and its release is 25
                // | 0x80 = 153. A character found in no row adds nothing.
                const auto code = static_cast<uint8_t>(kFirst[row] + at);
                out.push_back(code);
                out.push_back(code | kRelease);
            }
        }
    }
    return out;
}

// What a masked field shows after the letters were typed into it, as a PNG file.
std::string TypedField(const std::string& typed, TestSupport::Sandbox& files,
                       const std::string& name) {
    // Each call has its own screen and dialog of the same size and texts, so two pictures can
    // differ only by what was typed.
    Fixture f;
    Box dialog(f.screen.root, FXString(u"Connect"), FXString(u"Connect to share"), kDecorations);
    std::string out;
    (void)f.Execute(dialog, [&] {
        FXTextField* field = dialog.passwordField();
        // Without a user name field the constructor sets no focus, so the click has to bring it
        // here before keys are typed.
        f.Click(field);
        EXPECT_TRUE(field->hasFocus());
        ASSERT_TRUE(f.screen.display.console.Type(Keys(typed)));
        f.Run();
        EXPECT_EQ(Narrow(dialog.getPassword()), typed);
        int32_t x = 0;
        int32_t y = 0;
        // The picture is of the whole screen, so the field's corner is needed in the root window's
        // coordinates to cut the field out.
        f.screen.root->translateCoordinatesFrom(x, y, field, 0, 0);
        const std::string whole = files.File(name + "_screen.png");
        EXPECT_TRUE(f.screen.display.framebuffer.WritePng(whole));
        out = files.File(name + ".png");
        // The crop is written as width x height + x + y, so a field of 120 by 20 at 300, 200 gives
        // 120x20+300+200. The +repage drops the offset kept from the full screen, so that the cut
        // pictures share one origin.
        gr_testing::Convert("'" + whole + "' -crop " + std::to_string(field->getWidth()) + "x" +
                            std::to_string(field->getHeight()) + "+" + std::to_string(x) + "+" +
                            std::to_string(y) + " +repage -alpha off 'PNG24:" + out + "'");
        (void)dialog.handle(&dialog, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    });
    return out;
}

TEST(FXQPasswordDialog, AMaskedFieldDrawsNoTypedCharacter) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    TestSupport::Sandbox files;
    const std::string one = TypedField("password", files, "one");
    // As long as "password", eight letters, but of very wide and very narrow ones: drawing the
    // letters, or spacing the mask by their widths, would change pixels. The third text has seven
    // letters.
    const std::string other = TypedField("mwmwilil", files, "other");
    const std::string shorter = TypedField("passwor", files, "shorter");
    EXPECT_EQ(gr_testing::DifferentPixels(one, other), 0);
    // The field does show how many were typed.
    EXPECT_GT(gr_testing::DifferentPixels(one, shorter), 0);
}

TEST(FXQPasswordDialog, ChangeModeChecksTheNewPasswordTwice) {
    Fixture f;
    Box dialog(f.screen.root, FXString(u"Change"), FXString(u"New password"),
               kDecorations | Box::PASSWORD_CHANGE);
    bool stayedOpen = false;
    const uint32_t result = f.Execute(dialog, [&] {
        dialog.setPassword(FXString(u"old"));
        // An old password that is not empty moves the focus on to the first new field.
        EXPECT_TRUE(dialog.newPasswordField()->hasFocus());
        dialog.newPasswordField()->setText(FXString(u"first"));
        dialog.confirmField()->setText(FXString(u"other"));
        f.Click(Fixture::Button(&dialog, ID_ACCEPT));
        // Read between the two clicks, because once Execute has returned the dialog is closed in
        // either case.
        stayedOpen = dialog.shown();
        // Only the confirming text is changed: a refusal leaves the fields as they were, so the
        // new password is still "first" and now agrees.
        dialog.confirmField()->setText(FXString(u"first"));
        f.Click(Fixture::Button(&dialog, ID_ACCEPT));
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, 1u);
    // Exactly one message, from the first OK; the second raised none. The assertion also guards
    // the index below.
    ASSERT_EQ(f.screen.dialogs.requests.size(), 1u);
    const FXQMessageBox::Request& box = f.screen.dialogs.requests[0];
    EXPECT_EQ(box.options & FXQMessageBox::KIND_MASK, FXQMessageBox::KIND_ERROR);
    EXPECT_EQ(Narrow(box.text), Shown(1510));
    // OK does not wipe the fields. The caller reads them after execute, and they are cleared by
    // wipePassword or when the dialog is destroyed.
    EXPECT_EQ(Narrow(dialog.getPassword()), "old");
    EXPECT_EQ(Narrow(dialog.getNewPassword()), "first");
}

TEST(FXQPasswordDialog, OutsideChangeModeOkEndsAtOnceAlsoEmpty) {
    Fixture f;
    // The fields stay empty on purpose: the comparison of texts belongs to change mode alone, so
    // here OK goes straight to the base class and ends with 1.
    for (const uint32_t options : {uint32_t{0}, uint32_t{Box::PASSWORD_USERNAME}}) {
        Box dialog(f.screen.root, FXString(u"Connect"), FXString(u"Connect to share"),
                   kDecorations | options);
        EXPECT_EQ(f.Execute(dialog, [&] { f.Click(Fixture::Button(&dialog, ID_ACCEPT)); }), 1u);
    }
    EXPECT_TRUE(f.screen.dialogs.requests.empty());
}

TEST(FXQPasswordDialog, TheWipeClearsTheFieldsOwnUnitsNotTheCopies) {
    Fixture f;
    Box dialog(f.screen.root, FXString(u"Change"), FXString(u"New password"),
               kDecorations | Box::PASSWORD_CHANGE);
    // Long enough to live in a buffer of its own.
    const std::u16string secret = u"a-password-of-forty-two-characters-or-so!!";
    dialog.setPassword(FXString(secret.c_str()));
    dialog.newPasswordField()->setText(FXString(secret.c_str()));
    dialog.confirmField()->setText(FXString(u"short"));
    // Taken before the wipe. The getters build their strings from the units, so these two share no
    // buffer with the fields and must still hold the secret at the end.
    const FXString copy = dialog.getPassword();
    const FXString newCopy = dialog.getNewPassword();
    std::vector<const char16_t*> units;
    for (FXTextField* field :
         {dialog.passwordField(), dialog.newPasswordField(), dialog.confirmField()}) {
        // Only the address is kept, not a string. A string sharing the buffer would make the wipe
        // clear a private duplicate instead, and the units watched here would keep their text.
        units.push_back(field->getText().data());
    }
    dialog.wipePassword();
    // The lengths from before the wipe, in the order of `units`; afterwards the fields themselves
    // report zero. The 5 is for "short".
    const size_t lengths[] = {secret.size(), secret.size(), 5};
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        for (size_t k = 0; k < lengths[i]; ++k) {
            ASSERT_EQ(units[i][k], 0) << k;
        }
    }
    // Clearing the units is half of the wipe; the texts must also have length zero, not be a row
    // of null characters.
    EXPECT_TRUE(dialog.passwordField()->getText().empty());
    EXPECT_TRUE(dialog.confirmField()->getText().empty());
    EXPECT_EQ(Narrow(copy), Narrow(FXString(secret.c_str())));
    EXPECT_EQ(Narrow(newCopy), Narrow(FXString(secret.c_str())));
}

TEST(FXQPasswordDialog, TheMakerMakesTheDialogBox) {
    Fixture f;
    FXQInstallDialogs();
    FXQPasswordDialog* dialog = fxqdialogmakers().passwordDialog(
        &f.screen.app, nullptr, FXString(u"Connect"), FXString(u"Connect to share"), 0x10320000);
    ASSERT_NE(dialog, nullptr);
    // The maker returns the interface, which is a base of the dialog box beside its window base.
    // The cast reaches the whole object, and window() must lead to that same one.
    auto* box = dynamic_cast<Box*>(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dialog->window(), box);
    EXPECT_NE(box->userNameField(), nullptr);
    // The maker only constructs. Creating and running the dialog is left to the caller, who can
    // fill in the fields first.
    EXPECT_FALSE(dialog->window()->isCreated());
    // The caller owns the dialog, and deleting it through the interface runs the destructor that
    // wipes the masked fields.
    delete dialog;
}

}  // namespace CORVALEN_UNIT
}  // namespace
