// FXMenubar: the tool bar of menu titles. It keeps the active title, moves it with the arrow keys
// and the pointer, passes post and unpost between titles so that moving along the bar with a
// menu open switches menus, and holds the mouse grab while the pointer is outside it.
#pragma once

#include <cstdint>

#include "toolkit/widgets/fx_toolbar.h"

class FXMenubar : public FXToolbar {
    FXDECLARE(FXMenubar)
public:
    FXMenubar();
    FXMenubar(FXComposite* dockSite, FXComposite* wetDock, uint32_t options = 0, int32_t x = 0,
              int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
              int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0, int32_t hspacing = 0,
              int32_t vspacing = 0);
    explicit FXMenubar(FXComposite* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                       int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                       int32_t padtop = 0, int32_t padbottom = 0, int32_t hspacing = 0,
                       int32_t vspacing = 0);
    ~FXMenubar() override;

    FXWindow* getActiveTitle() const { return active_; }

    void create() override;
    void destroy() override;
    bool contains(int32_t parentX, int32_t parentY) const override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusPrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUnpost(FXObject* sender, FXSelector selector, void* argument);

private:
    // Takes the mouse grab while the pointer is outside the bar and its open menus.
    void grabRule();
    int32_t focusAlong(bool forward);

    FXWindow* active_ = nullptr;
};
