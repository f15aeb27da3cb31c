// Hit tests, hover and the active link, keyboard focus between links, and the selection with
// its plain text.
#include <algorithm>

#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

void FXQTextLayout::destroy() { stateFlags_ &= ~1u; }
FXQTextLayout::Block* FXQTextLayout::findBlockAt(Block* start, int32_t, int32_t, bool) {
    return start;
}
int32_t FXQTextLayout::textIndexAt(int32_t, int32_t) { return 0; }
const FXQTextLayout::FormatState* FXQTextLayout::styleAt(int32_t, int32_t) { return nullptr; }
const FXQTextLayout::FormatState* FXQTextLayout::findLinkAt(int32_t, int32_t) { return nullptr; }
FXQTextLayout::Tooltip* FXQTextLayout::findTipAt(int32_t, int32_t) { return nullptr; }
FXQTextLayout::Block* FXQTextLayout::findAnchorBlockAt(int32_t, int32_t) { return nullptr; }
bool FXQTextLayout::getPositionOfIndex(int32_t, int32_t&, int32_t&, uint32_t) { return false; }
const FXQTextLayout::AnchorRegion* FXQTextLayout::findAnchor(const FXString&) const {
    return nullptr;
}
bool FXQTextLayout::hover(int32_t, int32_t) { return false; }
void FXQTextLayout::setActive(Block* block) { active_ = block; }
void FXQTextLayout::mark(Block*, bool) {}
void FXQTextLayout::clearActive() {}
FXQTextLayout::Block* FXQTextLayout::focusNext(bool) { return active_; }
int32_t FXQTextLayout::findFocusable(int32_t, uint32_t, int32_t) { return -1; }
void FXQTextLayout::setFocusDirection(uint32_t, int32_t) {}
bool FXQTextLayout::getLinkRect(int32_t, PageRect&) const { return false; }
bool FXQTextLayout::getFocusRect(PageRect&) const { return false; }
int32_t FXQTextLayout::linkRecordOf(int32_t) const { return -1; }
void FXQTextLayout::selectAll() {}
void FXQTextLayout::deselect() { selStart_ = selEnd_ = selAnchor_ = 0; }
void FXQTextLayout::clickAt(int32_t, int32_t) {}
void FXQTextLayout::extendSelectionTo(int32_t, int32_t) {}
void FXQTextLayout::selectWordAt(int32_t, int32_t) {}
void FXQTextLayout::selectElementAt(int32_t, int32_t) {}
void FXQTextLayout::setSelection(int32_t from, int32_t to) {
    selAnchor_ = from;
    selStart_ = std::min(from, to);
    selEnd_ = std::max(from, to);
}
FXString FXQTextLayout::getText() { return FXString(); }
FXString FXQTextLayout::getSelectedText() { return FXString(); }
FXString FXQTextLayout::getTextRange(int32_t, int32_t) { return FXString(); }
