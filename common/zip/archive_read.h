// Positioned reads from the archive file that members and the directory share.
#pragma once

#include <cstdint>

#include "common/file/file_object.h"

namespace zip_detail {

enum class read_result { complete, short_read, failed };

// Seeks the file to position and reads up to length bytes, repeating short reads until the end
// of the file. The file's own error is consumed, so that one failure does not stop later reads
// of other members; on failure it is handed to cause, when given, for the caller's record.
[[nodiscard]] read_result read_at(ri_file& file, int64_t position, void* buffer, uint32_t length,
                                  uint32_t& got, Common::Error* cause = nullptr);

}  // namespace zip_detail
