// Seed hives of the tests (made at build time by tests/fixtures/hives/make-hives.sh) and copies
// of them to edit in a sandbox.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "products/oss/registry/file_reg.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace oss_testing {

inline std::string seed_hive(const std::string& name) {
    return std::string(OSS_TEST_HIVES) + "/" + name;
}

// Skips the test when the oracles are missing (fails it under CI).
#define OSS_REQUIRE_HIVE_TOOLS()               \
    do {                                       \
        CORVALEN_REQUIRE_TOOL("hivexregedit"); \
        CORVALEN_REQUIRE_TOOL("hivexml");      \
        CORVALEN_REQUIRE_TOOL("hivexget");     \
        CORVALEN_REQUIRE_TOOL("reged");        \
    } while (0)

// A sandbox folder holding copies of seed hives, reached through a posix_dir.
class hive_folder {
public:
    hive_folder() : dir_(std::make_unique<posix_dir>(box_.path())) {}
    // Copies a seed hive in under the same name; returns its path.
    std::string copy(const std::string& seed) {
        std::string bytes = TestSupport::ReadFile(seed_hive(seed));
        EXPECT_FALSE(bytes.empty()) << seed;
        box_.WriteFile(seed, bytes);
        return box_.File(seed);
    }
    void write(const std::string& name, const std::string& bytes) { box_.WriteFile(name, bytes); }
    [[nodiscard]] std::string read(const std::string& name) const { return box_.ReadFile(name); }
    [[nodiscard]] std::string path(const std::string& name) const { return box_.File(name); }
    [[nodiscard]] posix_dir& dir() { return *dir_; }
    [[nodiscard]] std::unique_ptr<oss::file_reg> open(const std::string& name, bool readOnly) {
        UString wide(name.begin(), name.end());
        return std::unique_ptr<oss::file_reg>(
            oss::file_reg::open(dir_.get(), wide.c_str(), readOnly));
    }

private:
    TestSupport::Sandbox box_;
    std::unique_ptr<posix_dir> dir_;
};

}  // namespace oss_testing
