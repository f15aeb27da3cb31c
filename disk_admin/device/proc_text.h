// Reading the small text files of the boot medium ("/proc/...", "/etc/...") through the path
// root, and splitting them into lines the way the layer's readers take them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The file's bytes, at most limit of them; false when it cannot be opened.
[[nodiscard]] bool read_text_file(const char* path, size_t limit, std::string& out);
// The lines of the text without their line feeds; a line longer than width comes as several.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text, size_t width);
// Whether a boot-medium path exists.
[[nodiscard]] bool path_exists(const std::string& path);
