#include "processor/error/error_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/error_kinds.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using Common::ErrorKinds::Field;
using TestSupport::U8;

Common::Error Record(uint32_t code, const char16_t* message, const std::vector<Field>& fields) {
    Common::ErrorRecord* record =
        Common::ErrorKinds::CreateFieldRecord(0x77, code, message, fields);
    Common::Error error(record);
    Common::Error::ReleaseRecord(record);
    return error;
}

Field Advice(char type, const char* narrow, const char16_t* wide) {
    Field f;
    f.name = "advice";
    f.type = type;
    f.narrow = narrow;
    f.wide = wide;
    return f;
}

TEST(ErrorTextsTest, EmptyError) {
    String message;
    String advice(u"untouched");
    EXPECT_EQ(GetErrorTexts(Common::Error(), message, advice), 0x10000u);
    EXPECT_EQ(U8(message), "Internal error");
    EXPECT_EQ(U8(advice), "untouched");
}

TEST(ErrorTextsTest, WrappersGiveTheirCauseTexts) {
    Common::Error cause = Record(0x40005, u"Seek failed", {Advice('W', "", u"Check the cable.")});
    for (uint32_t wrapper : {0xe0001u, 0x120003u}) {
        Common::Error outer = Record(wrapper, u"Outer", {Advice('W', "", u"Not this.")});
        Common::Error inner = Record(0xe0002, u"Inner", {});
        inner.SetCause(cause);
        outer.SetCause(inner);
        String message;
        String advice;
        EXPECT_EQ(GetErrorTexts(outer, message, advice), 0x40005u);
        EXPECT_EQ(U8(message), "Seek failed");
        EXPECT_EQ(U8(advice), "Check the cable.");
    }
    // A wrapper without a cause is an empty error.
    String message;
    String advice;
    EXPECT_EQ(GetErrorTexts(Record(0xe0001, u"Outer", {}), message, advice), 0x10000u);
    EXPECT_EQ(U8(message), "Internal error");
}

TEST(ErrorTextsTest, MessagesAndAdvice) {
    String message;
    String advice(u"untouched");
    EXPECT_EQ(GetErrorTexts(Record(0x110005, u"Copy failed", {}), message, advice), 0x110005u);
    EXPECT_EQ(U8(message), "Copy failed");
    EXPECT_EQ(U8(advice), "untouched");

    EXPECT_EQ(GetErrorTexts(Record(0x110005, u"m", {Advice('A', "Reboot.", u"")}), message, advice),
              0x110005u);
    EXPECT_EQ(U8(advice), "Reboot.");

    // Without a message of its own: the general text with the code.
    EXPECT_EQ(GetErrorTexts(Record(0x110006, u"", {}), message, advice), 0x110006u);
    EXPECT_EQ(U8(message), "Internal error: Operation has completed with errors. (0x110006)");
    // A file error without a message has the file layer's text.
    EXPECT_EQ(GetErrorTexts(Record(0x40002, u"", {}), message, advice), 0x40002u);
    EXPECT_EQ(U8(message), "End of file was encountered.");
}

class RecordingRequester : public DaProcessor::Requester {
public:
    explicit RecordingRequester(uint32_t reply, bool fail = false) : reply_(reply), fail_(fail) {}
    uint32_t Ask(const DaProcessor::Question& question) override {
        asked.push_back(question);
        if (fail_) {
            throw std::runtime_error("no screen");
        }
        return reply_;
    }
    std::vector<DaProcessor::Question> asked;

private:
    uint32_t reply_;
    bool fail_;
};

TEST(ErrorTextsTest, AskOnError) {
    const Common::Error error = Record(0x40005, u"Seek failed", {});
    RecordingRequester stop(0x10000);
    EXPECT_FALSE(AskOnError(error, &stop));
    ASSERT_EQ(stop.asked.size(), 1u);
    const DaProcessor::Question& q = stop.asked[0];
    EXPECT_EQ(q.reserved, 0u);
    EXPECT_EQ(q.code, 0x40005u);
    EXPECT_EQ(U8(q.message), "Seek failed");
    EXPECT_EQ(U8(q.details),
              "Seek failed (0x40005)\n    Tag = 0x77\n\nClick <b>Quit</b> to terminate the "
              "program, or click <b>Ignore</b> to continue.");
    EXPECT_EQ(q.options, 0x110401u);
    EXPECT_EQ(U8(q.caption), "Error occurred");
    EXPECT_TRUE(q.extra.isEmpty());

    RecordingRequester ignore(0x400);
    EXPECT_TRUE(AskOnError(error, &ignore));
    RecordingRequester broken(0, true);
    EXPECT_FALSE(AskOnError(error, &broken));
    EXPECT_FALSE(AskOnError(error, nullptr));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
