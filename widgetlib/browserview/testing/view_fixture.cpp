/*
 * Puts a grid view over a scripted browser into a shell and drives the application until it has
 * settled. Nodes are added first, then Show() lists a folder; after later changes Settle() runs
 * the updates again.
 */
#include "widgetlib/browserview/testing/view_fixture.h"

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_app_core.h"

namespace ViewsTesting {

ViewFixture::ViewFixture(uint32_t options, int w, int h, int perRow, int cellW, int cellH)
    : screen(Platform::FramebufferMode::Standard(32, w, h)), width(w), height(h) {
    GrSetCursor(nullptr);
    shell = new FXShell(&screen.app, 0, 0, 0, w, h);
    browser = MakeScriptedBrowser(&screen.app);
    view = new GridView(shell, browser, options | VSCROLLER_NEVER | HSCROLLER_NEVER, perRow, cellW,
                        cellH);
}

ViewFixture::~ViewFixture() {
    // Deleted in the body, while the browser and the screen with its application, both members,
    // still exist.
    delete shell;
}

void ViewFixture::Show(int folder) {
    const std::unique_ptr<ScriptItem> item(browser->make(folder));
    browser->setCurrentFolder(item.get(), false);
    shell->create();
    shell->show();
    shell->position(0, 0, width, height);
    view->position(0, 0, width, height);
    Settle();
}

void ViewFixture::Settle() {
    for (int round = 0; round < 4; ++round) {
        screen.app.core()->refresh();
        // Drains the update passes until none is left, before the screen settles.
        while (screen.app.core()->updatePass()) {
        }
        screen.Settle();
    }
}

}  // namespace ViewsTesting
