// FXTopWindow: a shell with a title, icons, insets and spacings that lays out its children like a
// packer and lives inside a frame the toolkit draws (FXTopFrame). It is placed under the cursor,
// over its owner, in the middle of the screen or over all of it; it is maximised, minimised and
// restored through its frame; it keeps its placement in the settings and binds its hot keys
// (Alt+Space and Menu for the frame's menu, F1 for help).
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_pack_rules.h"
#include "toolkit/window/fx_padded_window.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/fx_top_window_core.h"

class FXIcon;

// The decoration bits of a top window's options, handed to its frame.
inline constexpr uint32_t DECOR_MASK = 0xFE0000;

// Where showPlacement puts the window; 0 leaves it where it is.
inline constexpr int32_t PLACEMENT_DEFAULT = 0;
inline constexpr int32_t PLACEMENT_CURSOR = 3;
inline constexpr int32_t PLACEMENT_OWNER = 4;
inline constexpr int32_t PLACEMENT_SCREEN = 5;
inline constexpr int32_t PLACEMENT_MAXIMIZED = 6;

// Ids of the top window's commands.
inline constexpr uint32_t ID_MINIMIZE = 63;
inline constexpr uint32_t ID_RESTORE = 64;
inline constexpr uint32_t ID_MAXIMIZE = 65;

// A window's placement: its state and the frame's normal (restored) rectangle, decorations
// included.
struct FXTopPlacement {
    static constexpr int32_t NONE = -1;
    static constexpr int32_t NORMAL = 0;
    static constexpr int32_t MAXIMIZED = 6;
    static constexpr int32_t MINIMIZED = 7;

    int32_t state = NONE;
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;
};

class FXTopWindow : public FXSpacedWindow<FXShell> {
    FXDECLARE_ABSTRACT(FXTopWindow)
public:
    FXTopWindow(FXApp* app, const FXString& title, FXIcon* icon, FXIcon* miniIcon, uint32_t options,
                int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing);
    FXTopWindow(FXWindow* owner, const FXString& title, FXIcon* icon, FXIcon* miniIcon,
                uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                int32_t padright, int32_t padtop, int32_t padbottom, int32_t hspacing,
                int32_t vspacing);
    ~FXTopWindow() override;

    // The frame and its content window; null while the window is not created.
    FXTopFrame* frame() const;
    FXWindow* contentWindow() const;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    // Builds the frame and takes its content window's surface, then creates the children,
    // takes the default size and gives the first focus. A pending placement is applied.
    void create() override;
    void detach() override;
    // Destroys the children and the surface, then disposes of the frame.
    void destroy() override;
    // The size, at least the minimum one while there is a surface; the frame follows.
    void resize(int32_t w, int32_t h) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    // The minimum width.
    int32_t getWidthForHeight(int32_t height) override;
    void setFocus() override;
    void killFocus() override;
    void raise() override;
    void lower() override;
    void move(int32_t x, int32_t y) override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void show() override;
    void hide() override;
    void setPopupActive(bool active) override;
    void saveSettings() override;
    bool loadSettings() override;
    void applyDecorations() override;
    bool isTopWindow() const override { return true; }

    // Grows the rectangle by the frame's decorations.
    virtual void contentToFrame(FXRectangle& rectangle);
    // Places (unless a placement is pending), shows the frame, takes the focus, applies a
    // pending placement and raises; 0 neither places nor raises.
    virtual void showPlacement(int32_t placement);
    virtual void maximize();
    virtual void minimize();
    virtual void restore();
    virtual void getPlacement(FXTopPlacement& placement);
    // Applied at once when the window is shown or when forced; kept for later otherwise.
    virtual void setPlacement(const FXTopPlacement& placement, bool force);
    virtual int32_t getMinimumHeight();

    // Moves and sizes the window for the placement, its frame kept inside the screen.
    void place(int32_t placement);
    const FXTopPlacement& pendingPlacement() const { return pending_; }

    const FXString& getTitle() const { return title_; }
    void setTitle(const FXString& title);
    FXIcon* getIcon() const { return icon_; }
    void setIcon(FXIcon* icon);
    FXIcon* getMiniIcon() const { return miniIcon_; }
    void setMiniIcon(FXIcon* icon);
    void setDecorations(uint32_t decorations);
    uint32_t getDecorations() const { return getOptions() & DECOR_MASK; }
    bool isMaximized() const;
    bool isMinimized() const;

    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusRight(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusUp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRestore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMaximize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdContextMenu(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);

protected:
    // For loading and the classes derived from it: an empty title, no pending placement.
    FXTopWindow();

private:
    void init(const FXString& title, FXIcon* icon, FXIcon* miniIcon, int32_t x, int32_t y,
              int32_t w, int32_t h);
    FXTopWindowCore* topCore() const;
    FXPackInsets insets() const;
    // The frames' parent arranges them again.
    void frameMoved();
    // Ends the frame (after the surface went) and forgets it.
    void disposeFrame();
    // A made window's frame shows the mini icon, when there is one.
    void showMiniIcon();
    int32_t minimumWidth();
    int32_t minimumHeight();

    FXString title_;
    FXIcon* icon_ = nullptr;
    FXIcon* miniIcon_ = nullptr;
    FXTopPlacement pending_;
};
