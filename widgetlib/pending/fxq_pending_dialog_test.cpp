// The pending-operation dialog on the application class over the stand-in screen and the manual
// clock: the remaining-time texts against ICU's own MessageFormat of the catalog's patterns, the
// estimate's quiet start, its pace when it grows and when it shrinks, a clock that does not
// follow the time of day, the cancel question (one at a time, No keeps running, Yes cancels, a
// disabled Cancel asks nothing), and the setters from a worker thread.
#include "widgetlib/pending/fxq_pending_dialog.h"

#include <gtest/gtest.h>
#include <unicode/msgfmt.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/layout_check.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;

Platform::FramebufferMode Screen() {
    return Platform::FramebufferMode::Standard(16, 800, 600);
}

// ICU's MessageFormat of a catalog pattern, en_US.
std::string IcuFormat(uint32_t number, const icu::Formattable* arguments, int32_t count) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString(catalog_message(number)), icu::Locale("en_US"),
                              status);
    EXPECT_TRUE(U_SUCCESS(status)) << number;
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.format(arguments, count, out, position, status);
    EXPECT_TRUE(U_SUCCESS(status)) << number;
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string IcuRemaining(uint32_t seconds) {
    const int32_t values[] = {
        static_cast<int32_t>(seconds / 86400), static_cast<int32_t>(seconds / 3600 % 24),
        static_cast<int32_t>(seconds / 60 % 60), static_cast<int32_t>(seconds % 60)};
    const uint32_t parts[] = {2182, 2183, 2188, 2190};
    icu::Formattable arguments[8];
    for (int i = 0; i < 4; ++i) {
        icu::Formattable one(values[i]);
        arguments[i] = icu::Formattable(values[i]);
        arguments[4 + i] =
            icu::Formattable(icu::UnicodeString::fromUTF8(IcuFormat(parts[i], &one, 1)));
    }
    return IcuFormat(1702, arguments, 8);
}

// A created and shown dialog on the screen's root; deleted with the test.
struct DialogOnScreen {
    explicit DialogOnScreen(QuelmarOnScreen& screen, uint32_t options = 0)
        : screen(screen),
          desktop(screen.root, 800, 600),
          dialog(new FXQPendingDialog(screen.root, FXString(u"Pending"), options | 0x320000)) {
        dialog->create();
        dialog->showPlacement(PLACEMENT_SCREEN);
        screen.Settle();
    }
    ~DialogOnScreen() {
        dialog->destroy();
        delete dialog;
    }
    std::string Remaining() const { return Narrow(dialog->remainingLabel()->getText()); }
    // The total bar moves to the position after the seconds passed.
    void MoveAfter(uint32_t seconds, uint32_t position) {
        screen.clock.Advance(uint64_t{seconds} * 1000);
        dialog->setTotalPosition(position);
    }
    QuelmarOnScreen& screen;
    MdiTesting::ScopedRootMdiClient desktop;
    FXQPendingDialog* dialog;
};

// The dialog as a commit shows it, the running operation described, its step named and both
// bars moving: its banner and logo whole, no text clipped (the step caption's line one text
// line high), nothing over anything.
TEST(FXQPendingDialog, ItsPicturesAndTextsShowWhole) {
    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 1024, 768)};
    DialogOnScreen on(screen);
    on.dialog->setDescription(FXString(u"<b>Operation 1 of 2</b>\nCopying partition C: (FAT32)"));
    on.dialog->setCaption(FXString(u"Analyzing partition \uF800C:\uF800..."));
    on.dialog->setTotal(10);
    on.dialog->setProgress(4);
    on.dialog->setTotalTotal(100);
    on.dialog->setTotalPosition(20);
    screen.Settle();
    EXPECT_EQ(ToolkitTesting::LayoutFaults(on.dialog), std::vector<std::string>());
    if (const char* keep = std::getenv("CORVALEN_KEEP_DIR"))
        (void)screen.display.framebuffer.WritePng(std::string(keep) + "/pending.png");
}

