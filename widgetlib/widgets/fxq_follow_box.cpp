/*
 * Shows the part of a range from 0 to total_ that lies between lower_ and upper_ as a box in a
 * horizontal strip, and lets the user drag the box or its grips. setLower and setUpper fit the two
 * ends to the length limits and then run layout, whose placeBox turns them into the pixels that
 * drawDefault paints and hitTest compares with the pointer. A motion outside a drag picks
 * dragZone_, a press turns that zone into a drag by storing grabOffset_, and further motions turn
 * pixels back into values. A drag step that changes an end sends SEL_CHANGED to the target; the
 * integer messages go straight to the setters and send none.
 */
#include "widgetlib/widgets/fxq_follow_box.h"

#include <algorithm>
#include <climits>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/paint/fx_stipples.h"

namespace {

// The first three entries drive the drag; the others let another object read or set the value and
// the length limits through int data.
const FXMapEntry FXQFollowBoxMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXQFollowBox::onMotion),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQFollowBox::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXQFollowBox::onLeftBtnRelease),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXQFollowBox::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXQFollowBox::onCmdGetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_FOLLOWBOX_SETINTRANGE, FXQFollowBox::onCmdSetIntRange),
    FXMAPFUNC(SEL_COMMAND, ID_FOLLOWBOX_GETINTRANGE, FXQFollowBox::onCmdGetIntRange),
};

constexpr int32_t kGripWidth = 6;
// An empty box (lower_ equal to upper_) is still drawn this wide, so it can be seen and hit.
constexpr int32_t kMinBoxWidth = 10;
constexpr int32_t kDefaultHeight = 40;
// The window flag that marks a value changed by the user.
constexpr uint32_t kFlagChanged = 0x8000;
// Stock cursor slots: the default arrow, the horizontal split and the move arrows.
constexpr uint32_t kArrowCursor = 0;
constexpr uint32_t kSplitCursor = 3;
constexpr uint32_t kMoveCursor = 7;
// The move cursor's picture and hot spot.
constexpr int32_t kMoveHotSpot = 10;

// a x b / c without overflow; c > 0.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c) {
    const unsigned __int128 q = static_cast<unsigned __int128>(a) * b / c;
    // The quotient can pass 64 bits: a pointer dragged to 348 pixels on a scale of 174 asks for
    // twice the total. It stops at the largest value, and the callers then cut it to the range.
    return q > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(q);
}

