// Whole reads and writes on a descriptor, retrying interrupted and partial transfers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Common {

// Appends what the descriptor gives until its end or until `out` holds `limit` bytes; false
// when a read fails (what arrived stays in `out`).
[[nodiscard]] bool read_up_to(int fd, size_t limit, std::string& out);

// Writes all of `data`; false when a write fails.
[[nodiscard]] bool write_whole(int fd, std::string_view data);

}  // namespace Common
