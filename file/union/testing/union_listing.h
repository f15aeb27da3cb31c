// Test support for the union directory: the oracle of a directory's own listing order, and the
// content of a file that a union opened.
#pragma once

#include <string>
#include <vector>

#include "common/file/file_object.h"

namespace UnionTesting {

// The names as `ls -f` gives them (the directory's own order), without "." and "..".
std::vector<std::string> LsOrder(const std::string& path);

// Reads the file to its end and deletes it; "<null>" for no file.
std::string ReadAll(ri_file* file);

}  // namespace UnionTesting
