/*
 * Puts a shell with one window on an in-memory screen for tests that look at pixels or regions.
 * Show ends in Settle, so Shot and Unpainted see a finished screen right after it; when a test
 * changes something later, it has to settle again before looking.
 */
#include "widgetlib/views/testing/views_on_screen.h"

#include <gtest/gtest.h>

#include "graphics/cursor/gr_cursor.h"
#include "graphics/window/gr_window.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/fx_app_core.h"

namespace ViewsTesting {

namespace {

TestSupport::Sandbox& Files() {
    static TestSupport::Sandbox files;
    return files;
}

}  // namespace

Screen::Screen(int32_t w, int32_t h, uint32_t depth)
    : width(w), height(h), app(Platform::FramebufferMode::Standard(depth, w, h)) {
    GrSetCursor(nullptr);
    shell = new FXShell(&app.app, 0, 0, 0, w, h);
}

Screen::~Screen() {
    // The shell is deleted while app still exists, since members are destroyed after this body.
    delete shell;
}

void Screen::Show(FXWindow* window) {
    shell->create();
    shell->show();
    shell->position(0, 0, width, height);
    window->position(0, 0, width, height);
    Settle();
}

void Screen::Settle() {
    app.app.core()->refresh();
    while (app.app.core()->updatePass()) {
    }
    app.Settle();
}

std::string Screen::Shot(const std::string& name) {
    const std::string path = Files().File(name);
    // A failed write marks the test failed without stopping it, and the path is still returned.
    EXPECT_TRUE(app.display.framebuffer.WritePng(path));
    return path;
}

std::string Screen::Path(const std::string& name) const {
    return Files().File(name);
}

FXRegion Screen::Unpainted() const {
    FXRegion all(0, 0, width, height);
    FXRegion valid;
    valid.region = GrValidRegion();
    return all - valid;
}

}  // namespace ViewsTesting
