/*
 * Quotes text for the shell and uses that to run md5sum on a file.
 */
#include "resizer/testing/image_tools.h"

#include "tests/support/shell.h"

namespace resizer::Testing {

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

std::string Md5Of(const std::string& path) {
    // Fed from standard input, md5sum prints a dash after the sum, which the cut at 32 removes.
    return TestSupport::ShellChecked("md5sum < " + Quote(path)).substr(0, 32);
}

}  // namespace resizer::Testing