uint64_t SaturatingSub(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// An int of a command's data as a value: negative ints are 0.
uint64_t FromInt(int32_t value) {
    return value < 0 ? 0 : static_cast<uint64_t>(value);
}

// A value as a command's int: values beyond its range read as its largest.
int32_t ToInt(uint64_t value) {
    return value > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

// The grip widths are fixed here from the options, 6 pixels or 0. A width of 0 makes the grip
// vanish from layout, drawing and hit testing alike.
FXIMPLEMENT(FXQFollowBox, FXFrame, FXQFollowBoxMap, ARRAYNUMBER(FXQFollowBoxMap))

FXQFollowBox::FXQFollowBox(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options,
                           int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                           int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom),
      leftGrip_((options & FOLLOWBOX_LOWER_GRIP) != 0 ? kGripWidth : 0),
      rightGrip_((options & FOLLOWBOX_UPPER_GRIP) != 0 ? kGripWidth : 0),
      font_(reinterpret_cast<FXFont*>(getApp()->getNormalFont().value())) {
    setTarget(target);
    setSelector(selector);
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
    // The same slot number picks the picture here and the stock cursor in trackPointer. The cursor
    // made from the picture belongs to this box, which deletes it in its destructor.
    const FXStockCursorArt& art = fxStockCursorArt[kMoveCursor];
    moveCursor_ = new FXPNGCursor(getApp(), art.png.data, art.png.size, CURSOR_MOVE, kMoveHotSpot,
                                  kMoveHotSpot);
}

FXQFollowBox::~FXQFollowBox() {
    delete moveCursor_;
    moveCursor_ = nullptr;
}

void FXQFollowBox::create() {
    FXFrame::create();
    moveCursor_->create();
}

// Undoes create in reverse order, the cursor before the frame.
void FXQFollowBox::destroy() {
    moveCursor_->destroy();
    FXFrame::destroy();
}

int32_t FXQFollowBox::getDefaultHeight(int32_t) {
    return kDefaultHeight;
}

void FXQFollowBox::setTotal(uint64_t value) {
    total_ = value;
    // The box stays inside the range.
    upper_ = std::min(upper_, total_);
    // Must follow the cut of upper_, since the lower end is held to the new upper end: a box 40 to
    // 80 becomes 30 to 30 when the total drops to 30.
    lower_ = std::min(lower_, upper_);
    layout();
}

void FXQFollowBox::setRange(uint64_t minLength, uint64_t maxLength) {
    if (minLength == minLength_ && maxLength == maxLength_) {
        return;
    }
    minLength_ = minLength;
    maxLength_ = maxLength;
    // The total is only raised here: limits 10 and 50 turn a total of 30 into 40 and leave 100
    // alone. Setting both ends to their present values afterwards refits them to the new limits.
    total_ = std::max(total_, SaturatingSub(maxLength_, minLength_));
    (void)setLower(lower_);
    (void)setUpper(upper_);
}

// The end that stands for the value: the lower one if the box has a lower grip or can be moved,
// otherwise the upper one.
uint64_t FXQFollowBox::getValue() const {
    return (getOptions() & (FOLLOWBOX_LOWER_GRIP | FOLLOWBOX_MOVABLE)) != 0 ? lower_ : upper_;
}

// Moves the lower end against a fixed upper end and returns whether it changed. With upper_ 100
// and limits 10 and 50, a request for 95 gives 90 and one for 20 gives 50. If the upper end is
// itself below the least length, the lower end goes to 0.
bool FXQFollowBox::setLower(uint64_t value) {
    if (value > upper_ || upper_ - value < minLength_) {
        value = SaturatingSub(upper_, minLength_);
    }
    if (upper_ - value > maxLength_) {
        value = upper_ - maxLength_;
    }
    if (value == lower_) {
        return false;
    }
    lower_ = value;
    layout();
    return true;
}

// The mirror of setLower, with the total as a further bound. With lower_ 20, limits 10 and 50 and
// a total of 100, a request for 25 gives 30 and one for 95 gives 70. The total wins over the least
// length: with a total of 25 the end stays at 25.
bool FXQFollowBox::setUpper(uint64_t value) {
    uint64_t end = std::min(value, total_);
    if (end < lower_ || end - lower_ < minLength_) {
        end = std::min(SaturatingAdd(lower_, minLength_), total_);
    }
    if (end - lower_ > maxLength_) {
        end = lower_ + maxLength_;
    }
    // A lower end beyond the total (the total was lowered) leaves the box empty at it.
    end = std::max(end, std::min(lower_, total_));
    if (end == upper_) {
        return false;
    }
    upper_ = end;
    layout();
    return true;
}

// Does nothing here. onMotion calls it when a left grip drag would carry a box of the present
// length past the total.
void FXQFollowBox::setBoxLength(uint64_t) {}

bool FXQFollowBox::endDrag() {
    return true;
}

int32_t FXQFollowBox::minBoxWidth() {
    return kMinBoxWidth;
}

// Sets the end that getValue reads, for a box with one way of being changed. An upper grip
// together with a lower grip or a movable body matches neither branch, and the call changes
// nothing.
void FXQFollowBox::setValue(uint64_t value) {
    const uint32_t o = getOptions();
    const bool upperGrip = (o & FOLLOWBOX_UPPER_GRIP) != 0;
    const bool lowerGrip = (o & FOLLOWBOX_LOWER_GRIP) != 0;
    const bool movable = (o & FOLLOWBOX_MOVABLE) != 0;
    if ((lowerGrip || movable) && !upperGrip) {
        // Both ends are read before setLower overwrites lower_, because the shift is measured from
        // them: 20 to 50 set to 30 becomes 30 to 60, if the limits and the total allow it.
        const uint64_t oldLower = lower_;
        const uint64_t oldUpper = upper_;
        (void)setLower(value);
        if (movable) {
            // The box keeps its length: the upper end moves as far as the lower one did.
            const uint64_t end = lower_ >= oldLower ? SaturatingAdd(oldUpper, lower_ - oldLower)
                                                    : oldUpper - (oldLower - lower_);
            (void)setUpper(end);
        }
        return;
    }
    if (upperGrip && !lowerGrip && !movable) {
        (void)setUpper(value);
    }
}

void FXQFollowBox::layout() {
    FXFrame::layout();
    const int32_t b = getBorderWidth();
    areaX_ = b + leftMargin_ + leftGrip_;
    areaWidth_ = getWidth() - (2 * b + leftMargin_ + rightMargin_ + minBoxWidth());
    // The pixels that stand for the whole range. The least box width and both grips are taken out,
    // so a full box still fits: 200 wide with border 2, no margins and two grips gives areaX_ 8
    // and a scale of 174, and at the total the right grip ends at 8 + 174 + 10 + 6 = 198, just
    // inside the border.
    scaleWidth_ = areaWidth_ - leftGrip_ - rightGrip_;
    placeBox();
    clearFlags(FLAG_DIRTY);
}

void FXQFollowBox::placeBox() {
    // A total of 0 would be a division by zero in MulDiv. The box keeps its old place, and
    // drawDefault does not draw it.
    if (total_ == 0) {
        return;
    }
    const uint64_t scale = scaleWidth_ > 0 ? static_cast<uint64_t>(scaleWidth_) : 0;
    const int64_t lowerPixels = static_cast<int64_t>(MulDiv(lower_, scale, total_));
    const int64_t upperPixels = static_cast<int64_t>(MulDiv(upper_, scale, total_));
    const int32_t oldX = boxX_;
    const int32_t oldEnd = boxX_ + boxWidth_;
    boxX_ = static_cast<int32_t>(lowerPixels + areaX_);
    // Each end is rounded down on its own, so the right edge depends on upper_ alone and does not
    // tremble while the lower end moves. On a scale of 174 with a total of 100, a box 25 to 75
    // gives pixels 43 and 130, hence x 51, width 97 and right edge 148.
    boxWidth_ = static_cast<int32_t>(minBoxWidth() + upperPixels - lowerPixels);
    const int32_t newEnd = boxX_ + boxWidth_;
    // The strips between the old and the new edges, grips included.
    const int32_t h = getHeight();
    if (oldX != boxX_) {
        const int32_t from = std::min(oldX, boxX_) - leftGrip_;
        const int32_t to = std::max(oldX, boxX_) + leftGrip_;
        update(from, 0, to - from, h);
    }
    if (oldEnd != newEnd) {
        const int32_t from = std::min(oldEnd, newEnd) - rightGrip_;
        const int32_t to = std::max(oldEnd, newEnd) + rightGrip_;
        update(from, 0, to - from, h);
    }
}

void FXQFollowBox::drawRaisedPart(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) {
        return;
    }
    dc->setForeground(getBaseColor());
    dc->fillRectangle(x, y, w, h);
    drawRaisedRectangle(dc, x, y, w, h);
}

void FXQFollowBox::drawBox(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    drawRaisedPart(dc, x, y, w, h);
}

void FXQFollowBox::drawLeftMargin(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    drawRaisedPart(dc, x, y, w, h);
}

void FXQFollowBox::drawRightMargin(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    drawRaisedPart(dc, x, y, w, h);
}

void FXQFollowBox::drawGrip(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    drawRaisedPart(dc, x, y, w, h);
    // The groove is h - 7 pixels long, so a grip of that height or less is left plain.
    if (w <= 0 || h <= 7) {
        return;
    }
    // A groove down the middle: a shadow line and a hilite line, from 3 pixels below the top to
    // 4 above the bottom.
    const int32_t middle = x + w / 2;
    dc->setForeground(getShadowColor());
    dc->fillRectangle(middle - 1, y + 3, 1, h - 7);
    dc->setForeground(getHiliteColor());
    dc->fillRectangle(middle, y + 3, 1, h - 7);
}

void FXQFollowBox::drawFree(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) {
        return;
    }
    // The pattern starts from one fixed point, not from x and y, so the free parts on both sides
    // of the box line up and do not shift as it moves.
    dc->setStipple(static_cast<uint32_t>(kFXStippleGray), areaX_, getBorderWidth());
    dc->setFillStyle(FILL_OPAQUESTIPPLED);
    dc->setForeground(getShadowColor());
    dc->setBackground(getBackColor());
    dc->fillRectangle(x, y, w, h);
    // The other parts are filled through the same device context and expect solid fills.
    dc->setFillStyle(FILL_SOLID);
}

