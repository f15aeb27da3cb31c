// The state of the display (one for the program), shared by the display's set-up, its
// accessors and the console switching. Changed by the GUI thread while no reader runs; the active
// flag is read by whoever draws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "graphics/context/gr_screen_context.h"
#include "graphics/screen/gr_display_facts.h"
#include "graphics/screen/gr_screen.h"

// Its framebuffer memory (address, lengths, screen factory, dithering rows and active flag) is
// the screen's, which the state installs when it is made.
class GrDisplayState final : public GrDisplayFacts, public GrScreenMemory {
public:
    GrDisplayState() { (void)GrSetScreenMemory(this); }
    ~GrDisplayState() override { GrWithdrawScreenMemory(this); }
    GrDisplayState(const GrDisplayState&) = delete;
    GrDisplayState& operator=(const GrDisplayState&) = delete;

    [[nodiscard]] int32_t depth() const override { return depth_; }
    [[nodiscard]] int32_t bytesPerPixel() const override { return bytesPerPixel_; }
    [[nodiscard]] int32_t width() const override { return width_; }
    [[nodiscard]] int32_t height() const override { return height_; }
    [[nodiscard]] GrContext* screenContext() const override { return screen.get(); }
    [[nodiscard]] GrImageContextCreator imageContextFactory() const override {
        return imageFactory;
    }

    // -1 until opened; opened read-write, kept across failed openings.
    int framebuffer = -1;
    int32_t depth_ = 0;
    int32_t bytesPerPixel_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    GrImageContextCreator imageFactory = nullptr;
    // Over the whole screen, made when the mode is set up.
    std::unique_ptr<GrContext> screen;
    // The VGA's ports may be written.
    bool portAccess = false;
    std::atomic<bool> open{false};
    // The thread that opened the display and holds the global GUI lock.
    std::thread::id guiThread;
};

[[nodiscard]] GrDisplayState& GrDisplay();

// Reads the mode the framebuffer is in, maps its memory and makes the screen context for it;
// the messages of a failure go to standard error. On failure nothing stays mapped.
[[nodiscard]] bool GrInitVideoMode(int32_t& width, int32_t& height, int32_t& depth);
// Undoes GrInitVideoMode: the screen context, the line buffer and the mapping go.
void GrEndVideoMode();
