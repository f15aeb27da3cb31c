// Test oracles of the toolkit's tests: real tools (iconv, uconv, xxd) run on an input through
// the test-support shell runner, source-tree fixtures, and ICU's default locale for a scope.
#pragma once

#include <string>
#include <vector>

namespace TestSupport {
class Sandbox;
}

namespace ToolkitTesting {

// The word between apostrophes for a shell command line (an apostrophe in it as '\'').
std::string ShellQuoted(const std::string& word);

// Runs the program (first argument; every argument quoted for the shell) with the input on its
// standard input and returns what it writes to its standard output. A program that is missing
// or exits with a status other than 0 fails the running test.
std::string RunOracle(const std::vector<std::string>& arguments, const std::string& input);
// The same, for a tool whose exit status says something (iconv -c answers 1 when it left out
// bytes it cannot convert): the status is stored instead of checked. A missing program still
// fails the test.
std::string RunOracle(const std::vector<std::string>& arguments, const std::string& input,
                      int& exitStatus);

// What Python (python3 -c) prints for the script run on the input, through RunOracle.
std::string RunPython(const std::string& script, const std::string& input);

// RunOracle's output as lines (without their line feeds).
std::vector<std::string> OracleLines(const std::vector<std::string>& arguments,
                                     const std::string& input = "");

// The texts as lines of their code units in hexadecimal, four digits to a UTF-16 unit and two to
// a byte, for an oracle that reads them back (Python's int(..., 16) or bytes.fromhex).
std::string HexLines(const std::vector<std::u16string>& texts);
std::string HexLines(const std::vector<std::string>& texts);

// What a Python program prints that reads the settings file with configparser (as `c`; the keys'
// case kept where `keepCase`) and then runs `prints`; the program is written to the sandbox as
// read.py.
std::string ReadWithConfigparser(const TestSupport::Sandbox& box, const std::string& file,
                                 const std::string& prints, bool keepCase = true);

// The bytes of a file of the source tree (relative to the repository root).
std::string ReadSourceFile(const std::string& relativePath);
// The bytes of a hex listing of the source tree: "#" comments taken out, the rest given to
// xxd -r -p.
std::string HexFixture(const std::string& relativePath);

// ICU's default locale for the length of a scope.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string previous_;
};

}  // namespace ToolkitTesting