void FXQFollowBox::drawDefault(FXDC* dc, const FXRectangle&) {
    const int32_t b = getBorderWidth();
    const int32_t width = getWidth();
    const int32_t h = getHeight() - 2 * b;
    drawFrame(dc, 0, 0, width, getHeight());
    drawLeftMargin(dc, b, b, leftMargin_, h);
    if (total_ == 0) {
        // Nothing is placed: the area between the margins is free.
        drawFree(dc, b + leftMargin_, b, width - 2 * b - leftMargin_ - rightMargin_, h);
        drawRightMargin(dc, width - b - rightMargin_, b, rightMargin_, h);
        return;
    }
    if (lower_ != 0) {
        // The width comes down to boxX_ - areaX_, the lower end's pixels, so this part stops where
        // the left grip begins. If a small lower end rounds to 0 pixels, drawFree skips it.
        drawFree(dc, areaX_ - leftGrip_, b, boxX_ - leftGrip_ - (areaX_ - leftGrip_), h);
    }
    if (leftGrip_ != 0) {
        drawGrip(dc, boxX_ - leftGrip_, b, leftGrip_, h);
    }
    drawBox(dc, boxX_, b, boxWidth_, h);
    const int32_t end = boxX_ + boxWidth_;
    if (rightGrip_ != 0) {
        drawGrip(dc, end, b, rightGrip_, h);
    }
    if (upper_ != total_) {
        const int32_t from = end + rightGrip_;
        drawFree(dc, from, b, width - b - rightMargin_ - from, h);
    }
    drawRightMargin(dc, width - b - rightMargin_, b, rightMargin_, h);
}

