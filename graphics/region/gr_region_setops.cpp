// Union, subtraction and intersection of two regions, each one merge pass over both band lists
// that rewrites this region's band array in place.
#include <algorithm>

#include "graphics/region/gr_region.h"
#include "graphics/region/region_arrays.h"

using namespace gr_region_detail;

namespace {

// Index of the first band whose bottom is greater than y (count when there is none).
int32_t FirstBandEndingAfter(const GrBand* bands, int32_t count, int32_t y) {
    const GrBand* it = std::upper_bound(bands, bands + count, y,
                                        [](int32_t v, const GrBand& b) { return v < b.bottom; });
    return static_cast<int32_t>(it - bands);
}

// The in-place writer of a band list. Every band written goes through the folding rule: when its
// spans equal those of the band before it, that band is extended instead.
class BandWriter {
public:
    BandWriter(GrBand*& bands, int32_t& count, int32_t& capacity, int32_t read, int32_t write)
        : rw_(bands, count, capacity, read, write) {}

    [[nodiscard]] bool hasCurrent() const { return rw_.hasCurrent(); }
    [[nodiscard]] GrBand& current() { return rw_.current(); }
    void skip() { rw_.skip(); }

    // Writes a new band [top, bottom) holding a copy of `spans` (null: no spans) and returns its
    // span list for the caller to combine further before calling fold().
    GrSpanList& begin(int32_t top, int32_t bottom, const GrSpanList* spans) {
        GrBand& slot = rw_.freeSlot();
        slot.top = top;
        slot.bottom = bottom;
        if (spans != nullptr) {
            CopySpans(slot.list, *spans);
        } else {
            slot.list.count = 0;
        }
        return slot.list;
    }
    // A copy of the current band's spans as a new band [top, bottom).
    GrSpanList& beginFromCurrent(int32_t top, int32_t bottom) {
        GrBand& slot = rw_.freeSlot();
        slot.top = top;
        slot.bottom = bottom;
        CopySpans(slot.list, rw_.current().list);
        return slot.list;
    }
    void fold() {
        const int32_t w = rw_.write;
        if (w > 0 && SpansEqual(rw_.at(w - 1).list, rw_.at(w).list)) {
            rw_.at(w - 1).bottom = rw_.at(w).bottom;
            return;
        }
        rw_.advance();
    }
    void write(int32_t top, int32_t bottom, const GrSpanList* spans) {
        begin(top, bottom, spans);
        fold();
    }

    // Writes the current band's rows above y as a band of their own; the current band then
    // starts at y.
    void splitCurrent(int32_t y) {
        beginFromCurrent(rw_.current().top, y);
        fold();
        rw_.current().top = y;
    }

    // Moves the current band to the write position.
    void moveCurrent() {
        rw_.takeCurrent();
        fold();
    }

    // The bottom of the last band written or kept above the write position.
    [[nodiscard]] bool hasWritten() const { return rw_.write > 0; }
    [[nodiscard]] int32_t lastBottom() { return rw_.at(rw_.write - 1).bottom; }

    // Moves the unread bands down behind the written ones; only the first can fold.
    void keepRest() {
        if (rw_.hasCurrent()) {
            moveCurrent();
        }
        while (rw_.hasCurrent()) {
            rw_.takeCurrent();
            rw_.advance();
        }
        rw_.dropRest();
    }
    void dropRest() { rw_.dropRest(); }

private:
    InPlace<GrBand> rw_;
};

using SpanOperation = void (*)(GrSpanList& self, const GrSpanList& other);

// The current band c and other's band p overlap with p starting at or above c's top: the rows
// down to the end of the shorter one get c's spans combined with p's.
void CombineOverlap(BandWriter& out, const GrBand& p, int32_t& pi, SpanOperation combine) {
    GrBand& c = out.current();
    if (p.bottom < c.bottom) {
        GrSpanList& piece = out.beginFromCurrent(c.top, p.bottom);
        combine(piece, p.list);
        out.fold();
        out.current().top = p.bottom;
        ++pi;
        return;
    }
    combine(c.list, p.list);
    if (p.bottom == c.bottom) {
        ++pi;
    }
    out.moveCurrent();
}

}  // namespace

