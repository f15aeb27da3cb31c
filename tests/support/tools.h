// The outside tools that tests use as oracles (mkfs.fat, mkfs.ext2, convert, compare, ...). A
// test whose tool is missing is skipped, except under CI=true, where every tool must be installed
// (scripts/install-deps.sh) and the test fails instead:
//
//     CORVALEN_REQUIRE_TOOL("compare");
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/shell.h"

namespace TestSupport {

// Tools are looked up on PATH and in the system folders, where the file-system makers live.
inline std::string ToolCommand(const std::string& command) {
    return "PATH=\"$PATH:/usr/sbin:/sbin\" " + command;
}

inline bool HaveTool(const char* name) {
    return Shell(ToolCommand("command -v " + std::string(name) + " >/dev/null 2>&1")) == 0;
}

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace TestSupport

#define CORVALEN_REQUIRE_TOOL(name)                  \
    do {                                             \
        if (!::TestSupport::HaveTool(name)) {        \
            if (::TestSupport::InCi())               \
                FAIL() << (name) << " is missing";   \
            GTEST_SKIP() << (name) << " is missing"; \
        }                                            \
    } while (0)
