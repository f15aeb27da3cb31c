// A stand-in for the frames of top windows in the tests of this floor: a plain composite on the
// root window with fixed decorations (a border of kFrameBorder pixels around the content and a
// title bar of kFrameTitle above it) that records what its top window asks of it. The real
// frames, drawn with title bars and buttons, live on a floor above.
//
//     ToolkitTesting::ScopedStandInFrames frames;
//     auto* window = new FXTopWindow(&app, u"Title", ...);
//     window->create();          // framed by a StandInFrame
//     frames.log                 // "show", "focus in", "command 44", ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_top_window.h"

namespace ToolkitTesting {

inline constexpr int32_t kFrameBorder = 4;
inline constexpr int32_t kFrameTitle = 20;

class StandInFrame : public FXComposite, public FXTopFrame {
    FXDECLARE_ABSTRACT(StandInFrame)
public:
    StandInFrame(FXTopWindow* window, std::vector<std::string>& log);
    ~StandInFrame() override;

    FXWindow* frameWindow() override { return this; }
    FXWindow* contentWindow() override { return content_; }
    void placeAroundContent(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void contentToFrame(FXRectangle& rectangle) override;
    void placeFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
    bool isFull() const override { return full_; }
    bool isMinimized() const override { return minimized_; }
    bool maximize(bool notify) override;
    bool minimize(bool notify) override;
    FXRectangle getNormalRectangle() const override { return normal_; }
    void setNormalRectangle(const FXRectangle& rectangle) override { normal_ = rectangle; }
    void setTitle(const FXString& title) override;
    void setIcon(FXIcon* icon) override;
    void setDecorations(uint32_t decorations) override;

    void show() override;
    void hide() override;
    void raise() override;
    void lower() override;

    int32_t onMessage(FXObject* sender, FXSelector selector, void* argument);

    FXTopWindow* window() const { return window_; }
    uint32_t decorations = 0;
    FXString title;
    FXIcon* icon = nullptr;

private:
    FXTopWindow* window_;
    FXWindow* content_;
    std::vector<std::string>& log_;
    bool full_ = false;
    bool minimized_ = false;
    FXRectangle normal_{};
};

// Installs the stand-in frame maker for its lifetime; every frame records into `log`.
class ScopedStandInFrames {
public:
    ScopedStandInFrames();
    ~ScopedStandInFrames();
    ScopedStandInFrames(const ScopedStandInFrames&) = delete;
    ScopedStandInFrames& operator=(const ScopedStandInFrames&) = delete;

    std::vector<std::string> log;
    // The frame of a created top window.
    static StandInFrame* frameOf(FXTopWindow* window);

private:
    FXTopFrameMaker previous_;
};

}  // namespace ToolkitTesting
