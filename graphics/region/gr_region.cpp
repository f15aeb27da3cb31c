// GrRegion: construction, copies, queries, offsets and the rectangle forms of the set operations.
#include "graphics/region/gr_region.h"

#include <algorithm>

#include "graphics/region/region_arrays.h"

using namespace gr_region_detail;

namespace {

// A region made from a rectangle starts with room for this many bands and spans.
constexpr int32_t kRectCapacity = 10;

}  // namespace

GrRegion::GrRegion(const GrRect& rect) noexcept {
    setRect(rect);
}

// The member initialisers have already made this region empty, so the assignment finds no old
// arrays to mistake for its own.
GrRegion::GrRegion(const GrRegion& other) noexcept {
    *this = other;
}

GrRegion::GrRegion(TemporaryTag) noexcept {
    // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): failing, it ends the program
    bands_ = new GrBand[1]();
    // A nonzero capacity makes setRect reuse this one band instead of allocating kRectCapacity of
    // them.
    capacity_ = 1;
    // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): failing, it ends the program
    bands_[0].list.spans = new GrSpan[1]();
    bands_[0].list.capacity = 1;
}

GrRegion::~GrRegion() {
    clear();
}

GrRegion& GrRegion::temporary() noexcept {
    // One per thread: worker threads combine regions of their own while the GUI thread does.
    static thread_local GrRegion region{TemporaryTag{}};
    return region;
}

void GrRegion::clear() noexcept {
    // Runs to capacity_, not count_, because bands past the used count still own span arrays.
    for (int32_t i = 0; i < capacity_; ++i) {
        FreeSpans(bands_[i].list);
    }
    delete[] bands_;
    bands_ = nullptr;
    count_ = 0;
    // Zero capacity is what tells setRect to allocate again.
    capacity_ = 0;
}

GrRegion& GrRegion::operator=(const GrRegion& other) noexcept {
    if (&other == this) {
        return *this;
    }
    // The band array only grows here; a larger one is kept when the other region is smaller.
    if (capacity_ < other.capacity_) {
        bands_ = Reallocate(bands_, capacity_, other.capacity_);
        capacity_ = other.capacity_;
    }
    for (int32_t i = 0; i < other.count_; ++i) {
        GrBand& to = bands_[i];
        const GrBand& from = other.bands_[i];
        // The old spans are about to be overwritten, so a short array is replaced rather than
        // grown with its contents.
        if (to.list.capacity < from.list.capacity) {
            delete[] to.list.spans;
            // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): failing, it ends the program
            to.list.spans = new GrSpan[from.list.capacity]();
            to.list.capacity = from.list.capacity;
        }
        CopySpans(to.list, from.list);
        to.top = from.top;
        to.bottom = from.bottom;
    }
    count_ = other.count_;
    return *this;
}

void GrRegion::setRect(const GrRect& rect) noexcept {
    if (rect.isEmpty()) {
        // Only the count drops; the arrays stay for the next use.
        count_ = 0;
        return;
    }
    if (capacity_ == 0) {
        // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): failing, it ends the program
        bands_ = new GrBand[kRectCapacity]();
        capacity_ = kRectCapacity;
    }
    SetSingleSpan(bands_[0].list, rect.x1, rect.x2, kRectCapacity);
    bands_[0].top = rect.y1;
    bands_[0].bottom = rect.y2;
    count_ = 1;
}

bool GrRegion::isEmpty() const noexcept {
    // A nonzero count_ is not enough to go by, as all the bands may be without spans.
    for (int32_t i = 0; i < count_; ++i) {
        if (bands_[i].list.count > 0) {
            return false;
        }
    }
    return true;
}

bool GrRegion::contains(int32_t x, int32_t y) const noexcept {
    const GrBand* band = bandAt(y);
    if (band == nullptr) {
        return false;
    }
    const GrSpan* spans = band->list.spans;
    // Finds the first span that starts right of x, so only the one before it can hold x. With
    // spans [2,5) and [8,10), x = 4 leads to [2,5) and is inside; x = 5 leads to the same span but
    // fails 5 < 5.
    const GrSpan* span = std::upper_bound(spans, spans + band->list.count, x,
                                          [](int32_t v, const GrSpan& s) { return v < s.x1; });
    return span != spans && x < (span - 1)->x2;
}

const GrBand* GrRegion::bandAt(int32_t y) const noexcept {
    // The last band whose top is at most y, when y lies above its bottom.
    const GrBand* first = bands_;
    const GrBand* band = std::upper_bound(first, first + count_, y,
                                          [](int32_t v, const GrBand& b) { return v < b.top; });
    // The first test must come first: it keeps band - 1 inside the array, and also covers a region
    // without bands.
    if (band == first || y >= (band - 1)->bottom) {
        return nullptr;
    }
    return band - 1;
}

void GrRegion::offset(int32_t dx, int32_t dy) noexcept {
    if (dx == 0 && dy == 0) {
        return;
    }
    // Every used band moves by the same amount, empty ones included, so order, adjacency and the
    // folding of equal neighbours stay as they were.
    for (int32_t i = 0; i < count_; ++i) {
        GrBand& band = bands_[i];
        band.top += dy;
        band.bottom += dy;
        for (int32_t k = 0; k < band.list.count; ++k) {
            band.list.spans[k].x1 += dx;
            band.list.spans[k].x2 += dx;
        }
    }
}

void GrRegion::bounds(GrRect& out) const noexcept {
    out = GrRect{};
    bool found = false;
    for (int32_t i = 0; i < count_; ++i) {
        const GrBand& band = bands_[i];
        // Empty bands may stand at either end and would otherwise stretch the top or bottom.
        if (band.list.count == 0) {
            continue;
        }
        // Spans are sorted and do not overlap, so the first and last give the band's extremes.
        const int32_t left = band.list.spans[0].x1;
        const int32_t right = band.list.spans[band.list.count - 1].x2;
        if (!found) {
            out = GrRect{left, band.top, right, band.bottom};
            found = true;
            continue;
        }
        out.x1 = std::min(out.x1, left);
        out.x2 = std::max(out.x2, right);
        // Bands come in order from top to bottom, so the latest bottom is the greatest, and y1
        // stays that of the first band with spans.
        out.y2 = band.bottom;
    }
}

void GrRegion::firstPoint(int32_t& x, int32_t& y) const noexcept {
    x = 0;
    y = 0;
    for (int32_t i = 0; i < count_; ++i) {
        if (bands_[i].list.count > 0) {
            x = bands_[i].list.spans[0].x1;
            y = bands_[i].top;
            return;
        }
    }
}

void GrRegion::unite(const GrRect& rect) noexcept {
    if (rect.isEmpty()) {
        return;
    }
    // Loading the rectangle directly avoids the temporary region and drops any leftover empty
    // bands.
    if (isEmpty()) {
        setRect(rect);
        return;
    }
    // The temporary is shared by the three rectangle forms on this thread, so its content lasts
    // only until the next such call.
    GrRegion& temp = temporary();
    temp.setRect(rect);
    unite(temp);
}

void GrRegion::subtract(const GrRect& rect) noexcept {
    if (rect.isEmpty()) {
        return;
    }
    GrRegion& temp = temporary();
    temp.setRect(rect);
    subtract(temp);
}

void GrRegion::intersect(const GrRect& rect) noexcept {
    if (rect.isEmpty()) {
        // Nothing is common with an empty rectangle, so the region empties, whereas unite and
        // subtract leave it unchanged.
        count_ = 0;
        return;
    }
    GrRegion& temp = temporary();
    temp.setRect(rect);
    intersect(temp);
}
