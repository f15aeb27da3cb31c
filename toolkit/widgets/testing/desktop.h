// The root MDI client that the frames of top windows (dialogs run modally) live on in the
// widget tests, over the whole screen of an AppOnScreen, for the length of a scope.
#pragma once

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_mdi_client.h"

namespace ToolkitTesting {

struct Desktop {
    Desktop(AppOnScreen& screen, int32_t width, int32_t height) : screen(screen) {
        client = new FXMDIClient(screen.root, 0x78000, 0, 0, width, height);
        client->create();
        client->show();
        screen.app.core()->setRootMDIClient(client);
    }
    ~Desktop() {
        delete screen.app.core()->getWindowMenu();
        screen.app.core()->setRootMDIClient(nullptr);
        delete client;
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    AppOnScreen& screen;
    FXMDIClient* client;
};

}  // namespace ToolkitTesting
