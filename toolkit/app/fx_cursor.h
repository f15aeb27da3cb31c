// FXCursor and FXFont as far as windows and drawing read them: a cursor's graphics-layer cursor
// with `create` and `makeCurrent`, a font's graphics-layer font. Making them from pictures and
// font descriptions comes later.
#pragma once

#include "graphics/cursor/gr_cursor.h"
#include "graphics/font/gr_font.h"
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

class FXFont : public FXId {
public:
    FXFont(FXApp* app, GrFont* font) : FXId(app), font_(font) {}

    void create() override { xid_ = font_; }
    GrFont* font() const { return static_cast<GrFont*>(xid_); }

private:
    GrFont* font_;
};
