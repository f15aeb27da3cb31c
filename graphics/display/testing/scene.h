// The scene the screen tests draw, here and on a real framebuffer in the guest: region fills
// (one with a hole), lines in every direction, an arc outline and a pie slice, a polygon, a
// stippled and an inverted fill, text opaque and transparent, and a blended picture, in a box of
// 200 x 150 at the context's origin; and the mouse cursor (an arrow with a frame) that goes over
// it. The same calls give the same pixels on a screen and in an image of its format.
#pragma once

#include <memory>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/font/gr_font.h"
#include "graphics/image/gr_image.h"

namespace gr_testing {

inline constexpr int32_t kSceneWidth = 200;
inline constexpr int32_t kSceneHeight = 150;

// The font of the scene's text (the font configuration must be loaded).
[[nodiscard]] std::unique_ptr<GrFont> SceneFont();
// A 48 x 32 picture of colours with alpha across it.
[[nodiscard]] std::unique_ptr<GrImage> SceneBlend();
void DrawScene(GrContext& context, const GrFont& font, const GrImage& blend);

// The cursor, in the screen's format (the display must be open): 12 x 16 with its hot spot at
// (1, 1).
[[nodiscard]] std::unique_ptr<GrCursor> SceneCursor();

}  // namespace gr_testing
