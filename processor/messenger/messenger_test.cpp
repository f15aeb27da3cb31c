#include "processor/messenger/messenger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processor/messenger/messenger_buttons.h"
#include "processor/messenger/messenger_flags.h"
#include "processor/testing/trace_recorder.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::U8;
using namespace Processor::MessageFlags;
using Processor::String;

// A messenger that answers like a user who types one key, or presses Enter for the default
// button when the key is 0; it logs the way the user interface's messenger does.
class ScriptedMessenger : public Processor::Messenger {
public:
    explicit ScriptedMessenger(char16_t key) : key_(key) {}

    int32_t ShowMessage(const Message& message) override {
        if ((message.flags & kLogFirst) != 0) {
            LogMessage(message);
        }
        shown.push_back(U8(message.text));
        uint32_t answer = key_ != 0 ? Processor::button_for_key(message, key_)
                                    : Processor::default_button(message.flags);
        LogReply(message, answer);
        return int32_t(answer);
    }
    void CloseMessage(uint32_t) override {}
    void CloseAllMessages() override {}

    std::vector<std::string> shown;

private:
    char16_t key_;
};

TEST(MessengerButtons, LabelsComeFromTheCatalog) {
    const struct {
        uint32_t bit;
        const char* label;
    } cases[] = {{kOk, "O&K"},
                 {kYes, "&Yes"},
                 {kNo, "&No"},
                 {kReboot, "Re&boot"},
                 {kRetry, "&Retry"},
                 {kIgnore, "&Ignore"},
                 {kIgnoreAll, "Ignore &All"},
                 {kQuit, "&Quit"},
                 {kCancel, "&Cancel"},
                 {kCustom1, ""},
                 {kCustom4, ""},
                 {0x10, ""},
                 {kOk | kYes, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(U8(Processor::button_label(c.bit)), c.label) << std::hex << c.bit;
    }
    EXPECT_EQ(Processor::accelerator_of(String(u"Ignore &All")), u'A');
    EXPECT_EQ(Processor::accelerator_of(String(u"None")), 0);
    EXPECT_EQ(Processor::accelerator_of(String(u"Trailing&")), 0);
}

TEST(MessengerButtons, DefaultButtonCountsOfferedButtonsInItsOwnOrder) {
    const struct {
        uint32_t flags;
        uint32_t expected;
    } cases[] = {
        {kOk | kCancel | DefaultIndex(0), kOk},
        {kOk | kCancel | DefaultIndex(1), kCancel},
        {kYes | kQuit | DefaultIndex(1), kQuit},  // Quit counts before No and after Yes
        {kYes | kNo | kQuit | DefaultIndex(2), kNo},
        {kNo | kReboot | DefaultIndex(0), kReboot},
        {kRetry | kCancel | kCustom1 | DefaultIndex(2), kCustom1},
        {kOk | DefaultIndex(1), 0},  // fewer buttons than the index
        {0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Processor::default_button(c.flags), c.expected) << std::hex << c.flags;
    }
}

TEST(MessengerButtons, ButtonListModes) {
    const struct {
        uint32_t flags;
        int mode;
        const char* expected;
    } cases[] = {
        {0, 3, "None"},
        {0, 0, "None"},
        {kYes | kNo, 3, "Yes/No"},
        {kOk, 3, "oK"},
        {kRetry | kCancel, 3, "Retry/Cancel"},
        {kReboot, 3, "reBoot"},
        {kIgnoreAll | kQuit, 3, "ignore All/Quit"},
        {kYes | kNo, 0, "&Yes/&No"},
        {kYes | kNo, 1, "Yes/No"},
        {kOk | kCancel, 4, "O&K(Enter)/&Cancel"},
        {kOk | kCancel | DefaultIndex(1), 5, "OK/Cancel(Enter)/"},
        {kOk | kCancel | DefaultIndex(1), 7, "oK/Cancel(Enter)/"},
        {kCustom2, 3, "None"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U8(Processor::button_list(c.flags, c.mode)), c.expected)
            << std::hex << c.flags << " mode " << c.mode;
    }
}

TEST(MessengerButtons, KeysChooseOfferedButtonsIgnoringCase) {
    Processor::Messenger::Message message;
    message.flags = kYes | kNo | kCancel;
    EXPECT_EQ(Processor::button_for_key(message, u'y'), kYes);
    EXPECT_EQ(Processor::button_for_key(message, u'N'), kNo);
    EXPECT_EQ(Processor::button_for_key(message, u'c'), kCancel);
    EXPECT_EQ(Processor::button_for_key(message, u'k'), 0u) << "OK is not offered";
    EXPECT_EQ(Processor::button_for_key(message, 0), 0u);
    message.flags = kIgnore | kIgnoreAll;
    EXPECT_EQ(Processor::button_for_key(message, u'a'), kIgnoreAll);
    EXPECT_EQ(Processor::button_for_key(message, u'I'), kIgnore);
}

TEST(MessengerButtons, PlainTextRemovesTags) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"<b>Disk</b> 1", u"Disk 1"},
        {u"line<endl/>next", u"line next"},
        {u"a\tb", u"a\t\tb"},
        {u"0123456789\tx", u"0123456789\tx"},
        {u"0123456789\n\tx", u"0123456789\n\t\tx"},
        {u"2 > 1", u"2 > 1"},
        {u"<font color=\"red\">x</font>\t<b>y</b>", u"x\t\ty"},
        {u"open < only", u"open < only"},
    };
    for (const auto& c : cases) {
        icu::UnicodeString text(c.in);
        Processor::plain_text(text);
        EXPECT_EQ(U8(text), U8(icu::UnicodeString(c.out))) << U8(icu::UnicodeString(c.in));
    }
}

