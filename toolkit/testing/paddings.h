// The paddings and spacings of a packer-like window (a packer, a group box, a top window), as the
// tests check them after a window was copied through a stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace ToolkitTesting {

// The window's left, right, top and bottom paddings and its spacings across and down.
template <class Window>
void ExpectPaddingsAndSpacings(const Window* window, int32_t left, int32_t right, int32_t top,
                               int32_t bottom, int32_t hSpacing, int32_t vSpacing) {
    EXPECT_EQ(window->getPadLeft(), left);
    EXPECT_EQ(window->getPadRight(), right);
    EXPECT_EQ(window->getPadTop(), top);
    EXPECT_EQ(window->getPadBottom(), bottom);
    EXPECT_EQ(window->getHSpacing(), hSpacing);
    EXPECT_EQ(window->getVSpacing(), vSpacing);
}

}  // namespace ToolkitTesting
