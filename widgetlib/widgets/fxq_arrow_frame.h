// FXQArrowFrame: a line-framed strip with a tool-bar tab at its left and a content frame beside
// it; the tab collapses and restores the content frame as a tool-bar tab does its sibling. The
// file selector puts its directory tree and its preview into such frames.
//
// FXQFrameToolbarTab: the tab used there, a tool-bar tab that fills its rectangle with its own
// back colour before it draws, so that it also looks right where it paints on a parent's
// surface.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_toolbar_tab.h"

class FXQFrameToolbarTab : public FXToolbarTab {
    FXDECLARE(FXQFrameToolbarTab)
public:
    FXQFrameToolbarTab(FXComposite* parent, FXObject* target, uint32_t selector, uint32_t options,
                       int32_t x, int32_t y, int32_t w, int32_t h);
    ~FXQFrameToolbarTab() override;

    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

protected:
    FXQFrameToolbarTab() = default;
};

class FXQArrowFrame : public FXHorizontalFrame {
    FXDECLARE(FXQArrowFrame)
public:
    explicit FXQArrowFrame(FXWindow* parent);
    ~FXQArrowFrame() override;

    // The frame that takes the caller's widgets.
    FXHorizontalFrame* getContent() const { return content; }

    // The tab's command: handled, nothing more (the tab itself hides or shows the content).
    int32_t onCmdTab(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQArrowFrame() = default;

private:
    FXHorizontalFrame* content = nullptr;
};
