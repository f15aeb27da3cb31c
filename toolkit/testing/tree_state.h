// What a directory tree holds, as the system's tools describe it, for comparing a tree before
// and after an operation or with a copy made by cp -a: one line per entry, sorted, with stat's
// kind, permissions and device numbers ("%n|%F|%a|%t|%T"), readlink's target of each link and
// md5sum's digest of each regular file.
#pragma once

#include <string>

namespace ToolkitTesting {

// The tree below dir (names relative to it, "." for itself). Entries at the relative paths of
// the ":"-separated exclude list (such as "./target") are left out with everything below them.
std::string TreeState(const std::string& dir, const std::string& exclude = "");

// diff -r --no-dereference of the two trees, without the lines in which diff says that two
// special files of the same kind are there on both sides (it calls FIFOs and sockets different
// always, devices when their times differ); TreeState compares their kinds and numbers.
std::string TreeDiff(const std::string& a, const std::string& b);

}  // namespace ToolkitTesting
