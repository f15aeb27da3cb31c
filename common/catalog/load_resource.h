// Reading a whole resource file (an image, a font) by name through the resource-file opener.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The file's bytes, with their count in size when asked; null when the file does not open, is
// empty, or cannot be read completely.
[[nodiscard]] std::unique_ptr<uint8_t[]> load_resource(const char* name, size_t* size = nullptr);
