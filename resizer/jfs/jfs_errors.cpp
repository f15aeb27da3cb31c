/*
 * Turns a tag and a text into a thrown Common::Error.
 */
#include "resizer/jfs/jfs_errors.h"

#include "common/error.h"

namespace resizer::jfs {

void RaiseText(uint64_t tag, const char* text) {
    throw Common::Error(tag, kTextErrorCode, text);
}

}  // namespace resizer::jfs
