// GrRegion: a set of pixels kept as horizontal bands, each band a sorted list of horizontal spans.
// It is the area type of the graphics layer: clip areas, window shapes and visible areas, the
// screen's painted area and the areas over which the mouse cursor is hidden.
//
// What every operation keeps:
// - bands are sorted by top, do not overlap and follow one another without gaps (a vertical gap
//   inside the region is an empty band);
// - within a band, spans are sorted by x1 and do not overlap (spans that only touch may stay
//   apart);
// - two consecutive bands never hold equal span lists (the later one is folded into the earlier);
// - the region is empty when no band holds a span; empty bands may remain at either end.
//
// Union, subtraction and intersection rewrite the band array in place in one pass over both band
// lists. Arrays grow by 10 entries and are kept for reuse; bands past the used count keep their
// span arrays. Regions are not synchronised: a region is used by one thread at a time. The
// rectangle forms of union, subtraction and intersection load the rectangle into a temporary
// region of the calling thread, so threads that combine regions of their own need no lock. An
// operation that cannot get memory ends the program: a half-rewritten band list is unusable.
#pragma once

#include <cstdint>

#include "graphics/region/gr_rect.h"

// x1 <= x < x2.
struct GrSpan {
    int32_t x1 = 0;
    int32_t x2 = 0;
};

struct GrSpanList {
    GrSpan* spans = nullptr;  // owned
    int32_t count = 0;
    int32_t capacity = 0;
};

// top <= y < bottom.
struct GrBand {
    int32_t top = 0;
    int32_t bottom = 0;
    GrSpanList list;
};

class GrRegion {
public:
    // An empty region without arrays.
    GrRegion() noexcept = default;
    // Empty for an empty rectangle, else one band with one span.
    explicit GrRegion(const GrRect& rect) noexcept;
    GrRegion(const GrRegion& other) noexcept;
    ~GrRegion();

    // Deep copy of the other region's used bands; assigning a region to itself does nothing.
    GrRegion& operator=(const GrRegion& other) noexcept;

    // Frees every array; the region is empty and can be used again.
    void clear() noexcept;
    // The region becomes the rectangle, or empty for an empty one; the arrays are reused.
    void setRect(const GrRect& rect) noexcept;

    [[nodiscard]] bool isEmpty() const noexcept;
    [[nodiscard]] bool contains(int32_t x, int32_t y) const noexcept;
    // The band that holds row y (it may have no spans), or null when y lies outside every band.
    [[nodiscard]] const GrBand* bandAt(int32_t y) const noexcept;
    void offset(int32_t dx, int32_t dy) noexcept;
    // The smallest rectangle around the region; all four values 0 when it is empty.
    void bounds(GrRect& out) const noexcept;
    // x1 of the first span and top of the first band that holds spans; (0, 0) when empty.
    void firstPoint(int32_t& x, int32_t& y) const noexcept;

    void unite(const GrRegion& other) noexcept;
    void unite(const GrRect& rect) noexcept;
    void subtract(const GrRegion& other) noexcept;
    void subtract(const GrRect& rect) noexcept;
    void intersect(const GrRegion& other) noexcept;
    // An empty rectangle makes the region empty.
    void intersect(const GrRect& rect) noexcept;

    // The band list, for the code that walks a region's spans (drawing, clipping).
    [[nodiscard]] const GrBand* bands() const noexcept { return bands_; }
    [[nodiscard]] int32_t bandCount() const noexcept { return count_; }
    [[nodiscard]] int32_t bandCapacity() const noexcept { return capacity_; }

private:
    struct TemporaryTag {};
    // The calling thread's temporary rectangle region: one band and one span of room.
    explicit GrRegion(TemporaryTag) noexcept;
    static GrRegion& temporary() noexcept;

    GrBand* bands_ = nullptr;  // owned, capacity_ entries
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};
