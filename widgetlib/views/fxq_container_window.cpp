#include "widgetlib/views/fxq_container_window.h"

#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"

namespace {

const FXMapEntry FXQContainerWindowMap[] = {
    FXMAPFUNC(SEL_RESOURCES_CHANGED, 0, FXQContainerWindow::onResourcesChanged),
};

}  // namespace

FXIMPLEMENT(FXQContainerWindow, FXScrollArea, FXQContainerWindowMap,
            ARRAYNUMBER(FXQContainerWindowMap))

FXQContainerWindow::FXQContainerWindow() {
    root.window = this;
}

FXQContainerWindow::FXQContainerWindow(FXComposite* parent, uint32_t options)
    : FXScrollArea(parent, options, 0, 0, 0, 0) {
    root.window = this;
    setFlags(FLAG_SHOWN);
}

FXQContainerWindow::~FXQContainerWindow() {
    // The items may still ask the window for things while they go (their destructors run
    // here, with the window whole), so the tree is emptied before the members and the scroll
    // area are.
    while (!root.children.empty()) {
        FXQTerminal* child = root.children.front();
        root.children.pop_front();
        child->parent = nullptr;
        delete child;
    }
}

void FXQContainerWindow::create() {
    FXScrollArea::create();
    root.create();
}

void FXQContainerWindow::destroy() {
    root.destroy();
    FXScrollArea::destroy();
}

void FXQContainerWindow::layout() {
    FXScrollArea::layout();
    root.position(0, 0, getWidth(), getHeight());
    clearFlags(FLAG_DIRTY);
}

int32_t FXQContainerWindow::getDefaultWidth() {
    return FXScrollArea::getDefaultWidth();
}

int32_t FXQContainerWindow::getDefaultHeight(int32_t width) {
    return FXScrollArea::getDefaultHeight(width);
}

void FXQContainerWindow::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setOrigin(pos_x, pos_y);
    // The content rectangle is 32-bit: scrolled far down, its place passes the 16-bit range.
    FXQRect content = Widen(rectangle);
    content.x -= pos_x;
    content.y -= pos_y;
    FXRegion pending;
    dc->getClipRegion(pending);
    root.draw(dc, content, pending);
}

FXQTerminal* FXQContainerWindow::findItemAt(int32_t x, int32_t y) {
    return root.findItemAt(x - pos_x, y - pos_y);
}

void FXQContainerWindow::contentToView(FXQPoint& point) const {
    point.x += pos_x;
    point.y += pos_y;
}

void FXQContainerWindow::viewToContent(FXQPoint& point) const {
    point.x -= pos_x;
    point.y -= pos_y;
}

bool FXQContainerWindow::hasBackgroundImage() {
    return false;
}

void FXQContainerWindow::drawBackground(FXDC* dc, const FXQRect& r) {
    // The container has just set the foreground to the same colour.
    dc->setBackground(getBackColor());
    dc->fillRectangle(r.x, r.y, r.w, r.h);
}

int32_t FXQContainerWindow::onResourcesChanged(FXObject* sender, FXSelector selector,
                                               void* argument) {
    for (FXQTerminal* child : root.children) {
        child->markLayout();
    }
    return FXWindow::onResourcesChanged(sender, selector, argument);
}
