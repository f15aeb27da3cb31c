// FXQExplorerBar: the column of task groups at the left side of the shell window. It stacks its
// shown children top to bottom with margins and a spacing, scrolls them vertically, and keeps
// its scroll bars still while a child animates its size (between the child's SEL_COLLAPSED and
// SEL_EXPANDED), so that a group that opens or closes does not make the bar flicker in and out.
//
// FXQExplorerBarCommand: the link-like command entry inside those groups, a menu command in the
// link colours with the pointing cursor, which its target enables or checks by update messages.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/menu/fx_menu_command.h"

class FXQExplorerBar : public FXScrollArea {
    FXDECLARE(FXQExplorerBar)
public:
    explicit FXQExplorerBar(FXWindow* parent, uint32_t options = 0);

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getHeightForWidth(int32_t width) override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;

    // A child's size animation is running (the bar's scroll bars are held).
    bool isAnimating() const { return (flags() & kAnimating) != 0; }

    int32_t marginTop = 10;
    int32_t marginBottom = 10;
    int32_t marginLeft = 10;
    int32_t marginRight = 10;
    int32_t spacing = 10;

    int32_t onCollapsed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onExpanded(FXObject* sender, FXSelector selector, void* argument);
    // SEL_COMMAND ID_GETINTVALUE: 1 while a child's size animation runs, else 0.
    int32_t onCmdAnimating(FXObject* sender, FXSelector selector, void* argument);

    // The window flag that marks a running animation.
    static constexpr uint32_t kAnimating = 0x40;

protected:
    FXQExplorerBar();

private:
    // A child that is one of the bar's own scroll bars or the corner between them.
    bool isContent(const FXWindow* child) const;
    // One placement pass of the shown content children.
    void placeChildren();
};

class FXQExplorerBarCommand : public FXMenuCommand {
    FXDECLARE(FXQExplorerBarCommand)
public:
    FXQExplorerBarCommand(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
                          FXObject* target = nullptr, uint32_t message = 0, uint32_t options = 0);

    bool canFocus() const override;
    // Asks the target for the entry's state (no data), unless the parent-hidden flag is set.
    void sendUpdate(uint32_t mask) override;

    static constexpr FXColor kTextColor = 0xFFC65D21;
    static constexpr FXColor kSelTextColor = 0xFFFF8E42;

protected:
    FXQExplorerBarCommand() = default;
};
