// The cursors: saving, drawing, erasing and moving them on the screen, and the current cursor.
#include "graphics/cursor/gr_cursor.h"

#include <cstring>
#include <mutex>

#include "graphics/context/gr_plane.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/cursor/gr_move_split.h"
#include "graphics/screen/gr_display_facts.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

GrRect Offset(const GrRect& r, int32_t dx, int32_t dy) {
    return GrRect{r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy};
}

bool Overlap(const GrRect& a, const GrRect& b) {
    return !gr_move_split::Intersection(a, b).isEmpty();
}

}  // namespace

GrRect GrClipToScreen(const GrRect& rect) {
    GrRect r{std::max(rect.x1, 0), std::max(rect.y1, 0), std::min(rect.x2, GrScreenWidth()),
             std::min(rect.y2, GrScreenHeight())};
    // A rectangle wholly outside comes out of the clipping inverted; this gives it zero width
    // instead of a negative one. On a screen 64 wide, x from 70 to 80 is first clipped to 70 and
    // 64, then becomes 64 and 64.
    r.x1 = std::min(r.x1, r.x2);
    r.y1 = std::min(r.y1, r.y2);
    return r;
}

GrCursor::GrCursor(std::unique_ptr<GrImage> picture, std::unique_ptr<GrBitmap> mask, int32_t hotX,
                   int32_t hotY)
    : picture_(std::move(picture)), mask_(std::move(mask)), hotX_(hotX), hotY_(hotY) {
    composition_ = std::make_unique<GrImage>(picture_->width, picture_->height, 0);
    // Only the composition gets a context, because drawOnto draws into it; save_ is filled and
    // read by plain image copies. A null context here is what usable() reports.
    compositionContext_ = composition_->createContext();
    save_ = std::make_unique<GrImage>(picture_->width, picture_->height, 0);
}

GrCursor::~GrCursor() {
    // By now the derived part is gone, so an erase from here runs the base version. A kind with
    // its own erase has to retire in its own destructor; retired_ then turns this call into a
    // no-op.
    retire();
}

void GrCursor::retire() {
    const Lock lock(GrScreenLock());
    if (retired_) {
        return;
    }
    retired_ = true;
    GrCursorState& state = GrCursors();
    if (state.current == this) {
        remove();
        state.current = nullptr;
        state.drawn = false;
    }
}

GrRect GrCursor::rectangleAt(int32_t x, int32_t y) const {
    // Computed in 64 bits, since a position near the limits of int32_t minus the hot spot, or plus
    // the picture's size, could overflow.
    const int64_t left = int64_t{x} - hotX_;
    const int64_t top = int64_t{y} - hotY_;
    return gr_plane::ClampRect(left, top, left + picture_->width, top + picture_->height);
}

void GrCursor::erase(const GrRect& rect) {
    GrContext* screen = GrScreenContext();
    if (rect.isEmpty() || screen == nullptr) {
        return;
    }
    // The source offset is the distance from the picture's top left corner: at x 10 with hot spot
    // 3 the picture starts at 7, so a rectangle from 8 reads save_ from column 1. It depends on x_
    // and y_ still being the position at which the background was saved.
    screen->putImageDirect(rect, *save_, rect.x1 - x_ + hotX_, rect.y1 - y_ + hotY_);
}

void GrCursor::draw() {
    unclipped_ = rectangleAt(x_, y_);
    drawn_ = GrClipToScreen(unclipped_);
    GrContext* screen = GrScreenContext();
    if (drawn_.isEmpty() || screen == nullptr || compositionContext_ == nullptr) {
        overlap_ = GrRect{};
        return;
    }
    // The drawn rectangle's place in the picture (and in the buffers, of the picture's size).
    const int32_t px = drawn_.x1 - unclipped_.x1;
    const int32_t py = drawn_.y1 - unclipped_.y1;
    if (overlap_.isEmpty()) {
        // The background has to be read before the picture goes on, or a later erase would put the
        // cursor itself back.
        screen->getImageDirect(drawn_, *save_, px, py);
        drawOnto(*screen, drawn_, px, py);
        return;
    }
    // A move: the new background is the screen under the new pieces and, over the part both
    // rectangles share, what the old cursor had saved there.
    for (const GrRect& piece : newPieces_) {
        if (!piece.isEmpty()) {
            screen->getImageDirect(piece, *composition_, piece.x1 - unclipped_.x1,
                                   piece.y1 - unclipped_.y1);
        }
    }
    // x_, y_ and unclipped_ already describe the new place, so the old rectangle is rebuilt from
    // the position moveTo kept.
    const GrRect old = rectangleAt(previousX_, previousY_);
    // save_ still holds the old background here. For a 32 x 32 picture with hot spot 0 moving from
    // (10, 8) to (11, 9), the overlap (11, 9, 42, 40) is read from pixel (1, 1) of save_ and lands
    // at (0, 0) of the composition.
    compositionContext_->putImageDirect(Offset(overlap_, -unclipped_.x1, -unclipped_.y1), *save_,
                                        overlap_.x1 - old.x1, overlap_.y1 - old.y1);
    if (composition_->pixels != nullptr) {
        // Has to come before drawOnto, while the composition is still pure background. The plain
        // copy works because both buffers are made with the same size and options.
        std::memcpy(save_->pixels, composition_->pixels,
                    static_cast<size_t>(composition_->width) * composition_->height *
                        composition_->bytesPerPixel);
    }
    drawOnto(*compositionContext_, Offset(drawn_, -unclipped_.x1, -unclipped_.y1), px, py);
    // The whole new picture in one copy: no moment shows the cursor missing.
    screen->putImageDirect(drawn_, *composition_, px, py);
    // Ends the move, so that a later draw() outside moveTo saves the background afresh.
    overlap_ = GrRect{};
}

