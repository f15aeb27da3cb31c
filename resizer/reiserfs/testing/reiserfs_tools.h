// Test support of the ReiserFS processor: reiserfsck as the judge of a volume and the words of
// its journal header.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "resizer/testing/image_tools.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer::Testing {

// reiserfsck finds nothing to mend (a journal it would replay counts as nothing to mend).
inline bool ReiserfsckClean(const std::string& path) {
    std::string out;
    const int status = TestSupport::Shell(
        TestSupport::ToolCommand("reiserfsck --check --yes " + Quote(path) + " 2>&1"), &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

// "(last flushed id, first unflushed offset, mount id)" of the journal header of the volume at
// the byte offset of the file.
inline std::string JournalHeaderWords(const std::string& path, uint64_t offset = 0) {
    return TestSupport::ShellChecked(
        "python3 -c \"import struct; f = open('" + path + "', 'rb'); f.seek(" +
        std::to_string(offset) +
        " + 65536); s = f.read(204); b = struct.unpack_from('<H', s, 44)[0]; f.seek(" +
        std::to_string(offset) +
        " + (struct.unpack_from('<I', s, 12)[0] + struct.unpack_from('<I', s, 20)[0]) * b); "
        "print(struct.unpack_from('<III', f.read(12)))\"");
}

}  // namespace resizer::Testing
