/*
 * Runs a program in a child process with its standard output on a pipe and collects the output
 * until end of file. Reading comes before waitpid, since a child blocked on a full pipe would
 * never exit.
 */
#include "processor/testing/run_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Processor::Testing {

std::string RunToolOnInput(const std::vector<std::string>& arguments, const std::string& input) {
    char path[] = "/tmp/processor_tool_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    std::vector<std::string> words(arguments);
    words.emplace_back(path);
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers lead into words, which must not change or go away before execvp.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the exit handlers copied from the parent,
        // and 127 fails the status check below.
        _exit(127);
    }
    // While the parent held this end open, read would never report end of file.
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
    unlink(path);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments[0];
    return output;
}

}  // namespace Processor::Testing
