/*
 * Serves the settings' file calls from two strings. Opening for reading rewinds the position in
 * input; opening for writing empties output and restarts the write count.
 */
#include "toolkit/testing/memory_settings.h"

namespace ToolkitTesting {

bool MemorySettings::openRead(void*& file, const FXString&) {
    position_ = 0;
    file = this;
    return !openFails;
}

bool MemorySettings::openWrite(void*& file, const FXString&) {
    output.clear();
    writes_ = 0;
    file = this;
    return !openFails;
}

bool MemorySettings::readLine(char* buffer, int32_t size, void*) {
    if (size <= 0 || position_ >= input.size()) {
        return false;
    }
    int32_t length = 0;
    // One place is kept for the ending zero: with size 4, the text abcdef comes back as abc, then
    // def.
    while (length < size - 1 && position_ < input.size()) {
        const char c = input[position_++];
        if (registryLines && c == '\n') {
            break;
        }
        if (registryLines && c == '\r') {
            continue;
        }
        buffer[length++] = c;
        if (c == '\n') {
            break;
        }
    }
    buffer[length] = 0;
    return true;
}

bool MemorySettings::closeFile(void*, bool reading) {
    ++(reading ? readCloses : writeCloses);
    return reading || !closeFails;
}

bool MemorySettings::write(const std::string& bytes) {
    // The count rises on a failing write too, so only that one write fails after an open.
    if (writes_++ == failingWrite) {
        return false;
    }
    output += bytes;
    return true;
}

bool MemorySettings::writeText(const char* text, void*) {
    return write(text);
}

bool MemorySettings::writeNewline(void*) {
    return write("\n");
}

}  // namespace ToolkitTesting