// Margins are tested before the box. The grip and box spans leave out their right ends and so
// never overlap: with x 51, width 97 and 6 pixel grips, the left grip is 45 to 50, the box 51 to
// 147 and the right grip 148 to 153.
int32_t FXQFollowBox::hitTest(int32_t x, int32_t y) {
    const int32_t b = getBorderWidth();
    if (x < b || y < b || x >= getWidth() - b || y >= getHeight() - b) {
        return FOLLOWBOX_ZONE_NONE;
    }
    const int32_t a = x - b;
    if (a <= leftMargin_) {
        return FOLLOWBOX_ZONE_LEFT_MARGIN;
    }
    if (a >= getWidth() - 2 * b - rightMargin_) {
        return FOLLOWBOX_ZONE_RIGHT_MARGIN;
    }
    // The box and its grips are placed in window coordinates, as they are drawn.
    if (boxX_ - leftGrip_ <= x && x < boxX_) {
        return FOLLOWBOX_ZONE_LEFT_GRIP;
    }
    const int32_t end = boxX_ + boxWidth_;
    if (end <= x && x < end + rightGrip_) {
        return FOLLOWBOX_ZONE_RIGHT_GRIP;
    }
    if (boxX_ <= x && x < end) {
        return FOLLOWBOX_ZONE_BOX;
    }
    return FOLLOWBOX_ZONE_NONE;
}

// Sets the cursors and dragZone_ for the pointer's place. hitTest knows only geometry, so the
// options decide here whether a zone can be dragged; elsewhere the zone is cleared and the next
// press starts no drag.
void FXQFollowBox::trackPointer(int32_t x, int32_t y) {
    dragZone_ = FOLLOWBOX_ZONE_NONE;
    const uint32_t o = getOptions();
    const int32_t zone = hitTest(x, y);
    if ((zone == FOLLOWBOX_ZONE_LEFT_GRIP && (o & FOLLOWBOX_LOWER_GRIP) != 0) ||
        (zone == FOLLOWBOX_ZONE_RIGHT_GRIP && (o & FOLLOWBOX_UPPER_GRIP) != 0)) {
        FXCursor* split = getApp()->getDefaultCursor(kSplitCursor);
        setDefaultCursor(split);
        setDragCursor(split);
        dragZone_ = zone;
    } else if (zone == FOLLOWBOX_ZONE_BOX && (o & FOLLOWBOX_MOVABLE) != 0) {
        setDefaultCursor(moveCursor_);
        setDragCursor(getApp()->getDefaultCursor(kMoveCursor));
        dragZone_ = FOLLOWBOX_ZONE_BOX;
    } else {
        FXCursor* arrow = getApp()->getDefaultCursor(kArrowCursor);
        setDefaultCursor(arrow);
        setDragCursor(arrow);
    }
}

