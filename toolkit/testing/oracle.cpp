#include "toolkit/testing/oracle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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
    char path[] = "/tmp/toolkit_oracle_XXXXXX";
    const int inputFd = mkstemp(path);
    EXPECT_GE(inputFd, 0);
    EXPECT_EQ(write(inputFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(inputFd, 0, SEEK_SET);
    unlink(path);
    std::vector<std::string> words(arguments);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(inputFd, 0);
        dup2(pipeFds[1], 1);
        close(inputFd);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(inputFd);
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    EXPECT_NE(exitStatus, 127) << arguments[0] << " is not installed";
    return output;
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
