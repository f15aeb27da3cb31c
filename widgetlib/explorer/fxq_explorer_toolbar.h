// The tool bars of the shell window and of the file-selection windows sit in an explorer
// tool-bar panel: a strip that lines up its tool bars, scrolls them sideways with two arrow
// buttons when they do not fit, and owns the view mode that every explorer button follows
// (small, medium or large icons, with or without text labels). A right click on the strip, a
// tool bar or a button opens the panel's context menu, which shows and hides tool bars and
// chooses the view mode; the mode is kept in the window settings as "ViewMode".
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/widgets/fx_toolbar.h"

class FXArrowButton;
class FXMenuPane;

// The panel's commands: icon sizes small, medium and large, text labels on and off, and its two
// arrows.
inline constexpr uint32_t ID_EXPLORER_SMALL_ICONS = 63;
inline constexpr uint32_t ID_EXPLORER_MEDIUM_ICONS = 64;
inline constexpr uint32_t ID_EXPLORER_LARGE_ICONS = 65;
inline constexpr uint32_t ID_EXPLORER_TEXT_LABELS = 66;
inline constexpr uint32_t ID_EXPLORER_SCROLL_RIGHT = 67;
inline constexpr uint32_t ID_EXPLORER_SCROLL_LEFT = 68;

// The view mode: the icon size in bits 0-3, and whether the buttons show their captions.
inline constexpr uint32_t VIEWMODE_SIZE_MASK = 0xF;
inline constexpr uint32_t VIEWMODE_SMALL = 1;
inline constexpr uint32_t VIEWMODE_MEDIUM = 2;
inline constexpr uint32_t VIEWMODE_LARGE = 3;
inline constexpr uint32_t VIEWMODE_TEXT_LABELS = 0x10;

// A panel without a context menu.
inline constexpr uint32_t EXPLORERPANEL_NO_MENU = 0x800000;
// A tool bar that the context menu cannot hide.
inline constexpr uint32_t EXPLORERTOOLBAR_FIXED = 0x1000000;
// A tool bar whose children keep their own widths instead of the widest child's.
inline constexpr uint32_t EXPLORERTOOLBAR_OWN_WIDTHS = 0x2000000;
// A tool bar drawn flat with a thin frame instead of its usual look.
inline constexpr uint32_t EXPLORERTOOLBAR_FLAT = 0x4000;

// The update-hook flag that makes the buttons follow their panel's view mode.
inline constexpr uint32_t UPDATE_VIEWMODE = 0x10000000;

class FXQExplorerToolbarPanel : public FXHorizontalFrame {
    FXDECLARE(FXQExplorerToolbarPanel)
public:
    explicit FXQExplorerToolbarPanel(FXWindow* parent, uint32_t options = 0,
                                     uint32_t viewMode = VIEWMODE_LARGE);
    ~FXQExplorerToolbarPanel() override;

    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    void saveSettings() override;
    bool loadSettings() override;
    // Adds the context menu's entries; false (and nothing added) for a panel without a menu.
    virtual bool fillMenu(FXMenuPane* pane);
    void setScrollOffset(int32_t offset);

    int32_t getScrollOffset() const { return scrollOffset; }
    int32_t getScrollStep() const { return scrollStep; }
    int32_t getContentWidth() const { return contentWidth; }
    uint32_t getViewMode() const { return viewMode; }
    // A new view mode for every button, the scroll reset.
    void setViewMode(uint32_t mode);
    FXArrowButton* getLeftArrow() const { return leftArrow; }
    FXArrowButton* getRightArrow() const { return rightArrow; }
    FXMenuPane* getPopup() const { return popup; }
    // The width within the border and the paddings.
    int32_t availableWidth() const;

    int32_t onUpdIconSize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdIconSize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdTextLabels(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdTextLabels(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdScrollRight(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdScrollLeft(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQExplorerToolbarPanel() = default;

private:
    // The first tool bar: the child after the two arrows.
    FXWindow* firstToolbar() const;
    // Shows and raises the arrow, or hides it.
    static void showArrow(FXWindow* arrow, bool show);

    FXArrowButton* rightArrow = nullptr;
    FXArrowButton* leftArrow = nullptr;
    int32_t scrollOffset = 0;
    int32_t scrollStep = 20;
    int32_t contentWidth = 0;
    FXMenuPane* popup = nullptr;
    uint32_t viewMode = VIEWMODE_LARGE;
};

class FXQExplorerToolbar : public FXToolbar {
    FXDECLARE(FXQExplorerToolbar)
public:
    FXQExplorerToolbar(FXComposite* parent, FXObject* document, uint32_t options = 0, int32_t x = 0,
                       int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                       int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
                       int32_t hspacing = 0, int32_t vspacing = 0);
    // Docks in the dock site, floats in the wet dock window.
    FXQExplorerToolbar(FXComposite* dockSite, FXObject* document, FXComposite* wetDock,
                       uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                       int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                       int32_t padbottom = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXQExplorerToolbar() override;

    // Registers with the document as one of its views.
    void create() override;
    // Unregisters from the document.
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    const FXString& getTitle() const { return title; }
    void setTitle(const FXString& text) { title = text; }
    FXObject* getDocument() const { return document; }

    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetTitle(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdToggleShown(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQExplorerToolbar() = default;

private:
    // The width a shown child takes: its own for separators and with EXPLORERTOOLBAR_OWN_WIDTHS,
    // else the widest child's.
    int32_t childSlot(FXWindow* child, int32_t widest) const;
    void unregister();

    FXString title;
    FXObject* document = nullptr;
};