TEST(Messenger, ShowsARecordAndReturnsTheChosenButton) {
    Processor::Testing::TraceRecorder recorder(1);
    auto messenger = Processor::MakeObject<ScriptedMessenger>(u'n');
    Processor::Messenger::Message message;
    message.code = 0x00050012;
    message.caption = String(u"Disk Clone");
    message.text = String(u"Overwrite disk 2?");
    message.flags = kIconQuestion | kLogFirst | kYes | kNo;
    EXPECT_EQ(messenger->ShowMessage(message), int32_t(kNo));
    ASSERT_EQ(messenger->shown.size(), 1u);
    EXPECT_EQ(messenger->shown[0], "Overwrite disk 2?");

    ASSERT_EQ(recorder.messages().size(), 2u);
    const auto& logged = recorder.messages()[0];
    EXPECT_EQ(logged.level, 3);
    EXPECT_EQ(logged.category, 5u);
    EXPECT_EQ(logged.code, 0x12u);
    EXPECT_EQ(U8(logged.text), "Disk Clone\nOverwrite disk 2?: Yes/No");
    const auto& reply = recorder.messages()[1];
    EXPECT_EQ(reply.level, 2);
    EXPECT_EQ(U8(reply.text), "Disk Clone\nOverwrite disk 2?: Yes/No: User replied: No");

    // Enter takes the default button.
    auto enter = Processor::MakeObject<ScriptedMessenger>(0);
    message.flags = kOk | kCancel | DefaultIndex(1);
    EXPECT_EQ(enter->ShowMessage(message), int32_t(kCancel));
}

TEST(Messenger, LogLevelsFollowTheIconKind) {
    Processor::Testing::TraceRecorder recorder(1);
    auto messenger = Processor::MakeObject<ScriptedMessenger>(0);
    const struct {
        uint32_t icon;
        int level;
    } cases[] = {
        {0, 1}, {kIconError, 4}, {kIconInformation, 2}, {kIconWarning, 3}, {kIconQuestion, 3},
        {5, 1}, {15, 1}};
    for (const auto& c : cases) {
        recorder.clear();
        Processor::Messenger::Message message;
        message.flags = c.icon | kOk;
        messenger->LogMessage(message);
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(recorder.messages()[0].level, c.level) << c.icon;
    }
}

TEST(Messenger, ReplyForYesNamesTheButton) {
    Processor::Testing::TraceRecorder recorder(1);
    auto messenger = Processor::MakeObject<ScriptedMessenger>(0);
    Processor::Messenger::Message message;
    message.caption = String(u"Question");
    message.text = String(u"Go on?");
    message.flags = kYes | kNo;
    messenger->LogReply(message, kYes);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(U8(recorder.messages()[0].text), "Question\nGo on?: Yes/No: User replied: Yes");
}

TEST(Messenger, AnswersItsInterfaceId) {
    auto messenger = Processor::MakeObject<ScriptedMessenger>(0);
    Processor::Ref<> ref = messenger->QueryInterface(Processor::Messenger::kInterfaceId);
    ASSERT_NE(ref.Get(), nullptr);
    EXPECT_EQ(ref.GetMetaClass()->GetInterfaceId(), 0xa058be10u);
    EXPECT_EQ(messenger->QueryInterface(0x12345678).Get(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