int32_t FXQFollowBox::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (!dragging_) {
        trackPointer(event->win_x, event->win_y);
        return 0;
    }
    if (scaleWidth_ <= 0) {
        // No pixels to spread the range over: a drag changes nothing.
        return 1;
    }
    // Pixels from the start of the scale to the dragged end. Left of the start they are held at 0,
    // as a negative number would become a huge one when made unsigned.
    const int32_t pixels = std::max(0, event->win_x - grabOffset_);
    uint64_t value =
        MulDiv(static_cast<uint64_t>(pixels), total_, static_cast<uint64_t>(scaleWidth_));
    bool changed = false;
    const uint64_t length = upper_ - lower_;
    switch (dragZone_) {
        case FOLLOWBOX_ZONE_LEFT_GRIP: {
            value = std::min(value, SaturatingSub(upper_, minLength_));
            if (SaturatingAdd(value, length) > total_) {
                setBoxLength(total_ - std::min(value, total_));
            }
            if (value != lower_) {
                // Read before setLower, so that the end put back is the one from before this step.
                const uint64_t oldUpper = upper_;
                if (setLower(value)) {
                    changed = true;
                    (void)setUpper(oldUpper);
                }
            }
            break;
        }
        case FOLLOWBOX_ZONE_RIGHT_GRIP:
            value = std::min(value, total_);
            if (value != upper_) {
                changed = setUpper(value);
            }
            break;
        case FOLLOWBOX_ZONE_BOX:
            // The box body moves its lower end only; the upper end stays, so the box shrinks or
            // grows within the length limits (a derived box turns this into a move).
            if (SaturatingAdd(value, length) > total_) {
                value = total_ - length;
            }
            if (value != lower_) {
                changed = setLower(value);
            }
            break;
        default:
            break;
    }
    // Reached with changed set only if a setter really moved an end, so motions held at a limit
    // send nothing.
    if (changed) {
        setFlags(kFlagChanged);
        if (getTarget() != nullptr) {
            getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), nullptr);
        }
    }
    return 1;
}

// Does no hit test of its own: it acts on the dragZone_ left by the last motion. The target sees
// the press first and can keep it from starting a drag.
int32_t FXQFollowBox::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (forward(FXSEL(SEL_LEFT_BUTTON_PRESS, 0), argument) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const int32_t x = event->win_x;
    if (dragZone_ == FOLLOWBOX_ZONE_LEFT_GRIP || dragZone_ == FOLLOWBOX_ZONE_BOX) {
        // Chosen so that onMotion's win_x - grabOffset_ gives the lower end's pixels plus the
        // distance moved. A press at 60 with boxX_ 51 and areaX_ 8 stores 17; at 77 that gives 60
        // pixels, which is 34 of 100 on a scale of 174.
        grabOffset_ = x + areaX_ - boxX_;
    } else if (dragZone_ == FOLLOWBOX_ZONE_RIGHT_GRIP) {
        // The pointer's offset from the place of the upper end (the box's right edge less its
        // least width), so that the press itself moves nothing.
        grabOffset_ = x + areaX_ + minBoxWidth() - boxWidth_ - boxX_;
    } else {
        return 1;
    }
    grab();
    dragging_ = true;
    return 1;
}

int32_t FXQFollowBox::onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument) {
    if (!isEnabled() || !endDrag()) {
        return 0;
    }
    ungrab();
    if (forward(FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), argument) != 0) {
        return 1;
    }
    dragging_ = false;
    dragZone_ = FOLLOWBOX_ZONE_NONE;
    // dragging_ is already false, so this only runs trackPointer: the cursor and zone are set for
    // the place of release, and a new press there needs no motion first.
    onMotion(sender, selector, argument);
    return 1;
}

int32_t FXQFollowBox::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        setValue(FromInt(*static_cast<const int32_t*>(argument)));
    }
    return 1;
}

int32_t FXQFollowBox::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        *static_cast<int32_t*>(argument) = ToInt(getValue());
    }
    return 1;
}

// The data is two ints, the least and the greatest length of the box, not bounds of its value.
// Null data is ignored, yet the message still counts as handled.
int32_t FXQFollowBox::onCmdSetIntRange(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        const auto* range = static_cast<const int32_t*>(argument);
        setRange(FromInt(range[0]), FromInt(range[1]));
    }
    return 1;
}

int32_t FXQFollowBox::onCmdGetIntRange(FXObject*, FXSelector, void* argument) {
    if (argument != nullptr) {
        auto* range = static_cast<int32_t*>(argument);
        range[0] = ToInt(minLength_);
        range[1] = ToInt(maxLength_);
    }
    return 1;
}
