#include "toolkit/testing/oracle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ToolkitTesting {
namespace {

// Pins ICU's default locale to en_US before any test runs, whatever the machine's settings.
// Death tests (misuse that ends the program) run in a fresh process of the test program, as
// forking a process with sanitizer threads is not safe.
class TextEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

const auto* const kTextEnvironment = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

}  // namespace

std::string RunOracle(const std::vector<std::string>& arguments, const std::string& input) {
    int exitStatus = 0;
    std::string output = RunOracle(arguments, input, exitStatus);
    EXPECT_EQ(exitStatus, 0) << arguments[0] << " failed";
    return output;
}

std::string RunOracle(const std::vector<std::string>& arguments, const std::string& input,
                      int& exitStatus) {
    exitStatus = 127;
    // The input goes through an unlinked temporary file, so that a large input cannot block
    // the tool while it writes its output.
    char path[] = "/tmp/toolkit_oracle_XXXXXX";
    const int inputFd = mkstemp(path);
    EXPECT_GE(inputFd, 0);
    unlink(path);
    EXPECT_EQ(write(inputFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(inputFd, 0, SEEK_SET);
    int output[2];
    EXPECT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> words(arguments);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(inputFd);
    close(output[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        waitpid(child, &status, 0);
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(output[0]);
    EXPECT_NE(exitStatus, 127) << arguments[0] << " is not installed";
    return text;
}

std::string ReadSourceFile(const std::string& relativePath) {
    const char* root = std::getenv("CORVALEN_SOURCE_DIR");
    const std::string path = std::string(root == nullptr ? "." : root) + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ScopedLocale::ScopedLocale(const char* name) : previous_(icu::Locale::getDefault().getName()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
}

ScopedLocale::~ScopedLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(previous_.c_str()), status);
}

}  // namespace ToolkitTesting
