// Helpers the property groups share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/error.h"

// The error's message text, or "No error" when it is empty, copied into the buffer; answers the
// buffer's address.
[[nodiscard]] uint64_t da_error_text(const Common::Error& error, std::u16string& buffer);

// Keeps the path in the layer's path buffer and answers its address (0 for none).
[[nodiscard]] uint64_t da_keep_path(std::unique_ptr<char16_t[]> path);
