/*
 * The message map routes a right button press to the handler, which hands sender, selector and
 * argument on unchanged. The panel pointer starts out null, so it is tested before the call.
 */
#include "app/shell/fxq_scripts_frame_header.h"

#include "widgetlib/explorer/fxq_explorer_toolbar.h"

namespace {

const FXMapEntry FXQScriptsFrameHeaderMap[] = {
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXQScriptsFrameHeader::onRightBtnPress),
};

}  // namespace

FXIMPLEMENT(FXQScriptsFrameHeader, FXHorizontalFrame, FXQScriptsFrameHeaderMap,
            ARRAYNUMBER(FXQScriptsFrameHeaderMap))

int32_t FXQScriptsFrameHeader::onRightBtnPress(FXObject* sender, FXSelector selector,
                                               void* argument) {
    return panel != nullptr ? panel->onRightBtnPress(sender, selector, argument) : 0;
}
