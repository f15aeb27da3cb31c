// FXRootWindow: the window that stands for the whole screen. Its surface is the graphics layer's
// screen window and its size is always the screen's, also after a mode change. It holds the
// root MDI client, on which the frames of the top windows live, and passes the client's
// commands on to it.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_composite.h"

class FXRootWindow;

// Makes the root MDI client as the root window's child (options 0x78000, at 0, 0 with size
// 0 x 0); installed by the floor that builds the MDI client. Without it the root has no client.
using FXRootClientMaker = FXWindow* (*)(FXRootWindow* root);

class FXRootWindow : public FXComposite {
    FXDECLARE(FXRootWindow)
public:
    FXRootWindow(FXApp* app, FXVisual* visual);
    ~FXRootWindow() override;

    static FXRootClientMaker& clientMaker();
    // The root MDI client (null without a client maker).
    FXWindow* getMDIClient() const { return client_; }

    // Commands and updates of the MDI client's ids go to it.
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;

    void create() override;
    void detach() override;
    void destroy() override;
    // Takes the screen's size whatever is asked for.
    void resize(int32_t w, int32_t h) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void setFocus() override {}
    void killFocus() override {}
    void enable() override {}
    void disable() override {}
    void move(int32_t, int32_t) override {}
    void position(int32_t, int32_t, int32_t, int32_t) override {}
    void recalc() override;
    bool doesSaveUnder() const override { return true; }

protected:
    FXRootWindow() = default;

private:
    void fitClient();

    FXWindow* client_ = nullptr;
};