TEST(FXQPendingDialog, RemainingTextsAreIcusFormatOfTheCatalogPatterns) {
    for (uint32_t seconds :
         {3725u, 59u, 0u, 1u, 60u, 61u, 3600u, 86400u, 90061u, 200000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(Narrow(FXQPendingDialog::formatRemaining(seconds)), IcuRemaining(seconds));
    }
    EXPECT_EQ(Narrow(FXQPendingDialog::formatRemaining(3725)), "1 hour 2 minutes remaining");
    EXPECT_EQ(Narrow(FXQPendingDialog::formatRemaining(59)), "59 seconds remaining");
}

TEST(FXQPendingDialog, EstimateIsQuietAtFirstShrinksAtOnceAndGrowsEveryTenSeconds) {
    QuelmarOnScreen screen{Screen()};
    DialogOnScreen on(screen);
    on.dialog->setTotalTotal(1000);
    on.MoveAfter(0, 100);
    EXPECT_EQ(on.Remaining(), "");
    on.MoveAfter(5, 150);
    EXPECT_EQ(on.Remaining(), "");
    on.MoveAfter(5, 200);  // 10 s: still quiet
    EXPECT_EQ(on.Remaining(), "");
    on.MoveAfter(2, 400);  // 12 s, 600 left: ceil(12 × 600 / 400) = 18
    EXPECT_EQ(on.Remaining(), IcuRemaining(18));
    on.MoveAfter(1, 500);  // 13 s: 13 shrinks, shown at once
    EXPECT_EQ(on.Remaining(), IcuRemaining(13));
    on.MoveAfter(7, 510);  // 20 s: ceil(20 × 490 / 510) = 20 grows, 7 s after the last text
    EXPECT_EQ(on.Remaining(), IcuRemaining(13));
    on.MoveAfter(3, 511);  // 23 s: still growing, 10 s passed: not more than 10
    EXPECT_EQ(on.Remaining(), IcuRemaining(13));
    on.MoveAfter(1, 512);  // 24 s: 11 s since the last text
    EXPECT_EQ(on.Remaining(), IcuRemaining((24u * 488 + 511) / 512));
    // The whole total reached: the text stays as it was.
    on.MoveAfter(100, 1000);
    EXPECT_EQ(on.Remaining(), IcuRemaining((24u * 488 + 511) / 512));
    EXPECT_EQ(on.dialog->totalBar()->getProgress(), 1000u);
}

TEST(FXQPendingDialog, LargeTotalsAreEstimatedInSixtyFourBits) {
    QuelmarOnScreen screen{Screen()};
    DialogOnScreen on(screen);
    on.dialog->setTotalTotal(0xFFFFFFF0u);
    on.MoveAfter(0, 1);
    // 4294967279 units left after one unit in 3725 s: far beyond 32 bits, shown as the largest.
    on.MoveAfter(3725, 2);
    EXPECT_EQ(on.Remaining(), IcuRemaining(0xFFFFFFFFu));
}

TEST(FXQPendingDialog, NoEstimateOptionLeavesTheTextEmpty) {
    QuelmarOnScreen screen{Screen()};
    DialogOnScreen on(screen, FXQPendingDialog::OPTION_NO_ESTIMATE);
    on.dialog->setTotalTotal(100);
    on.MoveAfter(0, 10);
    on.MoveAfter(100, 50);
    EXPECT_EQ(on.Remaining(), "");
    EXPECT_EQ(on.dialog->totalBar()->getProgress(), 50u);
}

TEST(FXQPendingDialog, SettersFromAWorkerReachTheWidgets) {
    QuelmarOnScreen screen{Screen()};
    DialogOnScreen on(screen);
    screen.RunOnWorker([&] {
        on.dialog->setTotal(40);
        on.dialog->setProgress(30);
        // A quoted outside name (markup) shows in the plain caption without its quotes.
        on.dialog->setCaption(FXString(u"Step \uF800<C:>\uF800 done"));
        on.dialog->setDescription(FXString(u"<b>Copy</b>"));
        on.dialog->setTotalTotal(9);
        on.dialog->setTotalPosition(4);
        on.dialog->setCancelEnabled(false);
        on.dialog->wakeProgress();
        on.dialog->wakeAnalyzing();
        on.dialog->wakeCancelling();
    });
    EXPECT_EQ(on.dialog->stepBar()->getTotal(), 40u);
    EXPECT_EQ(on.dialog->stepBar()->getProgress(), 30u);
    EXPECT_EQ(Narrow(on.dialog->stepCaption()->getText()), "Step <C:> done");
    EXPECT_EQ(on.dialog->totalBar()->getTotal(), 9u);
    EXPECT_EQ(on.dialog->totalBar()->getProgress(), 4u);
    EXPECT_FALSE(on.dialog->cancelButton()->isEnabled());
}

// The real message box answers the cancel question.
struct RealBoxes {
    RealBoxes() : saved(fxqdialogmakers().messageBox) { fxqdialogmakers().messageBox = nullptr; }
    ~RealBoxes() { fxqdialogmakers().messageBox = saved; }
    FXQMessageBox* (*saved)(FXApp*, const FXQMessageBox::Request&);
};

void PressCancel(FXQPendingDialog* dialog) {
    (void)dialog->handle(nullptr, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
}

void Answer(QuelmarOnScreen& screen, FXQMessageBox* box, uint32_t code) {
    (void)box->handle(nullptr, FXSEL(SEL_COMMAND, FXQMessageBox::ID_BUTTON_BASE + code), nullptr);
    screen.Settle();
}

// Where a window lies in the dialog's own coordinates.
struct Box {
    int32_t x, y, w, h;
};
Box InDialog(FXQPendingDialog* dialog, FXWindow* window) {
    Box box{0, 0, window->getWidth(), window->getHeight()};
    dialog->translateCoordinatesFrom(box.x, box.y, window, 0, 0);
    return box;
}

// The dialog is as high as its banner column, and the banner is short next to the bars and
// the buttons: the Cancel button still lies wholly inside the dialog, below the total bar, so
// that a click can reach it; the total bar keeps its height.
TEST(FXQPendingDialog, TheCancelButtonAndTheBarsLieInsideTheDialog) {
    QuelmarOnScreen screen{Screen()};
    DialogOnScreen on(screen);
    FXQPendingDialog* dialog = on.dialog;
    ASSERT_NE(dialog->cancelButton(), nullptr);
    const Box button = InDialog(dialog, dialog->cancelButton());
    const Box total = InDialog(dialog, dialog->totalBar());
    EXPECT_GT(button.w, 0);
    EXPECT_GT(button.h, 0);
    EXPECT_GE(button.x, 0);
    EXPECT_GE(button.y, 0);
    EXPECT_LE(button.x + button.w, dialog->getWidth());
    EXPECT_LE(button.y + button.h, dialog->getHeight());
    EXPECT_LE(total.y + total.h, button.y);
    // The bars are 30 pixels high.
    EXPECT_EQ(total.h, 30);
    EXPECT_GE(dialog->getHeight(), dialog->getDefaultHeight(dialog->getWidth()));
}

TEST(FXQPendingDialog, CancelQuestionIsAskedOnceAndOnlyYesCancels) {
    QuelmarOnScreen screen{Screen()};
    RealBoxes real;
    DialogOnScreen on(screen);
    PressCancel(on.dialog);
    FXQMessageBox* box = on.dialog->cancelQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->shown());
    EXPECT_TRUE(screen.app.core()->isModal(box));
    // A second press while the question is shown opens no second one.
    PressCancel(on.dialog);
    EXPECT_EQ(on.dialog->cancelQuestion(), box);
    Answer(screen, box, FXQMessageBox::BUTTON_NO);
    EXPECT_EQ(on.dialog->cancelQuestion(), nullptr);
    EXPECT_FALSE(on.dialog->isCancelled());
    // Closing the question (its Cancel) is No as well.
    PressCancel(on.dialog);
    ASSERT_NE(on.dialog->cancelQuestion(), nullptr);
    (void)on.dialog->cancelQuestion()->handle(nullptr, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    screen.Settle();
    EXPECT_EQ(on.dialog->cancelQuestion(), nullptr);
    EXPECT_FALSE(on.dialog->isCancelled());
    PressCancel(on.dialog);
    Answer(screen, on.dialog->cancelQuestion(), FXQMessageBox::BUTTON_YES);
    EXPECT_TRUE(on.dialog->isCancelled());
    EXPECT_EQ(on.dialog->cancelQuestion(), nullptr);
}

// The scripted question, shown modeless as the real one is, answers through the dialog's own
// answer path: only Yes cancels, and the question is gone either way.
TEST(FXQPendingDialog, ScriptedQuestionAnswersThroughTheAnswerPath) {
    for (const uint32_t answer : {FXQMessageBox::BUTTON_NO, FXQMessageBox::BUTTON_YES}) {
        SCOPED_TRACE(answer);
        QuelmarOnScreen screen{Screen()};
        screen.dialogs.boxAnswer = answer;
        DialogOnScreen on(screen);
        PressCancel(on.dialog);
        screen.Settle();
        ASSERT_EQ(screen.dialogs.requests.size(), 1u);
        EXPECT_EQ(Narrow(screen.dialogs.requests[0].text),
                  Narrow(FXString(catalog_message(FXQPendingDialog::kMsgCancelQuestion))));
        EXPECT_EQ(on.dialog->isCancelled(), answer == FXQMessageBox::BUTTON_YES);
        EXPECT_EQ(on.dialog->cancelQuestion(), nullptr);
        EXPECT_EQ(screen.app.core()->getModalWindow(), nullptr);
    }
}

TEST(FXQPendingDialog, DisabledCancelAsksNothingAndAnOpenQuestionCanBeClosed) {
    QuelmarOnScreen screen{Screen()};
    RealBoxes real;
    DialogOnScreen on(screen);
    on.dialog->setCancelEnabled(false);
    PressCancel(on.dialog);
    EXPECT_EQ(on.dialog->cancelQuestion(), nullptr);
    on.dialog->setCancelEnabled(true);
    PressCancel(on.dialog);
    FXQMessageBox* box = on.dialog->cancelQuestion();
    ASSERT_NE(box, nullptr);
    on.dialog->closeCancelQuestion();
    EXPECT_FALSE(box->shown());
    EXPECT_FALSE(screen.app.core()->isModal(box));
    // Pressed again, the same box comes back.
    PressCancel(on.dialog);
    EXPECT_EQ(on.dialog->cancelQuestion(), box);
    EXPECT_TRUE(box->shown());
    EXPECT_FALSE(on.dialog->isCancelled());
}

}  // namespace CORVALEN_UNIT
}  // namespace
