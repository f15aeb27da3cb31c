#include "tools/testing/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>

namespace ToolTesting {

int Shell(const std::string& command, std::string* output) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t got;
    std::string text;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        text.append(buffer, got);
    }
    if (output) {
        *output = text;
    }
    int status = pclose(pipe.release());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace ToolTesting
