// The wait windows. FXQProgressDialog is a small dialog box with an animated icon, a text line
// and a progress bar below it, driven through its progress view (FXQProgressBase): the
// application's "Processing, please wait..." window. It grows with its text but never shrinks
// while it is shown, and the user cannot close it. FXQSplashDialog is the same view laid over a
// picture: the start-up window.
#pragma once

#include <cstdint>

#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/app/fxq_dialogs.h"

class FXIcon;
class FXImage;
class FXLabel;
class FXProgressBar;
class FXQIconAnimation;
class FXVerticalFrame;

// Options of the progress view, in the dialog's option word.
// The view owns the animation pictures it is given (not the default one) and deletes a
// replaced one.
inline constexpr uint32_t PROGRESS_OWNS_ANIMATION = 0x20000000;

class FXQProgressDialog : public FXDialogBox, public FXQProgressBase {
    FXDECLARE(FXQProgressDialog)
public:
    FXQProgressDialog(FXWindow* owner, const FXString& title, uint32_t options = 0, int32_t x = 0,
                      int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXQProgressDialog() override;

    // The progress view.
    void setProgress(uint32_t position) override;
    void showProgress() override;
    void hideProgress() override;
    void setTitle(const FXString& text) override;
    void setText(const FXString& text) override;
    void setIcon(FXIcon* icon) override;
    // Null: the default animation (made once; a view without one shows none). A picture that
    // already runs changes nothing.
    void setAnimation(FXImage* image, uint32_t frames, uint32_t interval) override;
    // The strip the view shows when given none: twelve 32 x 32 frames from the program's data,
    // made and created here (the view keeps it). The splash answers none.
    virtual FXImage* createDefaultAnimation();

    // Installs the default animation when the view has none, then creates the window.
    void create() override;
    // Grows to the default height for the width; a hidden dialog also shrinks to it.
    void recalc() override;

    FXLabel* textLabel() const { return label_; }
    FXProgressBar* progressBar() const { return bar_; }
    FXQIconAnimation* animation() const { return animation_; }
    FXVerticalFrame* contentFrame() const { return content_; }
    FXImage* defaultAnimation() const { return defaultImage_; }

    // Never closes: answers 1 with the close decoration (the close is taken), else 0.
    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQProgressDialog() = default;

private:
    FXVerticalFrame* content_ = nullptr;
    FXLabel* label_ = nullptr;
    FXProgressBar* bar_ = nullptr;
    FXQIconAnimation* animation_ = nullptr;
    FXImage* defaultImage_ = nullptr;
    // Whether the default animation was asked for and could not be made.
    bool noDefault_ = false;
};

// Option of the splash: it owns its picture.
inline constexpr uint32_t SPLASH_OWNS_PICTURE = 0x1000000;

class FXQSplashDialog : public FXQProgressDialog {
    FXDECLARE(FXQSplashDialog)
public:
    // Without a picture, create reads "splash.png" from the resource archive (and owns it).
    FXQSplashDialog(FXWindow* owner, const FXString& title, FXImage* picture, uint32_t options = 0);
    ~FXQSplashDialog() override;

    FXImage* createDefaultAnimation() override;
    void create() override;
    void destroy() override;
    // The picture's size; without one, as a packer of the children.
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    // The content frame across the full width at the bottom, at its default height.
    void layout() override;
    // The picture at the window's origin.
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    FXImage* picture() const { return picture_; }

protected:
    FXQSplashDialog() = default;

private:
    void dropPicture();

    FXImage* picture_ = nullptr;
};
