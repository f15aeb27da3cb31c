// Runs of words, blanks, punctuation and surrogate pairs end where ICU's line break iterator for
// en_US, called directly, breaks the same text (the texts are made UTF-16 by uconv).
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

FXString throughUconv(const std::string& text) {
    const std::string bytes =
        ToolkitTesting::RunOracle({"uconv", "-f", "utf-8", "-t", "utf-16le"}, text);
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                              static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return FXString(units.data(), static_cast<int32_t>(units.size()));
}

TEST(FXQTextLayoutRuns, RunsEndWhereIcuBreaks) {
    const char* samples[] = {
        "plain words and blanks",
        "punctuation, (brackets) \"quotes\"; and-hyphens/slashes! ok?",
        "two  blanks   three",
        "face \xF0\x9F\x98\x80 and \xF0\x9F\x98\x80\xF0\x9F\x98\x80 pairs \xF0\x90\x90\x80x",
        "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 mixed \xE3\x81\x8B\xE3\x81\xAA",
        "1,234.56 $7 100% e.g. a.b.c",
        " leading and trailing ",
    };
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        const FXString text = throughUconv(sample);
        ASSERT_GT(text.length(), 0);
        PageFixture page;
        page.layout.setText(text);
        ASSERT_EQ(utf8(page.layout.flatText()), sample);
        std::vector<std::string> expected;
        breaks->setText(text.unicodeString());
        int32_t from = 0;
        for (int32_t to = breaks->next(); to != icu::BreakIterator::DONE; to = breaks->next()) {
            const bool blank = text.at(to - 1) == u' ';
            expected.push_back(std::to_string(from) + "-" + std::to_string(to) +
                               (blank ? "/2" : "/0"));
            from = to;
        }
        std::vector<std::string> got;
        for (const auto& run : page.layout.runs()) {
            got.push_back(std::to_string(run.start) + "-" + std::to_string(run.end) + "/" +
                          std::to_string(run.flags));
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(FXQTextLayoutRuns, BlankBeforeAFormatChangeIsARunOfItsOwn) {
    PageFixture page;
    page.layout.setText(FXString(u"one <b>two</b> three"));
    // "one " ends at the bold snapshot at 4: no split. "two " has its blank at 7, where the plain
    // snapshot begins: the blank becomes a run of its own.
    EXPECT_EQ(dumpRuns(page.layout), "0-4/2 4-7/2 7-8/0 8-13/0");
}

}  // namespace CORVALEN_UNIT
}  // namespace
