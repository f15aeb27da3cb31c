// FXCursor: a mouse cursor, either one of the stock shapes (pictures drawn in four colours) or a
// custom cursor of a source and a mask bitmap of at most 32 x 32 pixels; creating it makes the
// graphics layer's cursor, and makeCurrent makes that the mouse pointer. FXPNGCursor is a
// full-colour cursor whose RGBA picture comes from PNG data and is blended through its alpha;
// on a 16-colour screen it shows its fallback stock shape instead.
//
// Bitmaps are rows of (width + 7) / 8 bytes, pixel i of a row in bit i mod 8 of byte i / 8.
#pragma once

#include <cstdint>

#include "graphics/cursor/gr_cursor.h"
#include "toolkit/app/fx_id.h"

// Stock shapes. 1 and 2 are both the arrow; numbers above 12 give the arrow too.
inline constexpr uint8_t CURSOR_ARROW = 1;
inline constexpr uint8_t CURSOR_RARROW = 2;
inline constexpr uint8_t CURSOR_IBEAM = 3;
inline constexpr uint8_t CURSOR_WATCH = 4;
inline constexpr uint8_t CURSOR_CROSS = 5;
inline constexpr uint8_t CURSOR_UPDOWN = 6;
inline constexpr uint8_t CURSOR_LEFTRIGHT = 7;
inline constexpr uint8_t CURSOR_MOVE = 8;
inline constexpr uint8_t CURSOR_NOT_ALLOWED = 9;
inline constexpr uint8_t CURSOR_DIAGONAL_UP = 10;    // top right to bottom left
inline constexpr uint8_t CURSOR_DIAGONAL_DOWN = 11;  // top left to bottom right
inline constexpr uint8_t CURSOR_HOURGLASS = 12;

// The largest custom cursor.
inline constexpr int32_t kCursorMostSide = 32;

// A stock shape's picture: rows of characters, '#' black, '%' gray, '*' light gray, '+' white
// (each of these sets the mask), anything else transparent.
struct FXCursorPicture {
    const char* const* rows;
    int32_t width;
    int32_t height;
    int32_t hotX;
    int32_t hotY;
};
// The picture of a stock shape (1 is drawn as 2; above 12 the arrow).
const FXCursorPicture& fxcursorpicture(uint8_t shape);

class FXCursor : public FXId {
    FXDECLARE(FXCursor)
public:
    // A stock shape: no bitmaps, size 0, hot spot (-1, -1).
    FXCursor(FXApp* app, uint8_t shape);
    // A custom cursor over the caller's bitmaps (not owned).
    FXCursor(FXApp* app, const uint8_t* source, const uint8_t* mask, int32_t w, int32_t h,
             int32_t hotX, int32_t hotY);
    ~FXCursor() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    virtual void savePixels(FXStream& store) const;
    virtual void loadPixels(FXStream& store);
    // Makes the cursor the mouse pointer.
    virtual void makeCurrent();

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getHotX() const { return hotX_; }
    int32_t getHotY() const { return hotY_; }
    uint8_t getStockShape() const { return shape_; }
    const uint8_t* getSource() const { return source_; }
    const uint8_t* getMask() const { return mask_; }
    bool isOwned() const { return owned_; }
    // The graphics-layer cursor; null while not created.
    GrCursor* cursor() const { return static_cast<GrCursor*>(xid_); }
    bool created() const { return xid_ != nullptr; }

protected:
    FXCursor() = default;
    // Makes the graphics layer's cursor from the stock shape or the bitmaps (fatal on failure).
    void createMasked();
    // Frees owned bitmaps.
    void freeBitmaps();

    uint8_t* source_ = nullptr;
    uint8_t* mask_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t hotX_ = -1;
    int32_t hotY_ = -1;
    uint8_t shape_ = 0;
    bool owned_ = false;
};

class FXPNGCursor : public FXCursor {
    FXDECLARE(FXPNGCursor)
public:
    // Built-in PNG data (the caller guarantees a whole picture).
    FXPNGCursor(FXApp* app, const uint8_t* data, uint8_t fallback = CURSOR_ARROW, int32_t hotX = 0,
                int32_t hotY = 0);
    // PNG data of `size` bytes from anywhere else.
    FXPNGCursor(FXApp* app, const uint8_t* data, uint32_t size, uint8_t fallback, int32_t hotX,
                int32_t hotY);
    ~FXPNGCursor() override;

    // Alpha-blended from the RGBA picture at 5 bits of depth and more, else the fallback shape.
    void create() override;

protected:
    FXPNGCursor() = default;
};
