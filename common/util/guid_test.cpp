/*
 * Checks the GUID text form against Python's uuid module and against fixed texts, then the
 * parser's tolerance and refusals, and last the random generator. The comparison with Python goes
 * both ways: each GUID is formatted and compared with the printed line, and that line is parsed
 * back to the same bytes. It needs python3 on the machine, since the helper runs it through the
 * shell on a file in a sandbox.
 */
#include "common/util/guid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/util/random.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

std::string HexBytes(const Common::Guid& g) {
    char s[33];
    for (int i = 0; i < 16; ++i) {
        // Each call writes two digits and a terminator, which the next call overwrites; the last
        // one lands in s[32], the end of the array.
        std::snprintf(s + 2 * i, 3, "%02x", g.bytes[i]);
    }
    return s;
}

// Python's uuid module reads each line's 16 bytes as bytes_le and prints the upper-case text.
std::vector<std::string> PythonTexts(const std::vector<Common::Guid>& guids) {
    TestSupport::Sandbox box;
    std::string input;
    for (const auto& g : guids) {
        input += HexBytes(g) + "\n";
    }
    box.WriteFile("guids", input);
    std::string printed;
    // The newlines are real ones inside the single-quoted script, and the one space before print
    // is the indentation of the loop body. The path of the input file arrives as sys.argv[1].
    EXPECT_EQ(
        TestSupport::Shell("python3 -c 'import sys,uuid\nfor l in open(sys.argv[1]):\n"
                           " print(str(uuid.UUID(bytes_le=bytes.fromhex(l.strip()))).upper())' '" +
                               box.File("guids") + "'",
                           &printed),
        0);
    std::vector<std::string> out;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        out.push_back(line);
    }
    return out;
}

TEST(Guid, TextMatchesPythonBytesLe) {
    std::vector<Common::Guid> guids;
    Common::Guid fixed;
    for (int i = 0; i < 16; ++i) {
        // Gives 0x01, 0x12, 0x23 and so on up to 0xEF, then 256 cut to 0x00. All sixteen bytes
        // differ, so two swapped bytes would change the text.
        fixed.bytes[i] = uint8_t(i * 17 + 1);
    }
    guids.push_back(fixed);
    Common::Guid zero{};
    guids.push_back(zero);
    Common::Guid ones;
    std::fill(std::begin(ones.bytes), std::end(ones.bytes), 0xFF);
    guids.push_back(ones);
    for (int i = 0; i < 40; ++i) {
        Common::Guid g;
        Common::random_bytes(g.bytes, 16);
        guids.push_back(g);
    }
    const auto expected = PythonTexts(guids);
    // Stops the test here if the script printed too few lines, because the loop indexes both
    // vectors with the same i.
    ASSERT_EQ(expected.size(), guids.size());
    for (size_t i = 0; i < guids.size(); ++i) {
        EXPECT_EQ(Common::guid_to_string(guids[i]), expected[i]) << HexBytes(guids[i]);
        Common::Guid back{};
        ASSERT_EQ(Common::guid_from_string(expected[i].c_str(), back), 1) << expected[i];
        EXPECT_EQ(back, guids[i]) << expected[i];
    }
}

TEST(Guid, FieldsAreNumericValuesOfLittleEndianBytes) {
    const Common::Guid g{{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB,
                          0xCC, 0xDD, 0xEE, 0xFF}};
    EXPECT_EQ(Common::guid_to_string(g), "00112233-4455-6677-8899-AABBCCDDEEFF");
    char buffer[Common::kGuidTextSize];
    // Both sides are char pointers, so this compares addresses, not texts.
    EXPECT_EQ(Common::guid_to_text(buffer, g), buffer);
    EXPECT_EQ(Common::guid_to_text(nullptr, g), nullptr);
}

TEST(Guid, ParsingAcceptsEitherCaseAndIgnoresTrailingText) {
    Common::Guid g{};
    ASSERT_EQ(Common::guid_from_string("00112233-4455-6677-8899-aabbccddeeff}tail", g), 1);
    EXPECT_EQ(Common::guid_to_string(g), "00112233-4455-6677-8899-AABBCCDDEEFF");
}

TEST(Guid, ParsingRejectsIncompleteTexts) {
    // The texts fail at different steps: the brace at the first field, the missing hyphen after
    // the second byte of Data4, and "GG" at the last field, where no digit is read.
    const char* bad[] = {
        nullptr,
        "",
        "00112233-4455-6677-8899-AABBCCDDEE",    // ten fields
        "00112233-4455-6677-8899AABBCCDDEEFF",   // missing hyphen
        "00112233-4455-6677-8899-AABBCCDDEEGG",  // not hexadecimal
        "{00112233-4455-6677-8899-AABBCCDDEEFF}",
    };
    for (const char* text : bad) {
        Common::Guid g{};
        EXPECT_EQ(Common::guid_from_string(text, g), 0) << (text ? text : "(null)");
    }
}

TEST(Guid, RandomGuidsAreVersion4Rfc4122AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        Common::Guid g{};
        ASSERT_EQ(Common::create_guid(g, 0), 1);
        const std::string text = Common::guid_to_string(g);
        // Two groups and their hyphens take 8 + 1 + 4 + 1 = 14 characters, so index 14 is the
        // version digit; five further on, index 19 is the variant digit.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_TRUE(seen.insert(text).second) << "repeated " << text;
    }
}

TEST(Guid, OtherKindsLeaveTheGuidUntouched) {
    Common::Guid g{};
    // A nonzero byte makes a GUID cleared by the call differ from the copy.
    g.bytes[0] = 0x5A;
    const Common::Guid before = g;
    EXPECT_EQ(Common::create_guid(g, 1), 0);
    EXPECT_EQ(g, before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
