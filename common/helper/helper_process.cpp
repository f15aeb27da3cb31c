#include "common/helper/helper_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/path_root.h"

extern char** environ;

namespace Common {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

// A NUL-terminated array of pointers into a vector of texts, made before fork so the child only
// calls async-signal-safe functions.
class text_array {
public:
    explicit text_array(const std::vector<std::string>& texts) {
        pointers_.reserve(texts.size() + 1);
        for (const std::string& text : texts) {
            pointers_.push_back(const_cast<char*>(text.c_str()));
        }
        pointers_.push_back(nullptr);
    }
    char* const* get() const noexcept { return pointers_.data(); }

private:
    std::vector<char*> pointers_;
};

// Reads from fd until the end, or until the sink answers false; EINTR is retried. Returns false
// for a read error.
template <class Sink>
bool read_to_end(int fd, Sink&& sink) {
    std::string chunk(kReadChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            if (!sink(chunk.data(), static_cast<size_t>(n))) {
                return true;
            }
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// Waits for the child, retrying after signals; false when waiting fails.
bool wait_status(pid_t child, int& status) {
    pid_t result;
    do {
        result = ::waitpid(child, &status, 0);
    } while (result < 0 && errno == EINTR);
    return result >= 0;
}

void ignore_sigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

// Starts the helper. Standard input and standard error are "/dev/null" (the program's null
// device, not a disk, so it is not taken from the path root); standard output is `outFd`, or
// "/dev/null" when it is -1. `closeFd` is closed in the child. Returns the id, or -1.
pid_t spawn_helper(const std::string& path, char* const* argv, char* const* envp, int outFd,
                   int closeFd) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child < 0 ? -1 : child;
    }
    // The child: only async-signal-safe calls from here on.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (closeFd >= 0) {
        ::close(closeFd);
    }
    if (outFd >= 0 && outFd <= 2) {
        outFd = ::fcntl(outFd, F_DUPFD, 3);
        if (outFd < 0) {
            ::_exit(127);
        }
    }
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) {
        ::_exit(127);
    }
    if (::dup2(null, 0) < 0 || ::dup2(null, 2) < 0 || ::dup2(outFd >= 0 ? outFd : null, 1) < 0) {
        ::_exit(127);
    }
    if (null > 2) {
        ::close(null);
    }
    if (outFd > 2) {
        ::close(outFd);
    }
    ::execve(path.c_str(), argv, envp);
    ::_exit(127);
}

std::atomic<bool> g_refused{false};

}  // namespace

void refuse_helper_runs(bool refused) noexcept {
    g_refused.store(refused);
}

const char* helper_path() noexcept {
    return "/bin/qsamba";
}

bool helper_query(std::string& out, const std::vector<std::string>& arguments) {
    return program_query(out, helper_path(), arguments);
}

bool program_query(std::string& out, const char* program,
                   const std::vector<std::string>& arguments) {
    if (arguments.size() > kHelperMaxArguments || g_refused.load()) {
        return false;
    }
    std::vector<std::string> vector;
    vector.reserve(arguments.size() + 1);
    vector.emplace_back(program);
    vector.insert(vector.end(), arguments.begin(), arguments.end());
    const text_array argv(vector);
    const std::string path = Platform::ResolvePath(program);

    ignore_sigpipe();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = spawn_helper(path, argv.get(), environ, pipeFds[1], pipeFds[0]);
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return false;
    }
    // The first line is kept; what follows is read and dropped, so the helper can write all it
    // has and end normally. Reading stops after kHelperDrainLimit bytes: a helper that is still
    // writing then ends on a broken pipe, which does not fail a lookup whose answer is complete.
    // A read that fails loses output, so the query fails whatever the helper's exit.
    std::string answer;
    bool complete = false;
    bool closedEarly = false;
    size_t total = 0;
    const bool readAll = read_to_end(pipeFds[0], [&](const char* data, size_t size) {
        total += size;
        if (!complete) {
            const size_t before = answer.size();
            answer.append(data, size);
            const size_t lineFeed = answer.find('\n', before);
            if (lineFeed != std::string::npos) {
                answer.resize(lineFeed);
                complete = true;
            } else if (answer.size() >= kHelperAnswerLimit) {
                answer.resize(kHelperAnswerLimit);
                complete = true;
            }
        }
        if (total >= kHelperDrainLimit) {
            closedEarly = true;
            return false;
        }
        return true;
    });
    ::close(pipeFds[0]);
    out = std::move(answer);
    int status = 0;
    if (!wait_status(child, status) || !readAll) {
        return false;
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status) == 0;
    }
    return closedEarly && complete && WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
}

pid_t run_helper(std::vector<std::string> arguments, const HelperLineCallback& onLine,
                 const std::vector<std::string>* environment) {
    if (g_refused.load()) {
        return -1;
    }
    if (arguments.empty()) {
        arguments.emplace_back();
    }
    arguments[0] = helper_path();
    const text_array argv(arguments);
    static const std::vector<std::string> kNoEnvironment;
    const text_array envp(environment != nullptr ? *environment : kNoEnvironment);
    char* const* env = environment != nullptr ? envp.get() : environ;
    const std::string path = Platform::ResolvePath(helper_path());

    if (!onLine) {
        return spawn_helper(path, argv.get(), env, -1, -1);
    }
    ignore_sigpipe();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t child = spawn_helper(path, argv.get(), env, pipeFds[1], pipeFds[0]);
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    std::string line;
    bool readAll = false;
    try {
        readAll = read_to_end(pipeFds[0], [&](const char* data, size_t size) {
            const char* end = data + size;
            while (data < end) {
                const auto* lineFeed =
                    static_cast<const char*>(std::memchr(data, '\n', end - data));
                if (lineFeed == nullptr) {
                    line.append(data, end);
                    return true;
                }
                line.append(data, lineFeed);
                onLine(line);
                line.clear();
                data = lineFeed + 1;
            }
            return true;
        });
    } catch (...) {
        // A callback that throws ends the run: the helper is reaped before the error travels on.
        ::close(pipeFds[0]);
        (void)wait_child(child);
        throw;
    }
    ::close(pipeFds[0]);
    if (!readAll) {
        // Output was lost: the run fails, and the helper (its pipe now closed) is reaped here
        // because the caller gets no id to wait for.
        (void)wait_child(child);
        return -1;
    }
    return child;
}

int wait_child(pid_t child) {
    if (child == -1) {
        return -1;
    }
    int status = 0;
    if (!wait_status(child, status) || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace Common
