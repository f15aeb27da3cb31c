/*
 * Builds the wait window as a column: a row with the animated icon and the text label, and the
 * progress bar under it, with icon and bar hidden until asked for. View calls such as setText and
 * setProgress change one child and then go through recalc, which fits the dialog's height to its
 * children at the current width. setAnimation swaps pictures and decides which of them is deleted.
 * The splash reuses all this over a picture that sets its default size, and places the content
 * frame along the bottom edge itself.
 */
#include "widgetlib/dialogs/fxq_progress_dialog.h"

#include <memory>

#include "common/catalog/load_resource.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/widgets/fxq_icon_animation.h"

namespace {

// The parts as the dialog lays them out.
constexpr uint32_t kFillBoth = 0xC00;
constexpr uint32_t kRowOptions = 0xC20;
constexpr uint32_t kAnimationOptions = 0x20;
constexpr uint32_t kLabelOptions = 0x108420;
constexpr uint32_t kBarOptions = 0x1600;
constexpr int32_t kBarHeight = 20;
// With alpha, blended against the window's back colour where it is drawn.
constexpr uint32_t kAlphaImage = 0x18;
// The splash draws its children without windows of their own over a buffered picture.
constexpr uint32_t kSplashWindowFlags = 0x3000000;

const FXMapEntry FXQProgressDialogMap[] = {
    FXMAPFUNC(SEL_CLOSE, 0, FXQProgressDialog::onClose),
};

}  // namespace

FXIMPLEMENT(FXQProgressDialog, FXDialogBox, FXQProgressDialogMap, ARRAYNUMBER(FXQProgressDialogMap))

