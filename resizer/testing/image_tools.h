// Shell helpers that the processors' image tests share.
#pragma once

#include <string>

namespace resizer::Testing {

// The text in single quotes, for a shell command line (the tests' paths hold no quote).
[[nodiscard]] std::string Quote(const std::string& text);

// The MD5 sum of a file, 32 hex digits: equal sums before and after show an image unchanged.
[[nodiscard]] std::string Md5Of(const std::string& path);

}  // namespace resizer::Testing
