/*
 * Implements the in-memory streams: input served from a byte buffer and output gathered in a
 * string. A failure sticks in ok_, after which reads deliver nothing and writes are ignored.
 */
#include "common/xml/xml_io.h"

#include <algorithm>
#include <cstring>

uint32_t MemoryXmlInput::Read(void* buffer, uint32_t length) {
    if (!ok_)
        return 0;
    size_t count = std::min<size_t>({length, chunk_, data_.size() - position_});
    if (count)
        std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    return static_cast<uint32_t>(count);
}

bool MemoryXmlInput::ReadAll(void* buffer, uint32_t length) {
    auto* bytes = static_cast<char*>(buffer);
    uint32_t done = 0;
    // Loops because one Read delivers at most chunk_ bytes; a 0 before length is reached means
    // failure.
    while (ok_ && done < length) {
        uint32_t got = Read(bytes + done, length - done);
        if (got == 0)
            break;
        done += got;
    }
    if (done < length)
        ok_ = false;
    return ok_;
}

void StringXmlOutput::WriteAll(const void* buffer, uint32_t length) {
    if (!ok_)
        return;
    text_.append(static_cast<const char*>(buffer), length);
}
