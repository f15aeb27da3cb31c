// FXQGroupBox: a collapsible panel, the task bar's groups. Its children sit under a header bar
// that shows the title and a round toggle button; a click on the header collapses the box to
// its header or expands it again, with a sliding, fading animation of half a second on the
// monotonic clock. The parent hears SEL_COLLAPSED (48) when the animation begins and
// SEL_EXPANDED (47) when it ends. The collapsed state is kept in the window's settings under
// "GroupState".
//
// The header is painted from the program's skin pictures (header strip and toggle buttons), the
// body from a stretched background picture; the plain look fills and outlines both parts and
// draws a chevron. With GROUPBOX_AUTOHIDE the box shows itself while any child is shown and
// hides itself otherwise.
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/layout/fx_packer.h"
#include "toolkit/paint/fx_color.h"
#include "toolkit/text/fx_string.h"

class FXComposite;
class FXFont;
class FXImage;

// Option: the box shows or hides itself with its children.
inline constexpr uint32_t GROUPBOX_AUTOHIDE = 0x10000;

class FXQGroupBox : public FXPacker {
    FXDECLARE(FXQGroupBox)
public:
    // Bits of the state word.
    enum : uint32_t {
        STATE_HOVER = 0x2,      // the pointer is over the header
        STATE_PRESSED = 0x4,    // the button went down on the header
        STATE_COLLAPSED = 0x8,  // only the header shows
    };
    // The length of the animation, in milliseconds.
    static constexpr uint32_t kAnimationMilliseconds = 500;
    // Window flag that is set while the animation runs.
    static constexpr uint32_t kAnimatingFlag = 0x40;
    // The fill colour of the header in the plain look, at first.
    static constexpr FXColor kHeaderColour = 0xFFFFFFFFu;
    // Title colours: under the pointer, and otherwise.
    static constexpr FXColor kHoverTitleColour = 0xFFFF8E42u;
    static constexpr FXColor kTitleColour = 0xFFC65D21u;

    FXQGroupBox(FXComposite* parent, const FXString& title, uint32_t options = 0, int32_t x = 0,
                int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0,
                int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXQGroupBox() override;

    const FXString& getTitle() const { return title; }
    uint32_t getState() const { return state; }
    bool isCollapsed() const { return (state & STATE_COLLAPSED) != 0; }
    bool isAnimating() const { return (flags() & kAnimatingFlag) != 0; }
    FXColor getHeaderColour() const { return headerColour; }
    void setHeaderColour(FXColor colour);
    // The height of the header bar: the header strip's height.
    static int32_t headerHeight();

    void create() override;
    void destroy() override;
    void layout() override;
    void paintRegion(const FXRectangle& rectangle, FXDC* device = nullptr) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    bool isComposite() const override;
    void saveSettings() override;
    bool loadSettings() override;
    // Drops the cached header picture and marks the header for repaint.
    virtual void invalidateHeader();
    // Takes the new state word: the cursor follows the hover bit, and a change of the collapsed
    // bit tells the children and runs the animation when the window exists.
    virtual void setState(uint32_t newState);

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDisplayChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);

    // The pause of the animation while the clock has not moved on (microseconds); tests move
    // a manual clock from it. An empty hook restores the thread's sleep.
    using SleepHook = std::function<void(uint32_t microseconds)>;
    static void setSleepHook(SleepHook hook);

protected:
    FXQGroupBox();

private:
    static bool onHeader(int32_t y);
    bool hasShownChild() const;
    void dropImages();
    // Slides the body in (expanding) or out, drawing it faded over the parent.
    void animate(bool expanding);
    void drawTitle(FXDC* dc, int32_t right);

    FXString title;
    FXFont* font = nullptr;
    FXColor headerColour = kHeaderColour;
    FXImage* headerImage = nullptr;
    FXImage* bodyImage = nullptr;
    uint32_t state = 0;
    // Whether this box holds a reference to the shared pictures.
    bool sharesPictures = false;
};
