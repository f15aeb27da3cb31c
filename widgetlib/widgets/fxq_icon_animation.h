// FXQIconAnimation: a window that plays an animation stored as a strip of equally wide frames in
// one image, one frame after another on the application's timers. It runs (a frame timer armed)
// only while it is started, shown, its parent shown, and the strip has at least two frames.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"

class FXImage;

// Window option: the animation owns its image and deletes it with itself or when replaced.
inline constexpr uint32_t ICONANIMATION_OWNS_IMAGE = 0x1000000;

// The id of the frame timer.
inline constexpr uint32_t ID_ICONANIMATION_TIMER = 62;

class FXQIconAnimation : public FXWindow {
    FXDECLARE(FXQIconAnimation)
public:
    FXQIconAnimation(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                     int32_t w = 0, int32_t h = 0);
    ~FXQIconAnimation() override;

    // The strip and its number of frames; 0 frames: square frames as high as the strip. Starts
    // the animation; a null image stops it.
    void setImage(FXImage* image, int32_t frames);
    FXImage* getImage() const { return image_; }
    // Milliseconds between frames; 0 means 200.
    void setInterval(int32_t milliseconds);
    int32_t getInterval() const { return interval_; }
    void start();
    void stop();

    int32_t getFrame() const { return frame_; }
    int32_t getFrameCount() const { return frameCount_; }
    int32_t getFrameWidth() const { return frameWidth_; }
    int32_t getFrameHeight() const { return frameHeight_; }
    bool isRunning() const { return running_; }
    bool timerPending() const { return static_cast<bool>(timer_); }

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void show() override;
    void hide() override;

    int32_t onTimeout(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdParentShown(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQIconAnimation() = default;

private:
    // Arms the frame timer when the animation runs, is shown with its parent, has at least two
    // frames and no timer is pending.
    void armTimer();
    void removeTimer();
    void dropImage();

    FXImage* image_ = nullptr;
    int32_t frame_ = 0;
    int32_t frameCount_ = 0;
    int16_t frameWidth_ = 0;
    int16_t frameHeight_ = 0;
    FXTimer timer_;
    int32_t interval_ = 200;
    bool running_ = false;
};
