// File input and output of the build tools. A tool that fails leaves no partial output behind:
// a replaced file stays as it was, an appended one is cut back to its former size.
#pragma once

#include <string>

namespace tool_io {

// Reads the whole file; false when it cannot be opened or read (a folder, say), which stdio
// keeps apart from the end of the file.
[[nodiscard]] bool ReadFile(const std::string& path, std::string& data);

// Writes data to a temporary file beside path and renames it over path once it is complete and
// closed. On failure the temporary file is removed and path is left as it was.
[[nodiscard]] bool ReplaceFile(const std::string& path, const std::string& data);

// Appends data to path. On failure a regular file is cut back to its size before the call, and
// a file that the call created is removed.
[[nodiscard]] bool AppendFile(const std::string& path, const std::string& data);

}  // namespace tool_io
