// The plain text of random pages of tables, rows, cells and paragraphs against a walk of the
// same markup with Python's xml.etree.ElementTree (testing/plain_text.py), and the selection's
// text between two points.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

const std::string kDir = std::string(CORVALEN_SOURCE_DIR) + "/widgetlib/FXQTextLayout/";

std::string words(std::mt19937& random) {
    static const char* const kWords[] = {"alpha", "be", "c", "delta", "echo", "f-g", "x1"};
    std::string out;
    const int count = std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < count; ++i) {
        out += (i > 0 ? " " : "");
        out += kWords[std::uniform_int_distribution<size_t>(0, std::size(kWords) - 1)(random)];
    }
    return out;
}

std::string cell(std::mt19937& random) {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            return "<td></td>";
        case 1:
            return "<td><p>" + words(random) + "</p></td>";
        case 2:
            return "<td>" + words(random) + "<p>" + words(random) + "</p></td>";
        default:
            return "<td>" + words(random) + "</td>";
    }
}

std::string randomPage(std::mt19937& random) {
    std::string out;
    const int pieces = std::uniform_int_distribution<int>(1, 5)(random);
    for (int i = 0; i < pieces; ++i) {
        switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0:
                out += "<p>" + words(random) + "</p>";
                break;
            case 1:
                out += words(random);
                break;
            default: {
                out += "<table>";
                const int rows = std::uniform_int_distribution<int>(1, 3)(random);
                for (int r = 0; r < rows; ++r) {
                    out += "<tr>";
                    const int cells = std::uniform_int_distribution<int>(1, 3)(random);
                    for (int c = 0; c < cells; ++c) {
                        out += cell(random);
                    }
                    out += "</tr>";
                }
                out += "</table>";
            }
        }
    }
    return out;
}

// A JSON list of ASCII strings.
std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) {
        out += (out.size() > 1 ? "," : "");
        out += "\"";
        for (char c : item) {
            if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else {
                if (c == '"' || c == '\\') {
                    out += '\\';
                }
                out += c;
            }
        }
        out += "\"";
    }
    return out + "]";
}

TEST(FXQTextLayoutPlainText, TablesRowsCellsAndParagraphsEqualAnElementTreeWalk) {
    std::mt19937 random(122);
    std::vector<std::string> pages;
    for (int i = 0; i < 150; ++i) {
        pages.push_back(randomPage(random));
    }
    // A fixed case besides: one line per row, a blank after every cell.
    pages.push_back("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    std::vector<std::string> texts;
    for (const std::string& markup : pages) {
        FixedFontLayout page(testApp(), 6);
        page.setText(utf16(markup));
        page.layout(300, 0);
        texts.push_back(utf8(page.getText()));
    }
    const std::string got = jsonList(texts);
    const std::string expected =
        ToolkitTesting::RunOracle({"python3", kDir + "testing/plain_text.py"}, jsonList(pages));
    const std::string normalise =
        "import json,sys; print(json.dumps(json.load(sys.stdin), indent=0))";
    EXPECT_EQ(ToolkitTesting::RunOracle({"python3", "-c", normalise}, got),
              ToolkitTesting::RunOracle({"python3", "-c", normalise}, expected));
    EXPECT_EQ(utf8([&] {
                  FixedFontLayout page(testApp(), 6);
                  page.setText(utf16(pages.back()));
                  page.layout(300, 0);
                  return page.getText();
              }()),
              "a b \nc");
}

TEST(FXQTextLayoutPlainText, TabsAndForcedBreaksStayInTheText) {
    FixedFontLayout page(testApp(), 6);
    page.setText(utf16("a\nb\tc"));
    page.layout(300, 0);
    EXPECT_EQ(utf8(page.getText()), "a\nb\tc");
    EXPECT_EQ(utf8(page.getTextRange(2, 5)), "b\tc");
    EXPECT_EQ(utf8(page.getTextRange(0, 1)), "a");
}

}  // namespace CORVALEN_UNIT
}  // namespace
