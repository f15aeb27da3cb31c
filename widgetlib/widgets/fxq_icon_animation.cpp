/*
 * Plays a horizontal strip by stepping frame_ on one-shot application timeouts and painting the
 * slice it selects. setImage works out the frame count and size and calls start, which sets
 * running_ and asks armTimer for a timeout. onTimeout advances the frame, arms the next timeout
 * and requests a repaint, and drawDefault paints whatever frame_ holds by then. running_ records
 * the wish to play and timer_ the pending timeout: a hidden parent takes away the timer but leaves
 * running_ set, whereas hide clears both.
 */
#include "widgetlib/widgets/fxq_icon_animation.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"

namespace {

const FXMapEntry FXQIconAnimationMap[] = {
    FXMAPFUNC(SEL_TIMEOUT, ID_ICONANIMATION_TIMER, FXQIconAnimation::onTimeout),
    FXMAPFUNC(SEL_COMMAND, 61, FXQIconAnimation::onCmdParentShown),
};

constexpr int32_t kDefaultInterval = 200;

}  // namespace

FXIMPLEMENT(FXQIconAnimation, FXWindow, FXQIconAnimationMap, ARRAYNUMBER(FXQIconAnimationMap))

FXQIconAnimation::FXQIconAnimation(FXWindow* parent, uint32_t options, int32_t x, int32_t y,
                                   int32_t w, int32_t h)
    : FXWindow(parent, options, x, y, w, h) {
    setBackColor(getApp()->getBaseColor());
}

// The pending timeout targets this object, so it is removed before the object goes.
FXQIconAnimation::~FXQIconAnimation() {
    removeTimer();
    dropImage();
}

void FXQIconAnimation::dropImage() {
    if (image_ != nullptr && (getOptions() & ICONANIMATION_OWNS_IMAGE) != 0) {
        image_->destroy();
        delete image_;
    }
    image_ = nullptr;
}

void FXQIconAnimation::removeTimer() {
    if (timer_) {
        timer_ = getApp()->removeTimeout(timer_);
    }
    timer_ = FXTimer{};
}

void FXQIconAnimation::armTimer() {
    // The check of timer_ keeps at most one timeout pending, so callers may ask at any time.
    if (!running_ || frameCount_ < 2 || timer_ || !shown() || (flags() & FLAG_PARENT_HIDDEN) != 0) {
        return;
    }
    timer_ = getApp()->addTimeout(static_cast<uint32_t>(interval_), this, ID_ICONANIMATION_TIMER);
}

void FXQIconAnimation::setImage(FXImage* image, int32_t frames) {
    // Passing the current image again changes nothing, not even the frame count, and keeps an
    // owned image from being deleted and then used.
    if (image == image_) {
        return;
    }
    if (image_ != nullptr && (getOptions() & ICONANIMATION_OWNS_IMAGE) != 0) {
        dropImage();
        update();
    }
    image_ = image;
    if (image_ == nullptr) {
        stop();
        return;
    }
    image_->create();
    const int32_t width = image_->getWidth();
    const int32_t height = image_->getHeight();
    frameHeight_ = static_cast<int16_t>(height);
    // A strip narrower than high (or of no height) still holds one frame: the frame count is
    // never 0, so nothing divides by it.
    if (frames > 0) {
        frameCount_ = frames;
    } else {
        // 96x16 gives 6 frames of 16 pixels; 8x16 gives 0, raised to 1 below; 100x16 gives 6 of
        // 16, and the last 4 columns are not drawn.
        frameCount_ = height > 0 ? width / height : 1;
    }
    if (frameCount_ < 1) {
        frameCount_ = 1;
    }
    frameWidth_ = static_cast<int16_t>(width / frameCount_);
    start();
}

void FXQIconAnimation::start() {
    if (image_ != nullptr) {
        image_->create();
        frameHeight_ = static_cast<int16_t>(image_->getHeight());
        frame_ = 0;
        if (frameCount_ < 1) {
            frameCount_ = 1;
        }
        frameWidth_ = static_cast<int16_t>(image_->getWidth() / frameCount_);
        running_ = true;
        armTimer();
        update();
    }
}

void FXQIconAnimation::stop() {
    removeTimer();
    running_ = false;
}

void FXQIconAnimation::setInterval(int32_t milliseconds) {
    if (milliseconds <= 0) {
        milliseconds = kDefaultInterval;
    }
    if (milliseconds == interval_) {
        return;
    }
    interval_ = milliseconds;
    // The next frame comes after the new interval, but only for a running, shown animation of
    // two frames or more: a stopped, hidden or one-frame animation gets no timer from here.
    removeTimer();
    armTimer();
}

int32_t FXQIconAnimation::onTimeout(FXObject*, FXSelector, void*) {
    // This timeout has fired, so its handle is cleared first; otherwise armTimer would take it for
    // a pending one and the animation would halt after one step.
    timer_ = FXTimer{};
    if (frameCount_ > 0) {
        frame_ += 1;
        if (frame_ >= frameCount_) {
            frame_ = 0;
        }
    }
    armTimer();
    update();
    return 0;
}

int32_t FXQIconAnimation::onCmdParentShown(FXObject* sender, FXSelector selector, void* argument) {
    if (shown()) {
        if (argument != nullptr) {
            // The toolkit's handling below clears the parent-hidden mark; arm after it.
            const int32_t answer = FXWindow::onCmdParentShown(sender, selector, argument);
            armTimer();
            return answer;
        }
        // running_ stays set, so a later message with a non-null argument can arm the timer again.
        removeTimer();
    }
    return FXWindow::onCmdParentShown(sender, selector, argument);
}

void FXQIconAnimation::show() {
    const bool wasShown = shown();
    FXWindow::show();
    if (!wasShown) {
        armTimer();
    }
}

void FXQIconAnimation::hide() {
    // A hidden animation skips stop, so one started while hidden keeps running_ through a second
    // hide.
    if (shown()) {
        stop();
    }
    FXWindow::hide();
}

int32_t FXQIconAnimation::getDefaultWidth() {
    return image_ != nullptr ? frameWidth_ : 0;
}

int32_t FXQIconAnimation::getDefaultHeight(int32_t) {
    return image_ != nullptr ? frameHeight_ : 0;
}

void FXQIconAnimation::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    if (image_ == nullptr) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
        return;
    }
    dc->setBackground(getBackColor());
    FXRectangle to;
    to.w = frameWidth_;
    to.h = frameHeight_;
    // Frame 2 of 16-pixel frames is read from x = 32 of the strip.
    dc->drawImagePart(to, image_, frame_ * frameWidth_, 0);
}