void GrCursor::moveTo(int32_t x, int32_t y) {
    previousX_ = x_;
    previousY_ = y_;
    const GrRect now = rectangleAt(x, y);
    // The composition needs the old picture's saved background: a removed cursor (drawn
    // rectangle reset) has none worth keeping.
    if (GrScreenDepth() != 4 && !drawn_.isEmpty() && Overlap(now, unclipped_)) {
        const GrMovePieces pieces = SplitMove(unclipped_, now);
        // If the shared part lies wholly off the screen, the clipped overlap is empty and draw()
        // takes its plain path; the old pieces then cover all that was visible.
        overlap_ = GrClipToScreen(pieces.overlap);
        for (int i = 0; i < 2; ++i) {
            oldPieces_[i] = GrClipToScreen(pieces.oldPieces[i]);
            newPieces_[i] = GrClipToScreen(pieces.newPieces[i]);
        }
        // Both erases must precede the change of x_ and y_ below, from which erase works out its
        // place in save_.
        erase(oldPieces_[0]);
        erase(oldPieces_[1]);
    } else {
        overlap_ = GrRect{};
        erase(drawn_);
    }
    x_ = x;
    y_ = y;
    draw();
}

void GrCursor::remove() {
    erase(drawn_);
    // With an empty rectangle a second remove() does nothing, and the next moveTo takes the plain
    // path.
    drawn_ = GrRect{};
}

void GrMaskedCursor::drawOnto(GrContext& context, const GrRect& rect, int32_t x, int32_t y) {
    if (mask_ != nullptr) {
        context.putMaskedImageDirect(rect, *picture_, *mask_, x, y);
    }
}

void GrAlphaCursor::drawOnto(GrContext& context, const GrRect& rect, int32_t x, int32_t y) {
    context.blendImageDirect(rect, *picture_, x, y, GrBlendOptions{1, 0, 0, 0});
}

std::unique_ptr<GrCursor> GrCreateCursor(std::unique_ptr<GrImage> picture,
                                         std::unique_ptr<GrBitmap> mask, int32_t hotX,
                                         int32_t hotY) {
    if (picture == nullptr) {
        return nullptr;
    }
    std::unique_ptr<GrCursor> cursor;
    // The mask is tested before the depth, so a picture without one gets an alpha cursor on the
    // planar screen too.
    if (mask == nullptr) {
        cursor = std::make_unique<GrAlphaCursor>(std::move(picture), nullptr, hotX, hotY);
    } else if (GrScreenDepth() >= 5) {
        cursor = std::make_unique<GrMaskedCursor>(std::move(picture), std::move(mask), hotX, hotY);
    } else {
        cursor = std::make_unique<GrMaskedCursor4>(std::move(picture), std::move(mask), hotX, hotY);
    }
    if (!cursor->usable()) {
        return nullptr;
    }
    return cursor;
}

void GrSetCursor(GrCursor* cursor) {
    const Lock lock(GrScreenLock());
    GrCursorState& state = GrCursors();
    GrCursor* old = state.current;
    if (cursor == old) {
        return;
    }
    if (cursor != nullptr) {
        if (old != nullptr) {
            cursor->setPosition(old->x(), old->y());
        } else {
            cursor->setPosition(GrScreenWidth() / 2, GrScreenHeight() / 2);
        }
    }
    // True only if the count was 0, that is, if no drawing had hidden the cursor. The raised count
    // is given back at the end.
    const bool shown = state.hideCount++ == 0;
    // Drawing in progress may have left the old cursor on the screen (it takes the cursor off
    // only where it draws): its picture would stay there for good once it is no longer current.
    if (old != nullptr) {
        old->remove();
    }
    state.drawn = false;
    state.current = cursor;
    if (shown && cursor != nullptr) {
        cursor->draw();
        state.drawn = true;
    }
    --state.hideCount;
}

void GrMoveCursor(GrCursor* cursor, int32_t x, int32_t y) {
    const Lock lock(GrScreenLock());
    // A move while the cursor is hidden is dropped, not remembered: the cursor's position stays as
    // it was.
    if (cursor != nullptr && GrCursors().hideCount == 0) {
        cursor->moveTo(x, y);
    }
}

void GrDrawCursorOn(GrContext& context, const GrRect& rect, int32_t x, int32_t y) {
    const Lock lock(GrScreenLock());
    if (GrCursor* current = GrCursors().current) {
        // Calls drawOnto alone, so the cursor's saved background, position and drawn rectangle
        // stay untouched.
        current->drawOnto(context, rect, x, y);
    }
}
