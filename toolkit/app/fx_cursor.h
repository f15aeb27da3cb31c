// FXCursor as far as windows read it: a cursor's graphics-layer cursor with `create` and
// `makeCurrent`. Making cursors from pictures comes later. (Fonts are in fx_font.h.)
#pragma once

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_id.h"

class FXCursor : public FXId {
public:
    FXCursor(FXApp* app, GrCursor* cursor) : FXId(app), cursor_(cursor) {}

    void create() override { xid_ = cursor_; }
    void destroy() override { xid_ = nullptr; }
    // Makes the cursor the screen's pointer.
    void makeCurrent() { GrSetCursor(static_cast<GrCursor*>(xid_)); }

private:
    GrCursor* cursor_;
};