FXQProgressDialog::FXQProgressDialog(FXWindow* owner, const FXString& title, uint32_t options,
                                     int32_t x, int32_t y, int32_t w, int32_t h)
    : FXDialogBox(owner, title, options, x, y, w, h, 0, 0, 0, 0, 4, 4) {
    content_ = new FXVerticalFrame(this, kFillBoth, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4);
    auto* row = new FXHorizontalFrame(content_, kRowOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    animation_ = new FXQIconAnimation(row, kAnimationOptions);
    animation_->hide();
    label_ = new FXLabel(row, FXString(), nullptr, kLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    label_->setText(title);
    bar_ = new FXProgressBar(content_, nullptr, 0, kBarOptions, 0, 0, 0, kBarHeight, 2, 2, 2, 2);
    bar_->hide();
    // The frames and the label start shown; the animation and the bar when they are asked for.
    content_->show();
    row->show();
    label_->show();
    // The content frame already has 10 of padding on each side; the dialog's own would only add to
    // it.
    setPadLeft(0);
    setPadRight(0);
    setPadTop(0);
    setPadBottom(0);
}

FXQProgressDialog::~FXQProgressDialog() {
    // The animation window goes with the children; the pictures it showed are the view's.
    FXImage* shown = animation_ != nullptr ? animation_->getImage() : nullptr;
    // Detached before it is deleted: the animation window lives on until the base destructors run
    // and must not point at a deleted picture.
    if (animation_ != nullptr) {
        animation_->setImage(nullptr, 0);
    }
    // The default strip is left out here because it is deleted below whatever the options say;
    // without this check it would be deleted twice.
    if (shown != nullptr && shown != defaultImage_ &&
        (getOptions() & PROGRESS_OWNS_ANIMATION) != 0) {
        delete shown;
    }
    delete defaultImage_;
}

// A position also makes the bar visible, so a call after hideProgress brings it back. The recalc
// comes last because a newly shown bar needs more height.
void FXQProgressDialog::setProgress(uint32_t position) {
    bar_->setProgress(position);
    bar_->show();
    bar_->raise();
    recalc();
}

void FXQProgressDialog::showProgress() {
    bar_->show();
    recalc();
}

void FXQProgressDialog::hideProgress() {
    bar_->hide();
    recalc();
}

// Changes the window's title only; the label, which the constructor filled with the first title,
// keeps its text.
void FXQProgressDialog::setTitle(const FXString& text) {
    FXTopWindow::setTitle(text);
}

void FXQProgressDialog::setText(const FXString& text) {
    label_->setText(text);
    recalc();
}

void FXQProgressDialog::setIcon(FXIcon* icon) {
    FXTopWindow::setIcon(icon);
}

void FXQProgressDialog::setAnimation(FXImage* image, uint32_t frames, uint32_t interval) {
    if (image == nullptr) {
        // A maker that answers null is asked once: noDefault_ remembers it, and later null
        // requests return below without changing the view.
        if (defaultImage_ == nullptr && !noDefault_) {
            defaultImage_ = createDefaultAnimation();
            noDefault_ = defaultImage_ == nullptr;
        }
        image = defaultImage_;
        if (image == nullptr) {
            return;
        }
    }
    FXImage* previous = animation_->getImage();
    // Also guards ownership: past this point an owned picture that is set again would be deleted
    // while still installed. The new frame count and interval are ignored.
    if (image == previous) {
        return;
    }
    animation_->setImage(image, static_cast<int32_t>(frames));
    // The old picture goes only after the new one is installed. The default strip survives being
    // replaced, since a later null request shows it again.
    if (previous != nullptr && previous != defaultImage_ &&
        (getOptions() & PROGRESS_OWNS_ANIMATION) != 0) {
        previous->destroy();
        delete previous;
    }
    animation_->show();
    animation_->setInterval(static_cast<int32_t>(interval));
    if (!animation_->isRunning()) {
        animation_->start();
    }
    recalc();
}

// setAnimation stores the result in defaultImage_ and the destructor deletes it, so an override
// must answer a picture nobody else owns, or null.
FXImage* FXQProgressDialog::createDefaultAnimation() {
    auto* image = new FXPNGImage(getApp(), fxWaitAnimationArt.data, fxWaitAnimationArt.size,
                                 kAlphaImage, 1, 1);
    image->create();
    return image;
}

// The default is asked for here and not in the constructor, where the virtual
// createDefaultAnimation would not yet reach the splash's override.
void FXQProgressDialog::create() {
    if (animation_->getImage() == nullptr) {
        setAnimation(nullptr, 0, 0);
    }
    FXDialogBox::create();
}

void FXQProgressDialog::recalc() {
    const int32_t height = getDefaultHeight(getWidth());
    // Shown at height 100, a need of 140 resizes to 140 and a need of 80 leaves 100; hidden, the
    // same dialog goes down to 80. The width is kept.
    if (!shown() || getHeight() < height) {
        resize(getWidth(), height);
    }
    FXDialogBox::recalc();
}

int32_t FXQProgressDialog::onClose(FXObject*, FXSelector, void*) {
    return (getOptions() & DECOR_CLOSE) != 0 ? 1 : 0;
}

// ---- The splash

FXIMPLEMENT(FXQSplashDialog, FXQProgressDialog, nullptr, 0)

FXQSplashDialog::FXQSplashDialog(FXWindow* owner, const FXString& title, FXImage* picture,
                                 uint32_t options)
    : FXQProgressDialog(owner, title, options), picture_(picture) {
    setFlags(kSplashWindowFlags);
}

FXQSplashDialog::~FXQSplashDialog() {
    dropPicture();
}

// Both destroy and the destructor come here; the null left behind makes the second call do
// nothing. A picture the splash does not own is only forgotten.
void FXQSplashDialog::dropPicture() {
    if (picture_ != nullptr && (getOptions() & SPLASH_OWNS_PICTURE) != 0) {
        picture_->destroy();
        delete picture_;
    }
    picture_ = nullptr;
}

FXImage* FXQSplashDialog::createDefaultAnimation() {
    return nullptr;
}

void FXQSplashDialog::create() {
    if (picture_ == nullptr) {
        size_t length = 0;
        std::unique_ptr<uint8_t[]> bytes = load_resource("splash.png", &length);
        if (bytes && length <= UINT32_MAX) {
            picture_ =
                new FXPNGImage(getApp(), bytes.get(), static_cast<uint32_t>(length), 0, 1, 1);
            // A picture loaded here belongs to the splash whatever options the caller gave, and
            // dropPicture deletes it only with this option set.
            setOptions(getOptions() | SPLASH_OWNS_PICTURE);
        }
    }
    if (picture_ != nullptr) {
        picture_->create();
    }
    FXQProgressDialog::create();
}

void FXQSplashDialog::destroy() {
    dropPicture();
    FXTopWindow::destroy();
}

int32_t FXQSplashDialog::getDefaultWidth() {
    return picture_ != nullptr ? picture_->getWidth() : FXQProgressDialog::getDefaultWidth();
}

// The width plays no part while there is a picture, so recalc does not grow the splash for longer
// text or a shown bar: over a 400 x 300 picture the answer stays 300.
int32_t FXQSplashDialog::getDefaultHeight(int32_t width) {
    return picture_ != nullptr ? picture_->getHeight() : FXQProgressDialog::getDefaultHeight(width);
}

void FXQSplashDialog::layout() {
    FXWindow* content = getFirst();
    if (content != nullptr) {
        // In a window 300 high, a content frame that needs 60 is placed at y = 240.
        const int32_t height = content->getDefaultHeight(getWidth());
        content->position(0, getHeight() - height, getWidth(), height);
    }
    clearFlags(FLAG_DIRTY);
}

void FXQSplashDialog::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    if (picture_ == nullptr) {
        FXQProgressDialog::drawDefault(dc, rectangle);
        return;
    }
    // Picture and window share one origin, so a repaint of the area at (50, 20) takes the
    // picture's pixels from (50, 20).
    dc->drawImagePart(rectangle, picture_, rectangle.x, rectangle.y);
}
