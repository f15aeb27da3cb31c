// Password requests of the application: the dialog's title and text from the share and its
// computer, the "SPWD" request on confirmation and none on cancel, requests that cannot name the
// share, nested requests, parked chores, requests from worker threads, the installed handler, and
// the password wiped from memory once it was handed on.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/file/file_object.h"
#include "common/services/credentials.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/fake_share_dir.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/app/testing/scripted_password.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::FakeShareDir;
using WidgetlibTesting::PasswordScript;
using WidgetlibTesting::QuelmarOnScreen;
using WidgetlibTesting::ScopedScriptedPassword;
using WidgetlibTesting::ShareRecord;
using WidgetlibTesting::ShareSpec;

class PasswordRequests : public ::testing::Test {
protected:
    std::unique_ptr<FakeShareDir> Share(ShareSpec spec = ShareSpec()) {
        return std::make_unique<FakeShareDir>(record, std::move(spec));
    }

    // Posts a chore that logs its name when the GUI thread runs it.
    void Post(const std::string& name) {
        names.push_back(name);
        screen.app.executeAsync(
            [](void* argument) {
                auto* entry = static_cast<std::pair<PasswordRequests*, std::string>*>(argument);
                entry->first->ran.push_back(entry->second);
                return 0;
            },
            &entries.emplace_back(this, name));
    }

    QuelmarOnScreen screen;
    PasswordScript script;
    ScopedScriptedPassword installed{script};
    std::shared_ptr<ShareRecord> record = std::make_shared<ShareRecord>();
    std::vector<std::string> names;
    std::vector<std::string> ran;
    std::deque<std::pair<PasswordRequests*, std::string>> entries;
};

