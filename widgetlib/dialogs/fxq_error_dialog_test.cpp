// The error dialog on the application's stand-in screen: the main text of errors with advice,
// without it (the support text with its link) and without records; Copy, then a paste into a
// toolkit text field, gives exactly the details text; Details twice gives back the first height
// and caption; show answers false only for Quit, played by the scripted mouse and keyboard.
#include "widgetlib/dialogs/fxq_error_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "common/error_kinds.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/dialogs/fxq_dialog_makers.h"
#include "widgetlib/dialogs/testing/dialog_input.h"
#include "widgetlib/explorer/fxq_explorer_button.h"

namespace {
namespace CORVALEN_UNIT {

using Common::ErrorKinds::Field;
using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;

constexpr uint32_t kDecorations = 0x320000;

// An error with one record, as the dialog's callers would hand it over. A null advice leaves the
// field list empty, which is how the tests ask for the support text in place of the advice.
Common::Error Record(uint32_t code, const char16_t* message, const char16_t* advice) {
    std::vector<Field> fields;
    if (advice != nullptr) {
        Field f;
        f.name = "advice";
        f.type = 'W';
        f.narrow = "";
        f.wide = advice;
        fields.push_back(f);
    }
    Common::ErrorRecord* record =
        Common::ErrorKinds::CreateFieldRecord(0x77, code, message, fields);
    // The record is released only after the error has been built from it; the other way round, the
    // error would be built from a record already given up.
    Common::Error error(record);
    Common::Error::ReleaseRecord(record);
    return error;
}

// Searches depth first: a child is tested before its own descendants, and those before its next
// sibling. The starting window itself is not tested, and null means that nothing below it has the
// type.
template <class T>
T* Find(FXWindow* window) {
    for (FXWindow* c = window->getFirst(); c != nullptr; c = c->getNext()) {
        if (auto* found = dynamic_cast<T*>(c)) {
            return found;
        }
        if (T* found = Find<T>(c)) {
            return found;
        }
    }
    return nullptr;
}

struct Fixture {
    void Run() { WidgetlibTesting::RunInput(screen); }
    void Click(FXWindow* window) { WidgetlibTesting::ClickOn(screen, window); }
    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 800, 600)};
    // Declared after the screen because it is built from the screen's root window; it is therefore
    // also destroyed before the screen.
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 800, 600};
};

