// A stand-in for the open display in tests: its screen is an image of the screen's format held
// in memory, drawn on through an image context of the instance the display would choose, which
// records the unclipped operations the cursors make. While it lives, its facts are the display's
// and the cursor state is reset (hidden, no current cursor); both are put back afterwards.
//
//     gr_testing::StandInDisplay<gr_testing::Instance16> display(64, 48, 16);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/gr_image_context.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/screen/gr_display_facts.h"

namespace gr_testing {

// One unclipped operation on the screen.
struct ScreenOp {
    enum Kind { kPut, kPutMasked, kBlend, kGet } kind;
    GrRect rect;
    const GrImage* image;
    int32_t x;
    int32_t y;
};

// The image context with its unclipped operations recorded; `after` runs after each.
template <class Context>
class RecordingContext : public Context {
public:
    using Context::Context;

    void putMaskedImageDirect(const GrRect& to, const GrImage& image, const GrBitmap& mask,
                              int32_t x, int32_t y) override {
        Context::putMaskedImageDirect(to, image, mask, x, y);
        record({ScreenOp::kPutMasked, to, &image, x, y});
    }
    void putImageDirect(const GrRect& to, const GrImage& image, int32_t x, int32_t y) override {
        Context::putImageDirect(to, image, x, y);
        record({ScreenOp::kPut, to, &image, x, y});
    }
    void blendImageDirect(const GrRect& to, const GrImage& image, int32_t x, int32_t y,
                          const GrBlendOptions& options) override {
        Context::blendImageDirect(to, image, x, y, options);
        record({ScreenOp::kBlend, to, &image, x, y});
    }
    void getImageDirect(const GrRect& from, GrImage& image, int32_t x, int32_t y) override {
        Context::getImageDirect(from, image, x, y);
        record({ScreenOp::kGet, from, &image, x, y});
    }

    std::vector<ScreenOp> ops;
    std::function<void(const ScreenOp&)> after;

private:
    void record(const ScreenOp& op) {
        ops.push_back(op);
        if (after) {
            after(op);
        }
    }
};

// T: an instance of testing/instances.h, the screen's pixel format.
template <class T>
class StandInDisplay : public GrDisplayFacts {
public:
    StandInDisplay(int32_t width, int32_t height, int32_t depth)
        : width_(width), height_(height), depth_(depth), previous_(GrSetDisplayFacts(this)) {
        const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
        saved_ = GrCursors();
        GrCursors() = GrCursorState{};
        screen_ = std::make_unique<GrImage>(width, height, 0);
        context_ = std::make_unique<RecordingContext<typename T::Context>>(*screen_);
    }
    ~StandInDisplay() override {
        const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
        GrCursors() = saved_;
        GrSetDisplayFacts(previous_);
    }
    StandInDisplay(const StandInDisplay&) = delete;
    StandInDisplay& operator=(const StandInDisplay&) = delete;

    [[nodiscard]] int32_t depth() const override { return depth_; }
    [[nodiscard]] int32_t bytesPerPixel() const override { return T::kBytesPerPixel; }
    [[nodiscard]] int32_t width() const override { return width_; }
    [[nodiscard]] int32_t height() const override { return height_; }
    [[nodiscard]] GrContext* screenContext() const override { return context_.get(); }
    [[nodiscard]] GrImageContextCreator imageContextFactory() const override {
        return &T::Context::create;
    }

    [[nodiscard]] GrImage& screen() { return *screen_; }
    [[nodiscard]] RecordingContext<typename T::Context>& context() { return *context_; }
    // The screen's bytes.
    [[nodiscard]] std::vector<uint8_t> bytes() const {
        return std::vector<uint8_t>(
            screen_->pixels,
            screen_->pixels + static_cast<size_t>(width_) * height_ * T::kBytesPerPixel);
    }

private:
    int32_t width_;
    int32_t height_;
    int32_t depth_;
    GrDisplayFacts* previous_;
    GrCursorState saved_;
    std::unique_ptr<GrImage> screen_;
    std::unique_ptr<RecordingContext<typename T::Context>> context_;
};

}  // namespace gr_testing
