// The button artwork built into the program: the push-button strip (20 x 115 pixels, 5 frames of
// 23 rows: normal, under the pointer, pressed, disabled, focused or default) and the tool-button
// strip (20 x 138 pixels, 6 frames: flat, under the pointer, pressed, engaged, engaged under the
// pointer, disabled), drawn here as RGBA pixels. The sizes and frame counts are the contract
// with the widgets; the looks are ours.
#pragma once

#include <cstdint>
#include <vector>

namespace button_art {

inline constexpr int kStripWidth = 20;
inline constexpr int kFrameHeight = 23;
inline constexpr int kPushFrames = 5;
inline constexpr int kToolFrames = 6;

struct Strip {
    int width = 0;
    int height = 0;
    int frames = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

[[nodiscard]] Strip PushStrip();
[[nodiscard]] Strip ToolStrip();

}  // namespace button_art