TEST(FXQErrorDialog, MainTextShowsCodeMessageAndAdviceOrTheSupportText) {
    Fixture f;
    const std::string support = "contact Quelmar support team";
    struct Case {
        const char* name;
        Common::Error error;
        std::vector<std::string> shown;
        bool link;
    };
    // The code is expected as eight upper-case hex digits filled with zeros, so 0x40005 reads
    // "00040005". An error without records still has a code and a message of its own to show.
    const Case cases[] = {
        {"with advice",
         Record(0x40005, u"Seek failed", u"Check the cable."),
         {"00040005", "Seek failed", "Check the cable."},
         false},
        {"without advice",
         Record(0x40005, u"Seek failed", nullptr),
         {"00040005", "Seek failed", support},
         true},
        {"without records", Common::Error(), {"00010000", "Internal error", support}, true},
        // Markup in the error's own texts shows as text.
        {"markup in the texts",
         Record(0x1234ABCD, u"<bold>x</bold>", u"a <b"),
         {"1234ABCD", "<bold>x</bold>", "a <b"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is neither created nor run here: its main text is already in the view's
        // layout once the constructor is done.
        FXQErrorDialog dialog(f.screen.root, c.error, kDecorations);
        // Two forms of the same text are compared: the markup still has its tags, while the
        // layout's text is what remains after they are read. Tags are looked for in the first, the
        // shown words in the second.
        const FXString markup = dialog.formatMainText();
        FXQTextView* view = Find<FXQTextView>(&dialog);
        ASSERT_NE(view, nullptr);
        const std::string plain = Narrow(view->getLayout()->getText());
        for (const std::string& part : c.shown) {
            EXPECT_NE(plain.find(part), std::string::npos) << part << " in " << plain;
        }
        // The message is bold; the support text's link names the support address.
        EXPECT_NE(Narrow(markup).find("<bold>"), std::string::npos) << Narrow(markup);
        // Compared with the flag in both directions, so a link beside given advice fails just as a
        // missing link without advice does.
        EXPECT_EQ(Narrow(markup).find("string:main_support_url") != std::string::npos, c.link);
        EXPECT_EQ(plain.find("a href") == std::string::npos, true);
    }
}

TEST(FXQErrorDialog, DetailsTwiceAndCopyThenPaste) {
    Fixture f;
    FXWindow* shell = f.screen.Shell();
    // The paste target stands in the shell, outside the dialog, so the text can reach it only by
    // way of the clipboard.
    auto* frame = new FXVerticalFrame(shell, 0xC00);
    frame->show();
    auto* field = new FXTextField(frame, 40);
    field->show();
    frame->create();
    shell->recalc();
    const Common::Error error = Record(0x40005, u"Seek failed on disk 2", u"Check the cable.");
    FXQErrorDialog dialog(f.screen.root, error, kDecorations);
    dialog.create();
    dialog.showPlacement(PLACEMENT_SCREEN);
    f.screen.Settle();
    // Measured after the screen has settled, as the height with the details closed. Both later
    // checks rest on it: the opened dialog must be taller, and the one closed again must match it
    // exactly.
    const int32_t height = dialog.getHeight();
    const std::string closed = Narrow(FXString(catalog_message(928))) + " >>";
    const std::string open = Narrow(FXString(catalog_message(928))) + " <<";
    EXPECT_EQ(Narrow(dialog.detailsButton()->getText()), closed);
    EXPECT_FALSE(dialog.detailsArea()->shown());
    EXPECT_GE(dialog.getWidth(), 360);
    EXPECT_GE(dialog.getHeight(), 130);

    f.Click(dialog.detailsButton());
    EXPECT_TRUE(dialog.detailsArea()->shown());
    EXPECT_EQ(Narrow(dialog.detailsButton()->getText()), open);
    EXPECT_GT(dialog.getHeight(), height);
    // The details view shows the error's complete text.
    auto* details = Find<FXQTextView>(dialog.detailsArea());
    // The search began at the details area because the dialog also holds the main text's view,
    // which has the same type.
    ASSERT_NE(details, nullptr);
    const std::string text = Narrow(dialog.formatDetails());
    EXPECT_NE(text.find("Seek failed on disk 2"), std::string::npos) << text;
    EXPECT_EQ(Narrow(details->getLayout()->getText()), text);

    auto* copy = Find<FXQExplorerButton>(dialog.detailsArea());
    ASSERT_NE(copy, nullptr);
    f.Click(copy);
    // The dialog itself holds the clipboard, so it has to stay alive until the paste below has
    // fetched the text. The paste command goes straight to the field's handler and needs neither
    // focus nor keys.
    EXPECT_TRUE(dialog.hasClipboard());
    (void)field->handle(field, FXSEL(SEL_COMMAND, ID_TEXTFIELD_PASTE_SEL), nullptr);
    EXPECT_EQ(Narrow(field->getText()), text);

    f.Click(dialog.detailsButton());
    EXPECT_FALSE(dialog.detailsArea()->shown());
    EXPECT_EQ(Narrow(dialog.detailsButton()->getText()), closed);
    EXPECT_EQ(dialog.getHeight(), height);
    dialog.destroy();
}

TEST(FXQErrorDialog, ShowIsFalseOnlyForQuit) {
    constexpr uint8_t kEscape = 1;
    constexpr uint8_t kReturn = 28;
    constexpr uint8_t kQ = 16;
    constexpr uint8_t kI = 23;
    // A key's release is its code with this bit set: Q goes down as 16 and comes up as 16 | 0x80 =
    // 144.
    constexpr uint8_t kRelease = 0x80;
    const struct {
        const char* name;
        std::vector<uint8_t> keys;
        bool answer;
    } cases[] = {
        {"Return takes the default Ignore", {kReturn, kReturn | kRelease}, true},
        {"Escape closes", {kEscape, kEscape | kRelease}, true},
        {"Ignore by its mnemonic", {kI, kI | kRelease}, true},
        {"Quit by its mnemonic", {kQ, kQ | kRelease}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so that no key or window left by one answer can reach the
        // next dialog.
        Fixture f;
        // The keys are queued before the call because show returns only when the dialog has been
        // answered; there is no later moment at which the test could type.
        ASSERT_TRUE(f.screen.display.console.Type(c.keys));
        EXPECT_EQ(FXQErrorDialog::show(Record(0x40005, u"Seek failed", nullptr), &f.screen.app),
                  c.answer);
    }
}

TEST(FXQErrorDialog, TheMakerAnswersTheButtonsId) {
    constexpr uint8_t kQ = 16;
    constexpr uint8_t kRelease = 0x80;
    Fixture f;
    // The makers have to be installed before the table is asked for one. Unlike show, which
    // reduces the answer to true or false, the maker hands back the id of the button that ended
    // the dialog.
    FXQInstallDialogs();
    ASSERT_TRUE(f.screen.display.console.Type({kQ, kQ | kRelease}));
    EXPECT_EQ(fxqdialogmakers().errorDialog(&f.screen.app, nullptr, Common::Error(), kDecorations),
              uint32_t{FXQErrorDialog::ID_QUIT});
}

}  // namespace CORVALEN_UNIT
}  // namespace
