#include "widgetlib/explorer/testing/explorer_fixture.h"

#include <gtest/gtest.h>

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/paint/fx_dc.h"

namespace ExplorerTesting {

Block::Block(FXComposite* parent, int32_t width, int32_t height, uint32_t options, FXColor c)
    : FXWindow(parent, options), defaultWidth(width), defaultHeight(height), color(c) {
    setFlags(FLAG_SHOWN);
}

void Block::paint(FXDC* dc) {
    dc->setForeground(color);
    dc->fillRectangle(0, 0, getWidth(), getHeight());
    dc->setForeground(color & 0xFF7F7F7F);
    for (int32_t y = 0; y < getHeight(); y += 7) {
        dc->fillRectangle(y % 3, y, getWidth() / 2, 2);
    }
}

Screen::Screen(int32_t width, int32_t height)
    : screen(Platform::FramebufferMode::Standard(32, static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height))) {
    GrSetCursor(nullptr);
    shell = new FXShell(&screen.app, 0, 0, 0, width, height);
    shell->create();
    shell->show();
}

Screen::~Screen() {
    delete shell;
}

void Screen::Paint() {
    shell->layout();
    screen.app.core()->refresh();
    screen.Settle();
}

std::string Screen::Dump(const std::string& name) {
    const std::string path = files.File(name);
    EXPECT_TRUE(screen.display.framebuffer.WritePng(path));
    return path;
}

gr_testing::RgbaPicture Screen::Picture(const std::string& name) {
    return gr_testing::ReadPng(Dump(name));
}

}  // namespace ExplorerTesting
