// Whole-file reads and writes of the build tools, each reporting failure: a broken build step
// must never leave empty or cut-short output behind as if all went well.
#pragma once

#include <string>

namespace tool_files {

// The whole file. Read through stdio, which keeps a read error (a folder, say) apart from the
// end of the file.
[[nodiscard]] bool ReadFile(const std::string& path, std::string& data);

// Writes (or appends) the data; success is known only once the stream has closed.
[[nodiscard]] bool WriteFile(const std::string& path, const std::string& data, bool append);

// Writes the data to "<path>.tmp" and renames that to path, so that path holds either the old
// or the whole new content.
[[nodiscard]] bool ReplaceFile(const std::string& path, const std::string& data);

}  // namespace tool_files
