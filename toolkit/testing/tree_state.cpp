/*
 * Both functions build a shell command, with the paths quoted, and return its output as text for
 * tests to compare. TreeState joins three listings of one tree, and TreeDiff filters what diff
 * prints about two.
 */
#include "toolkit/testing/tree_state.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/support/shell.h"
#include "toolkit/testing/oracle.h"

namespace ToolkitTesting {

std::string TreeState(const std::string& dir, const std::string& exclude) {
    std::string prune;
    std::istringstream names(exclude);
    for (std::string name; std::getline(names, name, ':');) {
        // Each name adds a branch that stops find there: "./a:./b" gives "-path ./a -prune -o
        // -path ./b -prune -o ", and the action follows the last -o.
        prune += "-path " + ShellQuoted(name) + " -prune -o ";
    }
    const std::string find = "cd " + ShellQuoted(dir) + " && find . " + prune;
    const std::string command =
        "{ " + find + "-exec stat -c '%n|%F|%a|%t|%T' {} + ; " + find +
        "-type l -exec sh -c 'for l; do printf \"%s -> %s\\n\" \"$l\" \"$(readlink \"$l\")\"; "
        "done' sh {} + ; " +
        find + "-type f -exec md5sum {} + ; } | LC_ALL=C sort";
    std::string output;
    EXPECT_EQ(TestSupport::Shell(command, &output), 0) << command;
    return output;
}

std::string TreeDiff(const std::string& a, const std::string& b) {
    std::string output;
    (void)TestSupport::Shell(
        "diff -r --no-dereference " + ShellQuoted(a) + " " + ShellQuoted(b) + " 2>&1", &output);
    std::istringstream lines(output);
    const std::regex sameKind(
        "^File .* is a (fifo|socket|character special file|block special file) while file .* "
        "is a \\1$");
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        // The \1 in the pattern demands the same kind twice: "fifo while ... fifo" is dropped,
        // "fifo while ... socket" is kept.
        if (!std::regex_match(line, sameKind)) {
            kept += line + "\n";
        }
    }
    return kept;
}

}  // namespace ToolkitTesting
