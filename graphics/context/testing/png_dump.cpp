// The PNG writer of the dumps, failing the running test when the file cannot be written.
#include "graphics/context/testing/png_dump.h"

#include <gtest/gtest.h>

#include "platform/testing/memory_framebuffer.h"

namespace gr_testing {

void WriteRgbPng(const std::string& path, int32_t width, int32_t height,
                 const std::vector<uint8_t>& rgb) {
    if (!Platform::WriteRgbPng(path, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                               rgb)) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

}  // namespace gr_testing
