// What the explorer tests share: a screen with a shell window, a block child with a chosen
// default width and height that paints a striped face, and screen dumps.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/context/testing/png_read.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_shell.h"

namespace ExplorerTesting {

// A child whose default width and height are set by the test; its height for a width is the set
// height. It paints its colour with a darker stripe every 7 rows, so that a shifted picture
// shows.
class Block : public FXWindow {
public:
    Block(FXComposite* parent, int32_t width, int32_t height, uint32_t options = 0,
          FXColor color = 0xFF3080C0);
    int32_t getDefaultWidth() override { return defaultWidth; }
    int32_t getDefaultHeight(int32_t = -1) override { return defaultHeight; }
    int32_t getHeightForWidth(int32_t) override { return defaultHeight; }
    void draw(FXDC* dc, const FXRectangle& rectangle) override { paint(dc); }
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override { paint(dc); }

    int32_t defaultWidth;
    int32_t defaultHeight;
    FXColor color;

private:
    void paint(FXDC* dc);
};

// A 32-bit screen, 320 x 240 unless told, with a created, shown shell over all of it.
struct Screen {
    explicit Screen(int32_t width = 320, int32_t height = 240);
    ~Screen();
    // Runs the layout and repaints everything that is marked.
    void Paint();
    // The screen as a PNG file in the sandbox, and read back.
    std::string Dump(const std::string& name);
    gr_testing::RgbaPicture Picture(const std::string& name);

    ToolkitTesting::AppOnScreen screen;
    TestSupport::Sandbox files;
    FXShell* shell = nullptr;
};

}  // namespace ExplorerTesting
