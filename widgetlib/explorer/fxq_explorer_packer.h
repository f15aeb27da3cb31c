// FXQExplorerPacker: the band at the top of the shell window that holds the menu bar and the
// tool bars in rows over a stretched skin. A child whose layout hints have LAYOUT_SIDE_LEFT
// (0x2) is a row's leading tab; the rows are worked out from those tabs when the packer is made
// and again on request (SEL_COMMAND 62). The skin is rendered once at the packer's size into an
// image of its own, which every paint copies from; a new size, a display change (81) or a
// resource change (82) drops it so that the next paint renders it anew.
#pragma once

#include <cstdint>
#include <set>

#include "toolkit/layout/fx_packer.h"

class FXImage;

// Asks the explorer packer to work out its rows again.
inline constexpr uint32_t ID_EXPLORERPACKER_ROWS = 62;

class FXQExplorerPacker : public FXPacker {
    FXDECLARE(FXQExplorerPacker)
public:
    FXQExplorerPacker(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                      int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                      int32_t padtop = 0, int32_t padbottom = 0, int32_t hspacing = 0,
                      int32_t vspacing = 0);
    ~FXQExplorerPacker() override;

    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getHeightForWidth(int32_t width) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    // The children that begin a row, worked out now when a rebuild is pending.
    const std::set<FXWindow*>& getRowStarts();
    // The skin rendered at the packer's size, or null until the next paint.
    FXImage* getBackground() const { return background; }
    // How often the skin was rendered into a new background.
    int32_t backgroundRenders() const { return renders_; }

    int32_t onCmdRows(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onResourcesChanged(FXObject* sender, FXSelector selector, void* argument);

    // The window flag of a pending row rebuild (set when the packer is made).
    static constexpr uint32_t kRowsPending = 0x40;
    // The size of the built-in skin.
    static constexpr int32_t kSkinWidth = 320;
    static constexpr int32_t kSkinHeight = 13;

protected:
    FXQExplorerPacker() = default;

private:
    void rebuildRows();
    void dropBackground();
    void renderBackground();

    std::set<FXWindow*> rowStarts;
    FXImage* background = nullptr;
    int32_t renders_ = 0;
};

// The shell window's way to enable or disable one of its buttons, which may not exist.
void setButtonEnabled(FXWindow* button, bool enabled);
