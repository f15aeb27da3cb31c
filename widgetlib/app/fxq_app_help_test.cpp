// Help requests of the application on the in-memory screen: a popup request shows the help popup
// beside its point until a press outside closes it; other requests go to the help handler, with
// the application's help document as the topic of a request that names nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "platform/testing/scripted_mouse.h"
#include "toolkit/app/fx_app.h"
#include "widgetlib/FXQTextLayout/fxq_help_popup.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/app/fxq_help_popup_maker.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

// The popups the installed maker made, with their place right after they were shown.
struct Shown {
    // The popup is destroyed before showHelp returns, so this pointer may be given to isLive but
    // not followed; the other fields are copies taken while it existed.
    FXWindow* popup = nullptr;
    bool isHelpPopup = false;
    bool shown = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};
std::vector<Shown> g_shown;
FXWindow* (*g_realMaker)(FXApp*, FXWindow*, const FXString&, int32_t, int32_t) = nullptr;

// Passes the call on to the real maker and hands its popup back unchanged, so the application
// behaves as it would without the recording. A null result is not recorded.
FXWindow* RecordingMaker(FXApp* app, FXWindow* owner, const FXString& markup, int32_t x,
                         int32_t y) {
    FXWindow* popup = g_realMaker(app, owner, markup, x, y);
    if (popup != nullptr) {
        g_shown.push_back(Shown{popup, dynamic_cast<FXQHelpPopup*>(popup) != nullptr,
                                popup->shown(), popup->getX(), popup->getY(), popup->getWidth(),
                                popup->getHeight()});
    }
    return popup;
}

std::vector<FXHelpRequest> g_handled;
// What the handler returns; the tests set it to see whether showHelp passes the answer on.
bool g_handlerAnswer = true;

bool RecordingHandler(FXHelpRequest* request) {
    g_handled.push_back(*request);
    return g_handlerAnswer;
}

class HelpRequests : public ::testing::Test {
protected:
    HelpRequests() {
        // The order matters: install, save the real maker, then replace it. Each test gets a new
        // fixture, so installing again also undoes a maker that an earlier test replaced or set to
        // null. Without it, g_realMaker would become RecordingMaker, which would then call itself
        // without end.
        FXQInstallHelpPopup();
        g_realMaker = fxqdialogmakers().helpPopup;
        fxqdialogmakers().helpPopup = &RecordingMaker;
        g_shown.clear();
        g_handled.clear();
        g_handlerAnswer = true;
    }

    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 640, 480)};
};

TEST_F(HelpRequests, PopupBesideThePointEndsWithAPressOutside) {
    FXWindow* shell = screen.Shell();
    int32_t px = 0;
    int32_t py = 0;
    GrMousePosition(px, py);
    // The point lies away from the pointer, so that the press is outside the popup.
    const int16_t x = static_cast<int16_t>(px > 320 ? 60 : 420);
    const int16_t y = static_cast<int16_t>(py > 240 ? 120 : 420);
    FXHelpRequest request;
    // Kinds 3 and 2 lead to a popup in these tests and kind 0 does not.
    request.kind = 3;
    request.shell = shell;
    request.x = x;
    request.y = y;
    request.popupText = u"Copies the partitions <b>one by one</b>.";
    // The press and release must be queued before showHelp, which does not return until the popup
    // is closed. Zero movement keeps the pointer where it was read above.
    ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
    ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
    EXPECT_TRUE(screen.app.showHelp(&request)) << "the no handler is needed for a popup";
    ASSERT_EQ(g_shown.size(), 1u);
    const Shown& shown = g_shown[0];
    EXPECT_TRUE(shown.isHelpPopup);
    EXPECT_TRUE(shown.shown);
    EXPECT_GT(shown.w, 0);
    EXPECT_GT(shown.h, 0);
    // For x = 420 the popup's left edge is at 410; its bottom edge, top plus height, is at 410 for
    // y = 420.
    EXPECT_EQ(shown.x, x - 10) << "the lower-left corner lies 10 px left of the point";
    EXPECT_EQ(shown.y + shown.h, y - 10) << "and 10 px above it";
    EXPECT_FALSE(FXObject::isLive(shown.popup)) << "the popup goes with the request";
    EXPECT_TRUE(g_handled.empty());
    screen.Settle();
}

TEST_F(HelpRequests, PopupWithoutAMakerAnswersFalse) {
    fxqdialogmakers().helpPopup = nullptr;
    FXHelpRequest request;
    request.kind = 2;
    request.popupText = u"Help";
    // A working handler is installed so that the empty list below shows the request was kept from
    // it.
    screen.app.setHelp(FXString(u"help.zml"), &RecordingHandler);
    EXPECT_FALSE(screen.app.showHelp(&request));
    EXPECT_TRUE(g_handled.empty()) << "a popup request never goes to the handler";
}

TEST_F(HelpRequests, WithoutPopupBitAndHandlerTheAnswerIsFalse) {
    FXHelpRequest request;
    request.kind = 0;
    request.shell = screen.Shell();
    EXPECT_FALSE(screen.app.showHelp(&request));
    // A help document alone is not enough; without a handler the answer stays false.
    screen.app.setHelp(FXString(u"help.zml"), nullptr);
    EXPECT_FALSE(screen.app.showHelp(&request));
    EXPECT_TRUE(g_shown.empty());
    EXPECT_FALSE(screen.app.showHelp(nullptr));
}

// A request that names neither a topic nor a text asks for the application's help document.
TEST_F(HelpRequests, HandlerGetsTheHelpDocumentForAnEmptyRequest) {
    screen.app.setHelp(FXString(u"corvalen_help.zml"), &RecordingHandler);
    FXWindow* shell = screen.Shell();
    struct Case {
        const char* what;
        std::u16string topic;
        const char16_t* text;
        std::u16string expected;
    };
    const Case cases[] = {
        {"empty", u"", nullptr, u"corvalen_help.zml"},
        {"empty text", u"", u"", u"corvalen_help.zml"},
        {"own topic", u"clone.zml#auto", nullptr, u"clone.zml#auto"},
        {"with text", u"", u"Some text", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is emptied for each case, so the size check of 1 counts this request alone.
        g_handled.clear();
        FXHelpRequest request;
        request.kind = 0;
        request.shell = shell;
        request.text = FXString(c.topic.c_str());
        request.popupText = c.text;
        // The handler answers true for the two rows with a null text and false for the other two,
        // so both answers are seen coming back through showHelp.
        g_handlerAnswer = c.text == nullptr;
        EXPECT_EQ(screen.app.showHelp(&request), g_handlerAnswer);
        ASSERT_EQ(g_handled.size(), 1u);
        // A null text and an empty one both count as no text, so the document is filled in. "Some
        // text" names something, and the topic stays empty.
        EXPECT_EQ(std::u16string(g_handled[0].text.data(),
                                 static_cast<size_t>(g_handled[0].text.length())),
                  c.expected);
        EXPECT_EQ(g_handled[0].shell, shell);
    }
    // The last case had a popup text but kind 0, so the text alone does not bring up a popup.
    EXPECT_TRUE(g_shown.empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
