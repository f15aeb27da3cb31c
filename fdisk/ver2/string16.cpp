/*
 * Both helpers count 16-bit code units, not characters, so a surrogate pair counts as two.
 */
#include "fdisk/ver2/string16.h"

namespace Fdisk {

void CopyString16(char16_t* destination, const char16_t* source, size_t max) {
    if (destination == nullptr)
        return;
    size_t copied = 0;
    if (source != nullptr) {
        // The bound is tested first, so source[max] is never read.
        while (copied < max && source[copied] != 0) {
            destination[copied] = source[copied];
            ++copied;
        }
    }
    destination[copied] = 0;
}

size_t StringLength16(const char16_t* text) {
    if (text == nullptr)
        return 0;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

}  // namespace Fdisk
