// A generated corpus of well-formed markup against Python's html.parser: the layout's text is the
// character data the parser reports, and every bold, italic and underlined stretch of the
// snapshots lies between a start and an end tag of its kind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"
#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

namespace {
namespace CORVALEN_UNIT {

const std::string kDir = std::string(CORVALEN_SOURCE_DIR) + "/widgetlib/FXQTextLayout/";

// Random markup from a seed: `content` and `element` call each other, and each element is closed
// by its own name, so the tags always nest. Every choice draws from the one generator, so an extra
// or missing draw changes everything generated after it.
struct Generator {
    std::mt19937 random;
    explicit Generator(uint32_t seed) : random(seed) {}

    // The remainder is used instead of a library distribution, whose results may differ between
    // standard libraries. `n` must not be 0.
    size_t pick(size_t n) { return random() % n; }

    std::string text() {
        // There is no angle bracket or ampersand among the characters, so text cannot start a tag
        // or a character reference. The length is 0 to 7.
        static const std::string chars = "abcdefghijXYZ 0123 .,;:!?'\"=/-()";
        std::string out;
        for (size_t n = pick(8); n > 0; --n) {
            out.push_back(chars[pick(chars.size())]);
        }
        return out;
    }

    std::string value() {
        // Neither quote is in the set, so the value ends at the quote that opened it, whichever
        // was picked.
        static const std::string chars = "abcXYZ019 #%-_.=/";
        const char quote = pick(2) ? '"' : '\'';
        std::string out(1, quote);
        for (size_t n = pick(6); n > 0; --n) {
            out.push_back(chars[pick(chars.size())]);
        }
        return out + quote;
    }

    // Tags that add no text, each with the attribute names it may carry.
    std::string element(int depth) {
        static const char* const kTags[][2] = {
            {"b", ""},
            {"i", ""},
            {"u", ""},
            {"shadow", ""},
            {"font", "stock"},
            {"textcolor", "value"},
            {"indent", "value"},
            {"nobr", ""},
            {"text", ""},
            {"anchor", "id"},
            {"p", "align"},
            {"div", "id"},
            {"table", "width"},
            {"tr", "height"},
            {"td", "colspan"},
            {"center", ""},
            {"right", ""},
            {"tabpoint", "value"},
            {"background", "value"},
            {"bold", ""},
            {"italic", ""},
            {"underline", ""},
        };
        const auto& tag = kTags[pick(std::size(kTags))];
        std::string out = std::string("<") + tag[0];
        // A tag without an attribute name skips the second draw, so changing a row of the table
        // also changes the documents that follow.
        if (*tag[1] != '\0' && pick(2)) {
            out += std::string(" ") + tag[1] + "=" + value();
        }
        out += ">";
        out += content(depth + 1);
        return out + "</" + tag[0] + ">";
    }

