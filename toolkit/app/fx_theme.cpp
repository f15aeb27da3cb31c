/*
 * Gives the fallback answers of the pluggable look, which derived themes override one by one. The
 * versions that return false leave their output arguments unwritten and draw nothing, so a caller
 * must test the result before using a size, colour or region. They keep no state, so they may be
 * called in any order.
 */
#include "toolkit/app/fx_theme.h"

bool FXTheme::getSystemColor(FXColor&, int32_t) {
    return false;
}
bool FXTheme::drawHeader(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::getMDIChildMetrics(FXWindow*, int32_t&) {
    return false;
}
bool FXTheme::getMDIChildBorder(FXWindow*, int32_t&) {
    return false;
}
// The region stays exactly as the caller passed it, neither emptied nor filled.
bool FXTheme::getMDIChildShape(FXWindow*, FXRegion&) {
    return false;
}
bool FXTheme::drawMDIChild(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::layoutMDIChild(FXWindow*) {
    return false;
}
bool FXTheme::getMDIButtonWidth(FXWindow*, int32_t&) {
    return false;
}
bool FXTheme::getMDIButtonHeight(FXWindow*, int32_t&) {
    return false;
}
bool FXTheme::drawMDIButton(FXDC*, FXWindow*, int32_t) {
    return false;
}
bool FXTheme::drawMDIWindowButton(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::getCheckBoxSize(int32_t&, int32_t) {
    return false;
}
bool FXTheme::drawCheckButton(FXDC*, FXWindow*, int32_t, bool) {
    return false;
}
// The one metric answered here: the size is written before true is returned, so the caller can use
// it at once. An override that returns true must store a size as well.
bool FXTheme::getScrollbarSize(int32_t& size) {
    size = 15;
    return true;
}
bool FXTheme::drawScrollbar(FXDC*, FXWindow*, uint32_t, int32_t, int32_t) {
    return false;
}
bool FXTheme::drawRootMDIClient(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::drawDragCorner(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::drawProgressBar(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::updateProgressBar(FXWindow*, uint32_t, uint32_t) {
    return false;
}
bool FXTheme::drawTextField(FXDC*, const FXRectangle&) {
    return false;
}
bool FXTheme::drawMenuButton(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::drawSpinner(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::drawSlider(FXDC*, const FXRectangle&, FXWindow*) {
    return false;
}
bool FXTheme::drawFrame(FXDC*, FXWindow*) {
    return false;
}
bool FXTheme::isHotTracking(int32_t) {
    return false;
}
bool FXTheme::drawMenuTitle(FXDC*, FXWindow*) {
    return false;
}