void GrRegion::unite(const GrRegion& other) noexcept {
    if (&other == this || other.isEmpty()) {
        return;
    }
    if (isEmpty()) {
        *this = other;
        return;
    }
    const GrBand* ob = other.bands_;
    const int32_t on = other.count_;
    const int32_t start = FirstBandEndingAfter(bands_, count_, ob[0].top);
    BandWriter out(bands_, count_, capacity_, start, start);
    int32_t pi = 0;
    bool topPending = true;  // the part of p above c has not been handled yet
    while (out.hasCurrent() && pi < on) {
        const GrBand& p = ob[pi];
        const int32_t cTop = out.current().top;
        if (cTop >= p.bottom) {
            // p lies wholly above c. Where other ends above c, an empty band fills the gap;
            // otherwise other's next band starts right below p.
            const bool gapBelow = p.bottom < cTop && pi + 1 == on;
            out.write(p.top, gapBelow ? p.bottom : std::min(p.bottom, cTop), &p.list);
            if (gapBelow) {
                out.write(p.bottom, cTop, nullptr);
            }
            ++pi;
            continue;
        }
        if (topPending) {
            if (p.top < cTop) {
                out.write(p.top, cTop, &p.list);
            } else if (p.top > cTop) {
                out.splitCurrent(p.top);
            }
            topPending = false;
        }
        // When p ends with the rows handled here, the next band of other starts with its top
        // part pending.
        const int32_t before = pi;
        CombineOverlap(out, p, pi, UniteSpans);
        topPending = pi != before;
    }
    if (pi < on) {
        // This region ended above the rest of other: append it, starting where the written
        // bands end, or after an empty band over the gap.
        for (; pi < on; ++pi) {
            const GrBand& p = ob[pi];
            int32_t top = p.top;
            if (out.hasWritten()) {
                const int32_t last = out.lastBottom();
                if (p.bottom <= last) {
                    continue;
                }
                if (top < last) {
                    top = last;
                } else if (top > last) {
                    out.write(last, top, nullptr);
                }
            }
            out.write(top, p.bottom, &p.list);
        }
        out.dropRest();
        return;
    }
    out.keepRest();
}

void GrRegion::subtract(const GrRegion& other) noexcept {
    if (isEmpty() || other.isEmpty()) {
        return;
    }
    if (&other == this) {
        count_ = 0;
        return;
    }
    const GrBand* ob = other.bands_;
    const int32_t on = other.count_;
    if (ob[0].top >= bands_[count_ - 1].bottom || bands_[0].top >= ob[on - 1].bottom) {
        return;
    }
    const int32_t start = FirstBandEndingAfter(bands_, count_, ob[0].top);
    BandWriter out(bands_, count_, capacity_, start, start);
    int32_t pi = 0;
    while (out.hasCurrent() && pi < on) {
        const GrBand& p = ob[pi];
        GrBand& c = out.current();
        if (c.top >= p.bottom) {
            ++pi;
        } else if (p.top >= c.bottom) {
            out.moveCurrent();
        } else if (c.top < p.top) {
            out.splitCurrent(p.top);
        } else {
            CombineOverlap(out, p, pi, SubtractSpans);
        }
    }
    out.keepRest();
}

void GrRegion::intersect(const GrRegion& other) noexcept {
    if (isEmpty() || &other == this) {
        return;
    }
    const GrBand* ob = other.bands_;
    const int32_t on = other.count_;
    if (other.isEmpty() || ob[0].top >= bands_[count_ - 1].bottom ||
        bands_[0].top >= ob[on - 1].bottom) {
        count_ = 0;
        return;
    }
    // Bands above other's first band are dropped: writing starts at the front of the array.
    const int32_t start = FirstBandEndingAfter(bands_, count_, ob[0].top);
    if (bands_[start].top < ob[0].top) {
        bands_[start].top = ob[0].top;
    }
    BandWriter out(bands_, count_, capacity_, start, 0);
    int32_t pi = 0;
    while (out.hasCurrent() && pi < on) {
        const GrBand& p = ob[pi];
        GrBand& c = out.current();
        if (c.top >= p.bottom) {
            ++pi;
        } else {
            CombineOverlap(out, p, pi, IntersectSpans);
        }
    }
    out.dropRest();
}
