/*
 * Turns drag steps into start and size commands and then rebuilds the box from the values read
 * back, so the box shows what was resolved and not what was asked for. The steps share
 * sectorsPerUnit with sendUpdate, which sets it: positions are multiplied by it on the way out and
 * sector counts divided by it on the way in. After a step, followIfValid decides whether
 * sendUpdate runs. Drawing takes the item, colour and cached picture that the last update left.
 */
#include "app/graph/fxq_da_resizer.h"

#include <algorithm>

#include "app/browser/fxq_da_browser.h"
#include "app/browser/fxq_da_browser_item.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/parameter_controls.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/window/fx_composite.h"

namespace {

constexpr int32_t kHandleWidth = 4;
constexpr int32_t kPrimaryColor = 0;
constexpr int32_t kLogicalColor = 1;

// The edit's values as the spinners beside the resizer read them.
uint64_t Read(uint32_t id) {
    return DaProcessor::ReadEditValue(id);
}

// Caps the product at UINT64_MAX instead of letting it wrap to a small sector count. perUnit must
// not be zero; unitFor answers at least 1 and the field starts at 1.
uint64_t Scaled(uint64_t units, uint64_t perUnit) {
    return units > UINT64_MAX / perUnit ? UINT64_MAX : units * perUnit;
}

}  // namespace

FXIMPLEMENT(FXQDaResizer, FXQFollowBox, nullptr, 0)

FXQDaResizer::FXQDaResizer(FXComposite* parent, FXObject* target, uint32_t selector,
                           uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXQFollowBox(parent, target, selector, options, x, y, w, h, padleft, padright, padtop,
                   padbottom),
      FXQDaBaseGraphView(nullptr) {
    leftGrip_ = leftGrip_ != 0 ? kHandleWidth : 0;
    rightGrip_ = rightGrip_ != 0 ? kHandleWidth : 0;
    setFlags(FLAG_SELF_UPDATE);
}

FXQDaResizer::~FXQDaResizer() {
    dropPicture();
    releasePictures(getApp());
}

void FXQDaResizer::create() {
    // The box's texts are drawn with the resizer's font, which the follow box does not create.
    if (font_ != nullptr) {
        font_->create();
    }
    acquirePictures(getApp());
    FXQFollowBox::create();
}

void FXQDaResizer::destroy() {
    FXQFollowBox::destroy();
    releasePictures(getApp());
    // With no space held, a geometry update does nothing until one carrying CHANGE_SPACE has found
    // an item again.
    space.reset();
    dropPicture();
}

void FXQDaResizer::dropPicture() {
    FXQDaBaseGraphView::dropPicture(cachedPicture);
}

int32_t FXQDaResizer::getDefaultHeight(int32_t) {
    return 2 * (font_ != nullptr ? font_->getFontHeight() : 0) + 24;
}

void FXQDaResizer::layout() {
    FXQFollowBox::layout();
    if (Read(da::DA_OP_VALID) != 0) {
        sendUpdate(CHANGE_ALL);
    }
    clearFlags(FLAG_DIRTY);
}

// Division rounded up: 3,000,000,000 sectors give 1 with a remainder, so 2 sectors a unit and
// 1,500,000,000 units. An empty area still gives 1, as the result is a divisor.
uint64_t FXQDaResizer::unitFor(uint64_t areaSectors) {
    return std::max<uint64_t>(1, areaSectors / kMaxUnits + (areaSectors % kMaxUnits != 0 ? 1 : 0));
}

void FXQDaResizer::sendUpdate(uint32_t mask) {
    if ((mask & CHANGE_SPACE) != 0) {
        std::unique_ptr<FXQDaBrowserItem> edited(FXQDaBrowser::itemForDaSelection());
        // An equal item is discarded and the held one stays; it also stays when the selection
        // yields no item.
        if (edited && (!space || !space->isEqual(edited.get()))) {
            space = std::move(edited);
        }
    }
    if ((mask & CHANGE_GEOMETRY) == 0 || !space) {
        return;
    }
    // drawBox checks only the picture's size, so a new colour or item at the same size would keep
    // showing the old picture.
    dropPicture();
    boxColor =
        FXQDaBrowser::getKindColor(Read(da::DA_OP_PRIMARY) != 0 ? kPrimaryColor : kLogicalColor);
    const uint64_t areaStart = Read(da::DA_OP_AREA_START);
    const uint64_t areaSize = Read(da::DA_OP_AREA_SIZE);
    const uint64_t fitStart = Read(da::DA_OP_FIT_START);
    const uint64_t fitSize = Read(da::DA_OP_FIT_SIZE);
    sectorsPerUnit = unitFor(areaSize);
    // The values are set directly: the follow box's setters are the drag steps here.
    total_ = areaSize / sectorsPerUnit;
    // Both ends round down and stay within the track. With 2 sectors a unit, an area start of 2048
    // and a fit of 1001 sectors at 5001, lower_ is 2953 / 2 = 1476 and upper_ 1476 + 500 = 1976.
    lower_ = std::min((fitStart > areaStart ? fitStart - areaStart : 0) / sectorsPerUnit, total_);
    upper_ = std::clamp(lower_ + fitSize / sectorsPerUnit, lower_, total_);
    minLength_ = Read(da::DA_OP_MIN_SIZE) / sectorsPerUnit;
    maxLength_ = Read(da::DA_OP_MAX_SIZE) / sectorsPerUnit;
    // The base version is named because this class's layout() calls sendUpdate and would recurse.
    FXQFollowBox::layout();
    update();
}

bool FXQDaResizer::followIfValid() {
    if (Read(da::DA_OP_VALID) == 0) {
        return false;
    }
    sendUpdate(CHANGE_ALL);
    return true;
}

bool FXQDaResizer::setLower(uint64_t position) {
    (void)da_set_value(da::DA_OP_START,
                       Read(da::DA_OP_AREA_START) + Scaled(position, sectorsPerUnit));
    return followIfValid();
}

bool FXQDaResizer::setUpper(uint64_t end) {
    // The values are unsigned, so an end at or before lower_ would give zero or wrap to a huge
    // length.
    const uint64_t length = end > lower_ ? end - lower_ : 1;
    (void)da_set_value(da::DA_OP_SIZE, Scaled(length, sectorsPerUnit));
    return followIfValid();
}

void FXQDaResizer::setBoxLength(uint64_t length) {
    (void)da_set_value(da::DA_OP_SIZE, Scaled(length, sectorsPerUnit));
    (void)followIfValid();
}

bool FXQDaResizer::endDrag() {
    (void)da_set_value(da::DA_OP_START,
                       Read(da::DA_OP_AREA_START) + Scaled(lower_, sectorsPerUnit));
    sendUpdate(CHANGE_ALL);
    return true;
}

void FXQDaResizer::drawBox(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    const FXRectangle r = FXQDaGraphLayout::Rect(x, y, w, h);
    if (cachedPicture != nullptr &&
        (cachedPicture->getWidth() != r.w || cachedPicture->getHeight() != r.h)) {
        dropPicture();
    }
    drawHolder(space.get(), dc, cachedPicture, font_, nullptr, isEnabled(), false, false, false,
               boxColor, r);
}
