/*
 * Runs outside tools on test data and hands back what they print. The RunOracle that stores the
 * status writes the input to a sandbox file and builds one quoted shell command; the other
 * RunOracle adds the status check, and RunPython, OracleLines and HexFixture build on that one.
 * ReadWithConfigparser runs a script from the caller's sandbox instead. ScopedLocale stands apart
 * and changes a setting of the whole process.
 */
#include "toolkit/testing/oracle.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <type_traits>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace ToolkitTesting {
namespace {

// Death tests (misuse that ends the program) run in a fresh process of the test program, as
// forking a process with sanitizer threads is not safe.
class DeathTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Registered while static objects are built, so it is in place before the tests start; googletest
// takes ownership of the object, so nothing here deletes it.
const auto* const kDeathTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new DeathTestEnvironment);

}  // namespace

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        // The quote is closed, an escaped apostrophe added and the quote opened again: it's
        // becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string RunOracle(const std::vector<std::string>& arguments, const std::string& input) {
    int exitStatus = 0;
    std::string output = RunOracle(arguments, input, exitStatus);
    EXPECT_EQ(exitStatus, 0) << arguments[0] << " failed";
    return output;
}

std::string RunOracle(const std::vector<std::string>& arguments, const std::string& input,
                      int& exitStatus) {
    TestSupport::Sandbox box;
    box.WriteFile("input", input);
    std::string command;
    for (const std::string& word : arguments) {
        command += ShellQuoted(word) + " ";
    }
    command += "<" + ShellQuoted(box.File("input"));
    std::string output;
    exitStatus = TestSupport::Shell(command, &output);
    // A shell answers 127 for a command it cannot find.
    EXPECT_NE(exitStatus, 127) << arguments[0] << " is not installed";
    return output;
}

std::string RunPython(const std::string& script, const std::string& input) {
    return RunOracle({"python3", "-c", script}, input);
}

std::vector<std::string> OracleLines(const std::vector<std::string>& arguments,
                                     const std::string& input) {
    std::istringstream output(RunOracle(arguments, input));
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ReadSourceFile(const std::string& relativePath) {
    const char* root = std::getenv("CORVALEN_SOURCE_DIR");
    const std::string path = std::string(root == nullptr ? "." : root) + "/" + relativePath;
    const std::string bytes = TestSupport::ReadFile(path);
    // An empty file fails the test as well, so a fixture needs at least one byte.
    EXPECT_FALSE(bytes.empty()) << "cannot read " << path;
    return bytes;
}

std::string HexFixture(const std::string& relativePath) {
    std::istringstream listing(ReadSourceFile(relativePath));
    std::string hex;
    for (std::string line; std::getline(listing, line);) {
        // On a line without a # find gives npos, and substr then keeps the whole line.
        hex += line.substr(0, line.find('#')) + "\n";
    }
    return RunOracle({"xxd", "-r", "-p"}, hex);
}

// The old name is saved in the initializer, before the body replaces the default; nested scopes
// must end in reverse order to give back the first locale.
ScopedLocale::ScopedLocale(const char* name) : previous_(icu::Locale::getDefault().getName()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
}

ScopedLocale::~ScopedLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(previous_.c_str()), status);
}

std::string ReadWithConfigparser(const TestSupport::Sandbox& box, const std::string& file,
                                 const std::string& prints, bool keepCase) {
    // configparser lowers the case of keys unless optionxform is replaced, which has to happen
    // before the read.
    box.WriteFile("read.py", std::string("import configparser, sys\n"
                                         "c = configparser.ConfigParser()\n") +
                                 (keepCase ? "c.optionxform = str\n" : "") +
                                 "c.read(sys.argv[1])\n" + prints);
    return TestSupport::ShellChecked("/usr/bin/python3 '" + box.File("read.py") + "' '" + file +
                                     "'");
}

namespace {

template <class Text>
std::string HexLinesOf(const std::vector<Text>& texts, const char* format) {
    std::string lines;
    for (const auto& text : texts) {
        for (const auto unit : text) {
            // A char may be signed: without the step through the unsigned type of its own width,
            // byte 0xe9 would widen to ffffffe9 instead of printing e9.
            char hex[8];
            std::snprintf(
                hex, sizeof hex, format,
                static_cast<unsigned>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit)));
            lines += hex;
        }
        // An empty text still gives an empty line, so lines and texts keep the same count.
        lines += "\n";
    }
    return lines;
}

}  // namespace

std::string HexLines(const std::vector<std::u16string>& texts) {
    return HexLinesOf(texts, "%04x");
}

std::string HexLines(const std::vector<std::string>& texts) {
    return HexLinesOf(texts, "%02x");
}

}  // namespace ToolkitTesting
