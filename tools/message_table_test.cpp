#include "tools/message_table.h"

#include <gtest/gtest.h>

namespace {
namespace CORVALEN_UNIT {

std::string Stored(const std::string& table, bool* narrow = nullptr) {
    std::map<uint32_t, message_table::Entry> entries;
    std::string error;
    EXPECT_TRUE(message_table::Parse(table, 2400, entries, error)) << error;
    if (entries.empty())
        return "<none>";
    if (narrow)
        *narrow = entries.begin()->second.narrow;
    return entries.begin()->second.stored;
}

TEST(MessageTable, TextsBecomeUtf16) {
    EXPECT_EQ(Stored("5\t\"A\\t\\\"\\u00A0\xC3\xA9\\n\"\n"),
              std::string("A\0\t\0\"\0\xA0\0\xE9\0\n\0\0\0", 14));
    EXPECT_EQ(Stored("# comment\n\n7\t\"\xF0\x9F\x98\x80\"\r\n"),
              std::string("\x3D\xD8\x00\xDE\0\0", 6));
    EXPECT_EQ(Stored("7\t\"\"\n"), std::string("\0\0", 2));
}

TEST(MessageTable, ByteFields) {
    bool narrow = false;
    EXPECT_EQ(Stored("447\tbytes \"windows-850\"\n", &narrow),
              std::string("windows-850\0\0\0", 14));
    EXPECT_TRUE(narrow);
    EXPECT_EQ(Stored("1242\tbytes \"1\" \"x\"\n"), std::string("1\0x\0\0\0", 6));
}

TEST(MessageTable, ErrorsNameTheLine) {
    struct Case {
        const char* table;
        const char* error;
    } cases[] = {
        {"1\t\"a\"\n1\t\"b\"\n", "line 2: message 1 is already defined on line 1"},
        {"2400\t\"a\"\n", "line 1: the message number is beyond the catalog"},
        {"x\t\"a\"\n", "line 1: the message number is not a number"},
        {"1 \"a\"\n", "line 1: expected a message number, a tab and the text"},
        {"1\t\"a\n", "line 1: the text has no closing quote"},
        {"1\t\"a\\q\"\n", "line 1: unknown escape \\q"},
        {"1\t\"a\" b\n", "line 1: unexpected characters after the text"},
        {"1\t\"\xC3\"\n", "line 1: the text is not valid UTF-8"},
        {"1\t\"\xED\xA0\x80\"\n", "line 1: the text is not valid UTF-8"},
        {"1\ta\n", "line 1: a text must be written in double quotes"},
        {"1\tbytes \"\xC3\xA9\"\n", "line 1: 8-bit fields hold ASCII only"},
    };
    for (const Case& c : cases) {
        std::map<uint32_t, message_table::Entry> entries;
        std::string error;
        EXPECT_FALSE(message_table::Parse(c.table, 2400, entries, error)) << c.table;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
