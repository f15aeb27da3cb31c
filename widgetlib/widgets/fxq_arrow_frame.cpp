/*
 * Builds a strip from a tab and a content frame, with the strip as target of its own tab's
 * command, which it merely acknowledges. The tab acts on its neighbour, so the constructor creates
 * the tab first and the content right after it. Both paint routes of the tab lay down its back
 * colour and then share the base class's default drawing.
 */
#include "widgetlib/widgets/fxq_arrow_frame.h"

#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"

namespace {

// The strip: a line frame that fills horizontally, spacings of 4.
constexpr uint32_t kArrowFrameOptions = FRAME_LINE | LAYOUT_FILL_X;
constexpr int32_t kSpacing = 4;
// The tab: raised, on the left side.
constexpr uint32_t kTabOptions = FRAME_RAISED | LAYOUT_SIDE_LEFT;
// The tab's command to the strip.
constexpr uint32_t kTabMessage = ID_COLLAPSE;

const FXMapEntry FXQArrowFrameMap[] = {
    FXMAPFUNC(SEL_COMMAND, kTabMessage, FXQArrowFrame::onCmdTab),
};

}  // namespace

FXIMPLEMENT(FXQFrameToolbarTab, FXToolbarTab, nullptr, 0)

FXQFrameToolbarTab::FXQFrameToolbarTab(FXComposite* parent, FXObject* target, uint32_t selector,
                                       uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXToolbarTab(parent, target, selector, options, x, y, w, h) {}

FXQFrameToolbarTab::~FXQFrameToolbarTab() = default;

void FXQFrameToolbarTab::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    FXToolbarTab::drawDefault(dc, rectangle);
}

void FXQFrameToolbarTab::draw(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    // The base drawDefault is named explicitly, so the tab looks the same by either route, and the
    // override above is not entered, which would fill the rectangle a second time.
    FXToolbarTab::drawDefault(dc, rectangle);
}

FXIMPLEMENT(FXQArrowFrame, FXHorizontalFrame, FXQArrowFrameMap, ARRAYNUMBER(FXQArrowFrameMap))

FXQArrowFrame::FXQArrowFrame(FXWindow* parent)
    : FXHorizontalFrame(parent, kArrowFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0, kSpacing, kSpacing) {
    auto* tab = new FXQFrameToolbarTab(this, this, kTabMessage, kTabOptions, 0, 0, 0, 0);
    content =
        new FXHorizontalFrame(this, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, kSpacing, kSpacing);
    // Packers start hidden; the content starts shown, so that the tab starts expanded.
    content->show();
    // The colour is copied once, here; nothing in this class passes a later change of the strip's
    // back colour on to the tab.
    tab->setBackColor(getBackColor());
}

FXQArrowFrame::~FXQArrowFrame() = default;

int32_t FXQArrowFrame::onCmdTab(FXObject*, FXSelector, void*) {
    return 1;
}
