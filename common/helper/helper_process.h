// The boot medium's network helper, "/bin/qsamba", run as a child process: a one-line query, and
// a run whose output is handed over line by line. The helper is always started with an argument
// vector (never through a shell) from its path resolved against the path root, so tests run a
// script of their own sandbox.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Common {

// "/bin/qsamba".
[[nodiscard]] const char* helper_path() noexcept;

// The most arguments a query passes to the helper.
inline constexpr size_t kHelperMaxArguments = 30;
// The longest first line of an answer that a query keeps; the rest of the output is read and
// dropped, so the helper is not cut off while it writes.
inline constexpr size_t kHelperAnswerLimit = 1024 * 1024;
// The most output a query reads in all. A helper still writing after that ends on a broken pipe,
// which does not fail a query whose first line is complete.
inline constexpr size_t kHelperDrainLimit = 16 * 1024 * 1024;

// Runs the helper with the arguments (at most 30) and answers true when it exited with code 0;
// `out` receives the first line of its output (all of it when it has no line feed). The output
// is read to its end, or to kHelperDrainLimit; a read that fails answers false. More than 30
// arguments, or a failed pipe or fork, answer false without running anything.
[[nodiscard]] bool helper_query(std::string& out, const std::vector<std::string>& arguments);
// The same query of another boot-medium program (an absolute path, resolved against the path
// root).
[[nodiscard]] bool program_query(std::string& out, const char* program,
                                 const std::vector<std::string>& arguments);

// Called with every complete output line, without its line feed.
using HelperLineCallback = std::function<void(const std::string& line)>;

// Runs the helper with the argument vector; element 0 is replaced by the helper's path (and
// added when the vector is empty). With a callback, every complete output line reaches it before
// run_helper returns; an unfinished last line (no line feed) is dropped. Without a callback the
// output goes to "/dev/null" and run_helper returns at once. `environment` (null: the program's
// own) holds "NAME=value" texts. Returns the child's process id, or -1 when the pipe or the fork
// failed or when reading the output failed (the child has then been reaped). Collect the exit
// code with wait_child.
[[nodiscard]] pid_t run_helper(std::vector<std::string> arguments, const HelperLineCallback& onLine,
                               const std::vector<std::string>* environment = nullptr);

// While refused (fuzz targets and tests that must start no process), run_helper and the queries
// start nothing and fail as a failed fork does.
void refuse_helper_runs(bool refused) noexcept;

// The child's exit code (0 to 255), or -1 for the id -1, a failed wait or a child ended by a
// signal. A helper that cannot be executed exits with 127.
[[nodiscard]] int wait_child(pid_t child);

}  // namespace Common
