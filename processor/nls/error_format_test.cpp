#include "processor/nls/error_format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/error_kinds.h"
#include "processor/testing/trace_recorder.h"
#include "processor/trace/runtime_texts.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using Common::ErrorKinds::Field;
using TestSupport::U8;

Field Wide(const char* name, const char16_t* text) {
    Field f;
    f.name = name;
    f.type = 'W';
    f.wide = text;
    return f;
}

Field Narrow(const char* name, const char* text) {
    Field f;
    f.name = name;
    f.type = 'A';
    f.narrow = text;
    return f;
}

Field Number(const char* name, uint64_t value) {
    Field f;
    f.name = name;
    f.type = 'N';
    f.number = value;
    return f;
}

Common::Error Record(uint64_t tag, uint32_t code, const char16_t* message,
                     const std::vector<Field>& fields) {
    Common::ErrorRecord* record = Common::ErrorKinds::CreateFieldRecord(tag, code, message, fields);
    EXPECT_NE(record, nullptr);
    Common::Error error(record);
    Common::Error::ReleaseRecord(record);
    return error;
}

// Three records: a disk error caused by a file error caused by a system error.
Common::Error Chain() {
    Common::Error inner = Common::Error::System(5);
    Common::Error file =
        Record(0x2A, 0x40001, u"Read failed", {Wide("path", u"C:\\a.txt"), Number("size", 4096)});
    file.SetCause(inner);
    Common::Error outer(0xABCDEF0123ull, 0x110005u, "Cannot copy the partition");
    outer.SetCause(file);
    return outer;
}

TEST(ErrorFormatTest, FullFormOfTheExample) {
    const Common::Error error =
        Record(0x1F, 0x40001, u"T", {Wide("path", u"P"), Number("mode", 2)});
    EXPECT_EQ(U8(ErrorFullText(error)),
              "T (0x40001)\n    path = \"P\",\n    mode = 2\n    Tag = 0x1F");
    std::unique_ptr<ErrorFormat> format(ErrorFormat::Create());
    icu::UnicodeString out(u"replaced");
    const int32_t length = format->Format(out, error);
    EXPECT_EQ(length, out.length());
    EXPECT_EQ(out, ErrorFullText(error));
    // The simple subformat writes an error in the full form.
    EXPECT_EQ(FormatMessage(String(u"{0}"), Variant(error)), ErrorFullText(error));
}

TEST(ErrorFormatTest, PlainAndFullFormsOfAChain) {
    const Common::Error error = Chain();
    const std::string system = U8(ErrorMessageText(error.GetCause().GetCause()));
    EXPECT_EQ(U8(ErrorPlainText(error)),
              "Cannot copy the partition (0x110005)\n"
              "Read failed (0x40001)\n" +
                  system + " (0xFFF1)");
    std::unique_ptr<ErrorFormat> plain(ErrorFormat::CreatePlain());
    icu::UnicodeString out(u"kept");
    EXPECT_EQ(plain->Format(out, Common::Error()), 1);
    EXPECT_EQ(out, u"kept");
    EXPECT_EQ(plain->Format(out, error), 0);
    EXPECT_EQ(out, ErrorPlainText(error));

    const std::string full = U8(ErrorFullText(error));
    EXPECT_EQ(full.substr(0, full.find("\n    Tag = 0xBD28FDBD64EDB8B7")),
              "Cannot copy the partition (0x110005)\n"
              "    Tag = 0xABCDEF0123\n"
              "Read failed (0x40001)\n"
              "    path = \"C:\\a.txt\",\n"
              "    size = 1000\n"
              "    Tag = 0x2A\n" +
                  system + " (0xFFF1)\n    code = 5");
    EXPECT_NE(full.find("\n    Tag = 0xBD28FDBD64EDB8B7"), std::string::npos) << full;
}

TEST(ErrorFormatTest, MessageAndFieldTexts) {
    const Common::Error eof = Record(1, 0x40002, u"", {});
    EXPECT_EQ(U8(ErrorMessageText(eof)), "End of file was encountered.");
    EXPECT_TRUE(ErrorMessageText(Record(1, 0x50002, u"", {})).isEmpty());

    const Common::Error fields = Record(
        1, 0x10001, u"m",
        {Wide("empty", u""), Narrow("device", "/dev/sda"), Number("size", 4096), Wide("w", u"x")});
    EXPECT_EQ(U8(ErrorFieldText(fields, "empty", true)), "");
    EXPECT_EQ(U8(ErrorFieldText(fields, "device", true)), "\"/dev/sda\"");
    EXPECT_EQ(U8(ErrorFieldText(fields, "device", false)), "/dev/sda");
    EXPECT_EQ(U8(ErrorFieldText(fields, "size", true)), "1000");
    EXPECT_EQ(U8(ErrorFieldText(fields, "absent", true)), "0");
    EXPECT_EQ(U8(ErrorFullText(fields)),
              "m (0x10001)\n    empty = ,\n    device = \"/dev/sda\",\n    size = 1000,\n"
              "    w = \"x\"\n    Tag = 0x1");
}

TEST(ErrorFormatTest, ErrorSubformat) {
    const Common::Error error =
        Record(0x1F, 0x40005, u"Seek failed", {Number("size", 4096), Wide("path", u"/x")});
    const struct {
        const char16_t* pattern;
        const char* expected;
    } cases[] = {
        {u"{0,error,code}", "0x40005"},
        {u"{0,error,tag}", "0x1F"},
        {u"{0,error,message}", "Seek failed"},
        {u"{0,error,field,size}", "1000"},
        {u"{0,error,field,path}", "/x"},
        {u"{0,error,field,nothing}", "0"},
        {u"[{0,error,Code}]", "[]"},
        {u"[{0,error}]", "[]"},
        {u"{0,error,full}",
         "Seek failed (0x40005)\n    size = 1000,\n    path = \"/x\"\n"
         "    Tag = 0x1F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U8(FormatMessage(String(c.pattern), Variant(error))), c.expected)
            << U8(icu::UnicodeString(c.pattern));
    }
    // An empty error, or a value that is no error, gives empty items.
    for (const Variant& empty : {Variant(Common::Error()), Variant(5)}) {
        EXPECT_EQ(
            U8(FormatMessage(String(u"[{0,error,message}|{0,error,code}|{0,error,tag}]"), empty)),
            "[|0x0|0x0]");
    }
}

TEST(ErrorFormatTest, TraceRecords) {
    Testing::TraceRecorder recorder(1);
    const Common::Error error = Record(0x1F, 0x40005, u"Seek failed", {});
    TraceErrorRecord(error, String(u"while reading"));
    const Common::Error silent = Record(0x2F, 0x110007, u"", {});
    TraceErrorRecord(silent, String(u"while copying"));
    ASSERT_EQ(recorder.messages().size(), 2u);
    const auto& first = recorder.messages()[0];
    EXPECT_EQ(first.level, 4);
    EXPECT_EQ(first.category, 4u);
    EXPECT_EQ(first.code, 5u);
    EXPECT_EQ(U8(first.text), "Seek failed (0x40005)\n    Tag = 0x1F");
    const auto& second = recorder.messages()[1];
    EXPECT_EQ(second.category, 0x11u);
    EXPECT_EQ(second.code, 7u);
    EXPECT_EQ(U8(second.text), "while copying\n (0x110007)\n    Tag = 0x2F");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
