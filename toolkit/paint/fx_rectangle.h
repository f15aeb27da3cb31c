// FXRectangle and FXPoint: signed 16-bit rectangles (x, y, width, height) and points, for clip
// rectangles, damaged areas and drawing arguments. A rectangle is empty when its width or
// height is zero or negative. Arithmetic is on 16-bit values: results wrap as 16-bit fields do.
#pragma once

#include <cstdint>

class FXStream;

struct FXPoint {
    int16_t x = 0;
    int16_t y = 0;
};

struct FXRectangle {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;

    bool empty() const { return w <= 0 || h <= 0; }

    // Each grows the rectangle on every side (by d, by dx and dy, or by each side's own amount)
    // and returns it; shrink does the opposite.
    FXRectangle& grow(int16_t d);
    FXRectangle& grow(int16_t dx, int16_t dy);
    FXRectangle& grow(int16_t left, int16_t right, int16_t top, int16_t bottom);
    FXRectangle& shrink(int16_t d);
    FXRectangle& shrink(int16_t dx, int16_t dy);
    FXRectangle& shrink(int16_t left, int16_t right, int16_t top, int16_t bottom);

    // Union in place: an empty other changes nothing, an empty this becomes the other, otherwise
    // the bounding box of both.
    FXRectangle& operator+=(const FXRectangle& other);
    // Intersection in place; when nothing is left all four fields become 0.
    FXRectangle& operator*=(const FXRectangle& other);
    FXRectangle& intersect(const FXRectangle& other) { return *this *= other; }
    // The two overlap (touching edges do not).
    bool overlap(const FXRectangle& other) const;
};

// The bounding box, without the emptiness rules of +=.
FXRectangle operator+(const FXRectangle& a, const FXRectangle& b);
// The overlap, without the zeroing of *= (its width or height may be zero or negative).
FXRectangle operator*(const FXRectangle& a, const FXRectangle& b);

// The empty rectangle that the painting entry points pass to mean the whole drawable.
inline constexpr FXRectangle fxEmptyRectangle{};

// The stream form: x, y, w, h as 16-bit values.
FXStream& operator<<(FXStream& store, const FXRectangle& rectangle);
FXStream& operator>>(FXStream& store, FXRectangle& rectangle);
