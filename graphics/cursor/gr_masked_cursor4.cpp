// The planar screen's masked cursor: the screen under it saved in video memory after the visible
// rows, through the VGA latches.
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/screen/gr_display_facts.h"
#include "graphics/screen/gr_screen.h"
#include "platform/vga.h"

namespace {

constexpr uint8_t kMode = 5;
// Write mode 1: a write stores the latches, which the last read loaded, in all four planes.
constexpr uint8_t kWriteMode1 = 0x01;
constexpr uint8_t kWriteMode2 = 0x02;

// Copies `rows` rows of `bytes` bytes through the latches: read a byte, write it elsewhere.
void CopyThroughLatches(Platform::VgaSeam& vga, const uint8_t* from, int64_t fromStride,
                        uint8_t* to, int64_t toStride, int32_t rows, int32_t bytes) {
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t b = 0; b < bytes; ++b) {
            (void)vga.ReadVideo(from + r * fromStride + b);
            vga.WriteVideo(to + r * toStride + b, 0);
        }
    }
}

}  // namespace

GrMaskedCursor4::~GrMaskedCursor4() {
    retire();
}

void GrMaskedCursor4::draw() {
    unclipped_ = rectangleAt(x_, y_);
    drawn_ = GrClipToScreen(unclipped_);
    overlap_ = GrRect{};
    GrContext* screen = GrScreenContext();
    uint8_t* framebuffer = GrScreenAddress();
    if (drawn_.isEmpty() || screen == nullptr || framebuffer == nullptr) {
        drawn_ = GrRect{};
        return;
    }
    const int64_t line = GrScreenLineLength();
    const int32_t firstByte = drawn_.x1 / 8;
    const int32_t bytes = (drawn_.x2 + 7) / 8 - firstByte;
    const int32_t rows = drawn_.y2 - drawn_.y1;
    const uint64_t saveAt = static_cast<uint64_t>(line) * GrScreenHeight();
    if (saveAt + static_cast<uint64_t>(rows) * bytes > GrScreenMemoryLength()) {
        // No room for the screen under the cursor: drawn, it could never be taken off again.
        drawn_ = GrRect{};
        return;
    }
    Platform::VgaSeam& vga = Platform::Vga::Seam();
    Platform::Vga::SetGraphicsRegister(vga, kMode, kWriteMode1);
    CopyThroughLatches(vga, framebuffer + drawn_.y1 * line + firstByte, line, framebuffer + saveAt,
                       bytes, rows, bytes);
    Platform::Vga::SetGraphicsRegister(vga, kMode, kWriteMode2);
    drawOnto(*screen, drawn_, drawn_.x1 - unclipped_.x1, drawn_.y1 - unclipped_.y1);
    drawn_.x1 = firstByte * 8;
    drawn_.x2 = (firstByte + bytes) * 8;
    saved_ = drawn_;
    savedRowBytes_ = bytes;
}

void GrMaskedCursor4::erase(const GrRect& rect) {
    uint8_t* framebuffer = GrScreenAddress();
    if (rect.isEmpty() || framebuffer == nullptr || savedRowBytes_ == 0) {
        return;
    }
    // The saved bytes of the rows and byte columns the rectangle touches.
    const int32_t y1 = std::max(rect.y1, saved_.y1);
    const int32_t y2 = std::min(rect.y2, saved_.y2);
    const int32_t b1 = std::max(rect.x1, saved_.x1) / 8;
    const int32_t b2 = (std::min(rect.x2, saved_.x2) + 7) / 8;
    if (y2 <= y1 || b2 <= b1) {
        return;
    }
    const int64_t line = GrScreenLineLength();
    const uint64_t saveAt = static_cast<uint64_t>(line) * GrScreenHeight();
    const uint8_t* saved = framebuffer + saveAt +
                           static_cast<int64_t>(y1 - saved_.y1) * savedRowBytes_ +
                           (b1 - saved_.x1 / 8);
    Platform::VgaSeam& vga = Platform::Vga::Seam();
    Platform::Vga::SetGraphicsRegister(vga, kMode, kWriteMode1);
    CopyThroughLatches(vga, saved, savedRowBytes_, framebuffer + y1 * line + b1, line, y2 - y1,
                       b2 - b1);
}
