// The mouse cursor: a picture whose hot spot sits at the pointer position. Before it draws, the
// cursor saves the screen under itself, and it restores that when it is removed; it moves
// without flicker by composing the new picture off screen and copying it to the screen in one
// piece. GrMaskedCursor draws its picture through a one-bit mask, GrAlphaCursor blends it
// through its alpha plane; the 16-colour planar screen has a masked cursor of its own that keeps
// its save area in video memory.
//
// The cursors draw on the display's screen context with its unclipped operations; everything
// here runs under the screen lock (GrScreenLock), since the mouse reader moves the current
// cursor from its own thread.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/context/gr_context.h"
#include "graphics/image/gr_bitmap.h"
#include "graphics/image/gr_image.h"
#include "graphics/region/gr_rect.h"

class GrCursor {
public:
    // Takes the picture and mask; allocates the composition buffer (with its context) and the
    // save buffer, each of the picture's size in the screen's format.
    GrCursor(std::unique_ptr<GrImage> picture, std::unique_ptr<GrBitmap> mask, int32_t hotX,
             int32_t hotY);
    // The current cursor is taken off the screen first and the program is left without one.
    virtual ~GrCursor();
    GrCursor(const GrCursor&) = delete;
    GrCursor& operator=(const GrCursor&) = delete;

    // The picture onto the context over `rect` (in the context's surface coordinates), from the
    // picture's pixel (x, y) on.
    virtual void drawOnto(GrContext& context, const GrRect& rect, int32_t x, int32_t y) = 0;
    // Puts back the saved screen over `rect`, a part of the drawn rectangle.
    virtual void erase(const GrRect& rect);
    // Draws the cursor at its position: by the save-and-draw path, or, while a move is in
    // progress, through the composition buffer.
    virtual void draw();

    // Moves the drawn cursor to (x, y): only the parts of the old rectangle that the new one does
    // not cover are erased, then it is drawn there (the planar screen erases it whole).
    void moveTo(int32_t x, int32_t y);
    // Erases the drawn rectangle and marks the cursor removed (drawn rectangle (0, 0, 0, 0)).
    void remove();

    // The rectangle of the picture with its hot spot at (x, y).
    [[nodiscard]] GrRect rectangleAt(int32_t x, int32_t y) const;

    [[nodiscard]] const GrImage& picture() const { return *picture_; }
    [[nodiscard]] const GrBitmap* mask() const { return mask_.get(); }
    [[nodiscard]] int32_t hotX() const { return hotX_; }
    [[nodiscard]] int32_t hotY() const { return hotY_; }
    [[nodiscard]] int32_t x() const { return x_; }
    [[nodiscard]] int32_t y() const { return y_; }
    // Where the cursor will be drawn next.
    void setPosition(int32_t x, int32_t y) {
        x_ = x;
        y_ = y;
    }
    // The screen rectangle it covers, clipped to the screen; (0, 0, 0, 0) when removed.
    [[nodiscard]] const GrRect& drawnRect() const { return drawn_; }
    // False when the buffers could not be made (no display, or a format without contexts).
    [[nodiscard]] bool usable() const { return compositionContext_ != nullptr; }

protected:
    // Leaves the screen and the current-cursor slot, once; a kind that replaces erase calls it
    // from its own destructor, while its erase still exists.
    void retire();

    std::unique_ptr<GrImage> picture_;
    std::unique_ptr<GrBitmap> mask_;
    int32_t hotX_;
    int32_t hotY_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t previousX_ = 0;
    int32_t previousY_ = 0;
    GrRect drawn_;
    GrRect unclipped_;
    // Old and new rectangle in common while a move is in progress; empty otherwise.
    GrRect overlap_;
    // The parts of the old rectangle outside the new one (a full-width horizontal strip and a
    // vertical strip), and of the new one outside the old.
    GrRect oldPieces_[2];
    GrRect newPieces_[2];
    std::unique_ptr<GrImage> composition_;
    std::unique_ptr<GrContextI> compositionContext_;
    // The screen under the cursor.
    std::unique_ptr<GrImage> save_;

private:
    bool retired_ = false;
};

// Copies the picture where the mask bit is set.
class GrMaskedCursor : public GrCursor {
public:
    using GrCursor::GrCursor;
    void drawOnto(GrContext& context, const GrRect& rect, int32_t x, int32_t y) override;
};

// The masked cursor of the 16-colour planar screen. The screen under it is kept in video memory
// just after the visible rows (framebuffer address + line length x height), its rows one after
// another, each of the whole bytes the cursor touches; it is moved there and back through the
// latches (write mode 1), and the drawn rectangle is widened to those whole bytes. When the save
// area does not fit in the framebuffer's memory after the rows, the cursor is not drawn.
class GrMaskedCursor4 : public GrMaskedCursor {
public:
    using GrMaskedCursor::GrMaskedCursor;
    ~GrMaskedCursor4() override;
    void erase(const GrRect& rect) override;
    void draw() override;

private:
    // The widened rectangle whose bytes the save area holds, and its bytes per row.
    GrRect saved_;
    int32_t savedRowBytes_ = 0;
};

// Blends the picture over what is there through its alpha plane.
class GrAlphaCursor : public GrCursor {
public:
    using GrCursor::GrCursor;
    void drawOnto(GrContext& context, const GrRect& rect, int32_t x, int32_t y) override;
};

// The rectangle clipped to the screen: x1 and y1 raised to 0, x2 and y2 lowered to the width and
// height, then x1 lowered to x2 and y1 to y2.
[[nodiscard]] GrRect GrClipToScreen(const GrRect& rect);

// A cursor for the picture: without a mask an alpha cursor, with one a masked cursor (the planar
// screen's below 5 bits of depth). The cursor owns picture and mask from then on. Null when no
// cursor can be made: no picture, or no open display of a format with image contexts.
[[nodiscard]] std::unique_ptr<GrCursor> GrCreateCursor(std::unique_ptr<GrImage> picture,
                                                       std::unique_ptr<GrBitmap> mask, int32_t hotX,
                                                       int32_t hotY);

// Makes the cursor (or none) the current mouse cursor, at the old one's position or the screen
// centre. While drawing is in progress (the cursor hidden) the old cursor is only taken off the
// screen and the new one appears when the drawing ends.
void GrSetCursor(GrCursor* cursor);

// Moves the cursor to (x, y) while it is shown; called by the mouse reader.
void GrMoveCursor(GrCursor* cursor, int32_t x, int32_t y);

// Draws the current cursor's picture into any context, from its pixel (x, y) over `rect`.
void GrDrawCursorOn(GrContext& context, const GrRect& rect, int32_t x, int32_t y);