// The dialog names the share and, unless it is named as its computer, the computer in capitals.
TEST_F(PasswordRequests, DialogNamesTheShareAndItsComputer) {
    struct Case {
        std::u16string share;
        std::u16string computer;
        std::u16string text;
    };
    const Case cases[] = {
        {u"My Docs", u"Server1", u"Connect to My Docs on SERVER1"},
        {u"Server1", u"Server1", u"Connect to Server1"},
        {u"public", u"nas-2.lan", u"Connect to public on NAS-2.LAN"},
        {u"Fotos", u"", u"Connect to Fotos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.share.begin(), c.share.end()));
        script.made.clear();
        ShareSpec spec;
        spec.share = c.share;
        spec.computer = c.computer;
        std::unique_ptr<FakeShareDir> share = Share(spec);
        EXPECT_TRUE(screen.app.askPassword(share.get(), u""));
        ASSERT_EQ(script.made.size(), 1u);
        EXPECT_EQ(script.made[0].title, u"Connect");
        EXPECT_EQ(script.made[0].text, c.text);
        EXPECT_EQ(script.made[0].options, 0x10320000u);
        EXPECT_EQ(script.made[0].owner, screen.app.core()->getActiveWindow());
    }
    EXPECT_EQ(script.deleted, 4) << "each outermost request deletes its dialog";
    EXPECT_EQ(record->live, 0);
}

// OK hands the typed name and password once in an "SPWD" request; Cancel hands nothing.
TEST_F(PasswordRequests, ConfirmHandsTheCredentialsOnceCancelNothing) {
    std::unique_ptr<FakeShareDir> share = Share();
    script.typedUser = u"alice";
    script.typedPassword = u"Lab-Secret-78";
    EXPECT_TRUE(screen.app.askPassword(share.get(), u""));
    ASSERT_EQ(record->controls.size(), 1u);
    EXPECT_EQ(record->controls[0].tag, 0x44575053u);
    EXPECT_EQ(record->controls[0].user, u"alice");
    EXPECT_EQ(record->controls[0].password, u"Lab-Secret-78");

    script.answer = 0;
    EXPECT_FALSE(screen.app.askPassword(share.get(), u"alice"));
    EXPECT_EQ(record->controls.size(), 1u) << "a cancelled dialog hands nothing over";
    EXPECT_EQ(script.made.size(), 2u);
    EXPECT_EQ(script.deleted, 2);
    EXPECT_EQ(record->live, 0);
}

// The proposed name fills the user-name field; a name moves the focus to the password.
TEST_F(PasswordRequests, ProposedNameFillsTheFieldAndMovesTheFocus) {
    std::unique_ptr<FakeShareDir> share = Share();
    EXPECT_TRUE(screen.app.askPassword(share.get(), u"guest"));
    EXPECT_TRUE(screen.app.askPassword(share.get(), u""));
    EXPECT_TRUE(screen.app.askPassword(share.get(), nullptr));
    const std::vector<std::string> firsts = {script.calls.at(0), script.calls.at(1)};
    EXPECT_EQ(firsts, (std::vector<std::string>{"user guest", "focus password"}));
    std::vector<std::string> focus;
    for (const std::string& call : script.calls) {
        if (call.rfind("focus", 0) == 0) {
            focus.push_back(call);
        }
    }
    EXPECT_EQ(focus, (std::vector<std::string>{"focus password", "focus user", "focus user"}));
}

// Without the share's entry, its parent or the parent's entry there is no dialog and no answer,
// and whatever was opened on the way is released; the parked chores come back.
TEST_F(PasswordRequests, ShareThatCannotBeNamedGetsNoDialog) {
    struct Case {
        const char* what;
        bool hasEntry;
        bool hasParent;
        bool parentHasEntry;
    };
    const Case cases[] = {
        {"no entry", false, true, true},
        {"no parent", true, false, true},
        {"parent without entry", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShareSpec spec;
        spec.hasEntry = c.hasEntry;
        spec.hasParent = c.hasParent;
        spec.parentHasEntry = c.parentHasEntry;
        std::unique_ptr<FakeShareDir> share = Share(spec);
        Post(c.what);
        EXPECT_FALSE(screen.app.askPassword(share.get(), u"bob"));
        EXPECT_TRUE(script.made.empty());
        EXPECT_TRUE(record->controls.empty());
        EXPECT_EQ(record->live, 0) << "the entries and the parent are released";
        screen.Settle();
        ASSERT_FALSE(ran.empty()) << "the chores parked for the request run again";
        EXPECT_EQ(ran.back(), c.what);
    }
    EXPECT_FALSE(screen.app.askPassword(nullptr, u"bob"));
}

// Without a password dialog to show, the request answers false and leaves nothing behind.
TEST_F(PasswordRequests, NoDialogMakerAnswersFalse) {
    fxqdialogmakers().passwordDialog = nullptr;
    std::unique_ptr<FakeShareDir> share = Share();
    Post("parked");
    EXPECT_FALSE(screen.app.askPassword(share.get(), u""));
    EXPECT_EQ(record->live, 0);
    screen.Settle();
    EXPECT_EQ(ran, std::vector<std::string>{"parked"});
}

// A request made while the dialog is open shares it and answers false; only the outer one
// hands credentials over, to its own share.
TEST_F(PasswordRequests, OverlappingRequestsShareOneDialog) {
    std::unique_ptr<FakeShareDir> outer = Share();
    auto innerRecord = std::make_shared<ShareRecord>();
    ShareSpec innerSpec;
    innerSpec.share = u"Music";
    FakeShareDir inner(innerRecord, innerSpec);
    bool innerAnswer = true;
    script.during = [&] {
        script.during = nullptr;
        innerAnswer = screen.app.askPassword(&inner, u"carol");
    };
    script.typedUser = u"dave";
    EXPECT_TRUE(screen.app.askPassword(outer.get(), u""));
    EXPECT_FALSE(innerAnswer);
    EXPECT_EQ(script.made.size(), 1u);
    EXPECT_EQ(script.deleted, 1);
    EXPECT_TRUE(innerRecord->controls.empty());
    ASSERT_EQ(record->controls.size(), 1u);
    EXPECT_EQ(record->controls[0].user, u"dave");
    EXPECT_EQ(innerRecord->live, 0);
    EXPECT_EQ(record->live, 0);
}

// Chores posted before the request wait until it ends; those posted while the dialog is open
// run in its loop.
TEST_F(PasswordRequests, ChoresPostedBeforeWaitThosePostedDuringRun) {
    std::unique_ptr<FakeShareDir> share = Share();
    Post("before");
    script.pump = true;
    std::vector<std::string> ranDuring;
    script.during = [&] { Post("during"); };
    script.atWipe = [&] { ranDuring = ran; };
    EXPECT_TRUE(screen.app.askPassword(share.get(), u""));
    EXPECT_EQ(ranDuring, std::vector<std::string>{"during"});
    screen.Settle();
    EXPECT_EQ(ran, (std::vector<std::string>{"during", "before"}));
}

// A worker's request runs on the worker, under the GUI lock, through the installed handler.
TEST_F(PasswordRequests, WorkerRequestRunsOnItUnderTheGuiLock) {
    std::unique_ptr<FakeShareDir> share = Share();
    screen.app.installHandlers();
    bool answer = false;
    std::thread::id worker;
    screen.RunOnWorker([&] {
        worker = std::this_thread::get_id();
        const Common::CredentialsCallback ask = Common::credentials_callback();
        answer = ask != nullptr && ask(share.get(), u"erin");
    });
    screen.app.removeHandlers();
    EXPECT_TRUE(answer);
    EXPECT_EQ(script.executeThread, worker);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_TRUE(script.executeHeldLock);
    EXPECT_EQ(record->controls.size(), 1u);
    EXPECT_EQ(script.calls.at(0), "user erin");
}

// The handler is the process-wide callback from installHandlers to removeHandlers, which gives
// the one before it back; a second installation changes nothing.
TEST_F(PasswordRequests, HandlerChainsToTheOneBefore) {
    const auto before = [](rio_dir*, const char16_t*) { return false; };
    const Common::CredentialsCallback saved = Common::set_credentials_callback(before, true);
    screen.app.installHandlers();
    screen.app.installHandlers();
    EXPECT_EQ(Common::credentials_callback(), &FXQuelmarApp::passwordHandler);
    screen.app.removeHandlers();
    EXPECT_EQ(Common::credentials_callback(), static_cast<Common::CredentialsCallback>(before));
    screen.app.removeHandlers();
    EXPECT_EQ(Common::credentials_callback(), static_cast<Common::CredentialsCallback>(before));
    (void)Common::set_credentials_callback(saved, true);
    // With no application installed the handler answers false without asking.
    std::unique_ptr<FakeShareDir> share = Share();
    EXPECT_FALSE(FXQuelmarApp::passwordHandler(share.get(), u""));
    EXPECT_TRUE(script.made.empty());
}

// Right after the control call the request's copy of the password and the dialog's field are
// overwritten in place; a cancelled dialog's field is wiped too.
TEST_F(PasswordRequests, PasswordIsWipedRightAfterTheControlCall) {
    std::unique_ptr<FakeShareDir> share = Share();
    script.typedPassword = u"Lab-Secret-78";
    std::vector<char16_t> copyAtWipe;
    script.atWipe = [&] {
        ASSERT_EQ(record->controls.size(), 1u);
        const ShareRecord::Control& control = record->controls[0];
        copyAtWipe.assign(control.passwordAt, control.passwordAt + control.passwordLength + 1);
    };
    EXPECT_TRUE(screen.app.askPassword(share.get(), u""));
    EXPECT_EQ(record->controls.at(0).password, u"Lab-Secret-78");
    EXPECT_EQ(copyAtWipe, std::vector<char16_t>(14, 0)) << "the request's copy, NUL included";
    EXPECT_EQ(script.fieldAfterWipe, std::vector<char16_t>(13, 0));
    const std::vector<std::string> tail(script.calls.end() - 2, script.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"execute", "wipe"}))
        << "the field's own text is overwritten, no copy of it is left";

    script.calls.clear();
    script.atWipe = nullptr;
    script.answer = 0;
    EXPECT_FALSE(screen.app.askPassword(share.get(), u""));
    EXPECT_EQ(script.calls.back(), "wipe");
    EXPECT_EQ(script.fieldAfterWipe, std::vector<char16_t>(13, 0));
}

}  // namespace CORVALEN_UNIT
}  // namespace