    std::string content(int depth) {
        std::string out = text();
        // At depth 6 only text is produced, which bounds the recursion: elements nest at most six
        // deep, with up to three side by side in each.
        for (size_t n = depth < 6 ? pick(4) : 0; n > 0; --n) {
            out += element(depth) + text();
        }
        return out;
    }
};

// The stretches of the snapshots with a flag, as [start, end) pairs.
std::vector<std::pair<int32_t, int32_t>> stretches(const FXQTextLayout& layout, uint32_t flag) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const auto& snapshots = layout.snapshots();
    for (auto it = snapshots.begin(); it != snapshots.end(); ++it) {
        const auto next = std::next(it);
        // A snapshot holds up to the next one, and the last up to the end of the text. With a
        // flagged snapshot at 2 and the next at 5 the stretch is [2,5); a snapshot at the very end
        // covers nothing and is left out. Neighbouring stretches are not joined.
        const int32_t end = next != snapshots.end() ? next->first : layout.flatText().length();
        if ((it->second.flags & flag) && it->first < end) {
            out.emplace_back(it->first, end);
        }
    }
    return out;
}

// A small scanner for this one list, not a JSON parser: it depends on the exact spacing after the
// key. The quotes in the search keep "b" from matching "bold". A tag that is not reported gives an
// empty list.
std::vector<std::pair<int32_t, int32_t>> spansOf(const std::string& json, const std::string& tag) {
    // The spans list of the tag: "tag": [[s, e], ...]
    std::vector<std::pair<int32_t, int32_t>> out;
    const size_t at = json.find("\"" + tag + "\": [");
    if (at == std::string::npos) {
        return out;
    }
    size_t i = json.find('[', at) + 1;
    while (i < json.size() && json[i] != ']') {
        int s = 0, e = 0, used = 0;
        // %n stores how far the pair reached and is not counted in the result, so 2 means both
        // numbers were read. For "[2, 5], [7, 9]]" it stores 6, and the loop below skips the comma
        // and the blank.
        if (std::sscanf(json.c_str() + i, " [%d, %d]%n", &s, &e, &used) != 2) {
            break;
        }
        out.emplace_back(s, e);
        i += static_cast<size_t>(used);
        while (i < json.size() && (json[i] == ',' || json[i] == ' ')) {
            ++i;
        }
    }
    return out;
}

TEST(FXQTextLayoutCorpus, TextAndOutlineSpansAgreeWithHtmlParser) {
    Generator generate(104);
    std::vector<std::string> documents;
    std::string input;
    for (int n = 0; n < 150; ++n) {
        documents.push_back(generate.content(0));
        // Each document ends with a zero byte, built as a one-character string because the literal
        // "\0" would append nothing. One run of the script then handles them all.
        input += documents.back() + std::string(1, '\0');
    }
    const std::vector<std::string> reports =
        ToolkitTesting::OracleLines({"python3", kDir + "testing/html_spans.py"}, input);
    // This has to stop the test, as the reports are indexed by document number below.
    ASSERT_EQ(reports.size(), documents.size());
    int checked = 0;
    for (size_t n = 0; n < documents.size(); ++n) {
        SCOPED_TRACE(documents[n]);
        PageFixture page;
        page.layout.setText(utf16(documents[n]));
        EXPECT_EQ(checkPage(page.layout), "");
        const std::string& report = reports[n];
        std::string hex;
        // Hex digits keep the text apart from the tab that ends this field of the report. The
        // bytes are read as unsigned so that both shifted and masked values index the 16 digits:
        // 'a' is 0x61 and gives "61".
        for (unsigned char c : utf8(page.layout.flatText())) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        EXPECT_EQ(report.substr(0, report.find('\t')), hex);
        const struct {
            const char* tag;
            uint32_t flag;
        } kinds[] = {{"b", FXQTextLayout::kBold},
                     {"i", FXQTextLayout::kItalic},
                     {"u", FXQTextLayout::kUnderline}};
        for (const auto& kind : kinds) {
            auto spans = spansOf(report, kind.tag);
            // The long names set the same bits.
            const std::string longName = std::string(kind.tag) == "b"   ? "bold"
                                         : std::string(kind.tag) == "i" ? "italic"
                                                                        : "underline";
            for (const auto& extra : spansOf(report, longName)) {
                spans.push_back(extra);
            }
            // The check runs one way: a stretch must lie wholly inside a single span, but a span
            // may have no stretch, as an empty element has none.
            for (const auto& [start, end] : stretches(page.layout, kind.flag)) {
                ++checked;
                bool inside = false;
                for (const auto& [s, e] : spans) {
                    inside = inside || (s <= start && end <= e);
                }
                EXPECT_TRUE(inside) << kind.tag << " at [" << start << "," << end << ")";
            }
        }
    }
    // The corpus has outline stretches to check.
    EXPECT_GT(checked, 100);
}

TEST(FXQTextLayoutCorpus, GeneratedPagesKeepTheirGeometry) {
    // No reference parser is needed here, so more pages are tried, from a seed of their own. Each
    // gets a new layout, so nothing carries over from one document to the next, and a failure
    // prints the markup that caused it.
    Generator generate(1040);
    for (int n = 0; n < 300; ++n) {
        const std::string document = generate.content(0);
        SCOPED_TRACE(document);
        FixedFontLayout page(testApp(), 6);
        page.setText(utf16(document));
        EXPECT_EQ(checkGeometry(page), "");
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
