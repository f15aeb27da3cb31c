// FXMenuCascade and FXMenuTitle: the entries that open a further pane. A cascade sits in a pane
// and opens its sub-pane to its right after the menu pause (or at once on a click, Return or
// Right); a title sits in a menu bar and opens its pane below itself.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/menu/fx_menu_caption.h"

class FXImage;
class FXPopup;

inline constexpr uint32_t ID_MENUTIMER = 62;

class FXMenuCascade : public FXMenuCaption {
    FXDECLARE(FXMenuCascade)
public:
    FXMenuCascade();
    FXMenuCascade(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
                  FXPopup* pane = nullptr, uint32_t options = 0);
    ~FXMenuCascade() override;

    FXPopup* getMenu() const { return pane_; }
    bool timerPending() const { return static_cast<bool>(timer_); }
    int32_t arrowX() const { return arx_; }
    int32_t arrowY() const { return ary_; }
    // The shared arrow and the count of created cascades.
    static FXImage* arrowImage();
    static int32_t createdCount();

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void layout() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    bool contains(int32_t parentX, int32_t parentY) const override;
    int32_t getIconWidth() override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onActivate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeactivate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTimeout(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUnpost(FXObject* sender, FXSelector selector, void* argument);

private:
    void removeTimer();
    void countCreated(bool created);

    FXPopup* pane_ = nullptr;
    FXTimer timer_;
    int16_t arx_ = 0;
    int16_t ary_ = 0;
    int16_t arw_ = 0;
    int16_t arh_ = 0;
    // Whether this cascade holds a share of the arrow (created and not detached).
    bool counted_ = false;
};

class FXMenuTitle : public FXMenuCaption {
    FXDECLARE(FXMenuTitle)
public:
    FXMenuTitle();
    FXMenuTitle(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
                FXPopup* pane = nullptr, uint32_t options = 0);
    ~FXMenuTitle() override;

    FXPopup* getMenu() const { return pane_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    bool contains(int32_t parentX, int32_t parentY) const override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    // Middle and right buttons do nothing on a title.
    int32_t onOtherButton(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onActivate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeactivate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUnpost(FXObject* sender, FXSelector selector, void* argument);

private:
    // An unclaimed key to the shell's accelerator table, a plain character as Alt plus it.
    int32_t offerToShell(FXSelector selector, FXEvent* event);

    FXPopup* pane_ = nullptr;
};
