// FXQFollowBox: a bar standing for the range 0 ... total, in which a box [lower, upper] is shown
// between two end margins, with optional grips at its ends. The user drags a grip to move one
// end of the box, or the box itself; each step that changes an end tells the target with a
// changed message. The disk views' graphical resizer derives from it and overrides the value
// operations below (one virtual operation for each: setLower, setUpper, setBoxLength, endDrag,
// minBoxWidth, drawBox and the other drawing parts).
//
// Values are 64-bit (they carry sector counts) and always keep 0 <= lower <= upper <= total;
// the commands keep their int data.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_frame.h"

class FXCursor;
class FXFont;

// Options.
inline constexpr uint32_t FOLLOWBOX_UPPER_GRIP = 0x100000;  // the upper end can be dragged
inline constexpr uint32_t FOLLOWBOX_LOWER_GRIP = 0x200000;  // the lower end can be dragged
inline constexpr uint32_t FOLLOWBOX_MOVABLE = 0x400000;     // the box can be moved

// Zones of hitTest.
inline constexpr int32_t FOLLOWBOX_ZONE_LEFT_GRIP = 0;
inline constexpr int32_t FOLLOWBOX_ZONE_RIGHT_GRIP = 1;
inline constexpr int32_t FOLLOWBOX_ZONE_BOX = 2;
inline constexpr int32_t FOLLOWBOX_ZONE_LEFT_MARGIN = 3;
inline constexpr int32_t FOLLOWBOX_ZONE_RIGHT_MARGIN = 4;
inline constexpr int32_t FOLLOWBOX_ZONE_NONE = 5;

// Command ids with int data: the value, and the range (minimum and maximum box length).
inline constexpr uint32_t ID_FOLLOWBOX_SETINTRANGE = 23;
inline constexpr uint32_t ID_FOLLOWBOX_GETINTRANGE = 28;

class FXQFollowBox : public FXFrame {
    FXDECLARE(FXQFollowBox)
public:
    FXQFollowBox(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
                 uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                 int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                 int32_t padbottom = 0);
    ~FXQFollowBox() override;

    // The end of the range; the box is kept inside it.
    void setTotal(uint64_t value);
    uint64_t getTotal() const { return total_; }
    uint64_t getLower() const { return lower_; }
    uint64_t getUpper() const { return upper_; }
    // The least and greatest box length; the total grows to maxLength - minLength when smaller,
    // and the box is clamped again.
    void setRange(uint64_t minLength, uint64_t maxLength);
    uint64_t getMinLength() const { return minLength_; }
    uint64_t getMaxLength() const { return maxLength_; }
    // The value the commands read: lower with a lower grip or a movable box, else upper.
    uint64_t getValue() const;

    int32_t getBoxX() const { return boxX_; }
    int32_t getBoxWidth() const { return boxWidth_; }
    int32_t getAreaX() const { return areaX_; }
    int32_t getAreaWidth() const { return areaWidth_; }
    int32_t getScaleWidth() const { return scaleWidth_; }
    int32_t getLeftGrip() const { return leftGrip_; }
    int32_t getRightGrip() const { return rightGrip_; }
    int32_t getLeftMargin() const { return leftMargin_; }
    int32_t getRightMargin() const { return rightMargin_; }
    int32_t getDragZone() const { return dragZone_; }
    bool isDragging() const { return dragging_; }
    FXCursor* getMoveCursor() const { return moveCursor_; }

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    // The lower end, clamped by the upper end and the length limits; true when it changed.
    virtual bool setLower(uint64_t value);
    // The upper end, clamped by the total, the lower end and the length limits; true when it
    // changed.
    virtual bool setUpper(uint64_t value);
    // Called with the length the box would need when a drag of its lower end would carry it
    // past the total; nothing here.
    virtual void setBoxLength(uint64_t length);
    // Asked at the release of a drag: true lets the release end it.
    virtual bool endDrag();
    using FXWindow::endDrag;
    // The pixels the box takes at the least (its width at length 0).
    virtual int32_t minBoxWidth();
    virtual void drawBox(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawLeftMargin(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawRightMargin(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawGrip(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawFree(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // The zone under a point of the window.
    virtual int32_t hitTest(int32_t x, int32_t y);
    // The value by the options: the lower end (a movable box keeps its length), or the upper
    // end.
    virtual void setValue(uint64_t value);

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntRange(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntRange(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQFollowBox() = default;
    // Places the box from the values and repaints what moved.
    void placeBox();
    // A raised rectangle filled with the base colour.
    void drawRaisedPart(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);

    uint64_t lower_ = 10000;
    uint64_t upper_ = 15000;
    uint64_t minLength_ = 4000;
    uint64_t maxLength_ = 20000;
    uint64_t total_ = 20000;
    int32_t leftMargin_ = 10;
    int32_t rightMargin_ = 10;
    int32_t leftGrip_ = 0;
    int32_t rightGrip_ = 0;
    int32_t boxX_ = 0;
    int32_t boxWidth_ = 0;
    int32_t scaleWidth_ = 0;
    int32_t areaX_ = 0;
    int32_t areaWidth_ = 0;
    int32_t dragZone_ = FOLLOWBOX_ZONE_NONE;
    int32_t grabOffset_ = 0;
    bool dragging_ = false;
    FXCursor* moveCursor_ = nullptr;
    FXFont* font_ = nullptr;

private:
    // The pointer's zone sets the cursors (and the zone a press would drag).
    void trackPointer(int32_t x, int32_t y);
};
