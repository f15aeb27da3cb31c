// The span-list operations under the band operations of GrRegion: copies, comparison, and union,
// subtraction and intersection in place.
#include <algorithm>

#include "graphics/region/region_arrays.h"

namespace gr_region_detail {

namespace {

// Index of the last span whose x1 is at most x, -1 when there is none.
int32_t LastStartingAtOrBefore(const GrSpanList& list, int32_t x) {
    const GrSpan* begin = list.spans;
    const GrSpan* it = std::upper_bound(begin, begin + list.count, x,
                                        [](int32_t v, const GrSpan& s) { return v < s.x1; });
    return static_cast<int32_t>(it - list.spans) - 1;
}

// Index of the first span whose x2 is greater than x (count when there is none).
int32_t FirstEndingAfter(const GrSpanList& list, int32_t x) {
    const GrSpan* begin = list.spans;
    const GrSpan* it = std::upper_bound(begin, begin + list.count, x,
                                        [](int32_t v, const GrSpan& s) { return v < s.x2; });
    return static_cast<int32_t>(it - list.spans);
}

// Inserts [x1, x2) before index `at`, growing the array by 10 when it is full.
void InsertAt(GrSpanList& list, int32_t at, int32_t x1, int32_t x2) {
    if (list.count == list.capacity) {
        GrSpan* fresh = new GrSpan[list.capacity + kGrowth]();
        std::copy(list.spans, list.spans + at, fresh);
        std::copy(list.spans + at, list.spans + list.count, fresh + at + 1);
        delete[] list.spans;
        list.spans = fresh;
        list.capacity += kGrowth;
    } else {
        std::copy_backward(list.spans + at, list.spans + list.count, list.spans + list.count + 1);
    }
    list.spans[at] = GrSpan{x1, x2};
    ++list.count;
}

// Adds [a, b) to the list, joining it with every span it overlaps.
void InsertSpan(GrSpanList& list, int32_t a, int32_t b) {
    if (a >= b) {
        return;
    }
    const int32_t last = LastStartingAtOrBefore(list, b - 1);
    if (last < 0) {
        InsertAt(list, 0, a, b);
        return;
    }
    // The first span the new one touches: the one containing a, or the first one after a.
    const int32_t first = FirstEndingAfter(list, a);
    GrSpan* spans = list.spans;
    if (first == last && spans[first].x1 <= a && spans[last].x2 >= b) {
        return;  // a and b - 1 lie in the same span
    }
    if (first > last) {
        InsertAt(list, first, a, b);
        return;
    }
    if (spans[last].x2 > b) {
        b = spans[last].x2;
    }
    spans[first].x1 = std::min(spans[first].x1, a);
    spans[first].x2 = b;
    std::copy(spans + last + 1, spans + list.count, spans + first + 1);
    list.count -= last - first;
}

bool ExtentsApart(const GrSpanList& a, const GrSpanList& b) {
    return b.spans[0].x1 >= a.spans[a.count - 1].x2 || a.spans[0].x1 >= b.spans[b.count - 1].x2;
}

}  // namespace

void FreeSpans(GrSpanList& list) {
    delete[] list.spans;
    list = GrSpanList{};
}

bool SpansEqual(const GrSpanList& a, const GrSpanList& b) {
    if (a.count != b.count) {
        return false;
    }
    for (int32_t i = 0; i < a.count; ++i) {
        if (a.spans[i].x1 != b.spans[i].x1 || a.spans[i].x2 != b.spans[i].x2) {
            return false;
        }
    }
    return true;
}

void CopySpans(GrSpanList& to, const GrSpanList& from) {
    if (to.capacity < from.count) {
        delete[] to.spans;
        to.capacity = std::max(from.capacity, from.count);
        to.spans = new GrSpan[to.capacity]();
    }
    std::copy(from.spans, from.spans + from.count, to.spans);
    to.count = from.count;
}

void SetSingleSpan(GrSpanList& list, int32_t x1, int32_t x2, int32_t capacity) {
    if (list.capacity == 0) {
        list.spans = new GrSpan[capacity]();
        list.capacity = capacity;
    }
    list.spans[0] = GrSpan{x1, x2};
    list.count = 1;
}

void UniteSpans(GrSpanList& self, const GrSpanList& other) {
    for (int32_t i = 0; i < other.count; ++i) {
        InsertSpan(self, other.spans[i].x1, other.spans[i].x2);
    }
}

void SubtractSpans(GrSpanList& self, const GrSpanList& other) {
    if (self.count == 0 || other.count == 0 || ExtentsApart(self, other)) {
        return;
    }
    const int32_t start = FirstEndingAfter(self, other.spans[0].x1);
    InPlace<GrSpan> rw(self.spans, self.count, self.capacity, start, start);
    int32_t pi = 0;
    while (rw.hasCurrent() && pi < other.count) {
        const GrSpan p = other.spans[pi];
        GrSpan& c = rw.current();
        if (c.x1 >= p.x2) {
            ++pi;
        } else if (p.x1 >= c.x2) {
            rw.takeCurrent();
            rw.advance();
        } else if (c.x1 >= p.x1) {
            if (p.x2 < c.x2) {
                c.x1 = p.x2;
                ++pi;
            } else {
                rw.skip();
            }
        } else if (p.x2 < c.x2) {
            // p cuts a hole into c: the part before it is written, c goes on after it.
            const int32_t left = c.x1;
            GrSpan& slot = rw.freeSlot();
            slot = GrSpan{left, p.x1};
            rw.advance();
            rw.current().x1 = p.x2;
            ++pi;
        } else {
            c.x2 = p.x1;
            rw.takeCurrent();
            rw.advance();
        }
    }
    while (rw.hasCurrent()) {
        rw.takeCurrent();
        rw.advance();
    }
    rw.dropRest();
}

void IntersectSpans(GrSpanList& self, const GrSpanList& other) {
    if (self.count == 0) {
        return;
    }
    if (other.count == 0 || ExtentsApart(self, other)) {
        self.count = 0;
        return;
    }
    InPlace<GrSpan> rw(self.spans, self.count, self.capacity, 0, 0);
    int32_t pi = 0;
    while (rw.hasCurrent() && pi < other.count) {
        const GrSpan p = other.spans[pi];
        GrSpan& c = rw.current();
        if (p.x2 <= c.x1) {
            ++pi;
        } else if (c.x2 <= p.x1) {
            rw.skip();
        } else if (p.x2 >= c.x2) {
            // The last piece of c: c itself becomes it.
            c.x1 = std::max(c.x1, p.x1);
            rw.takeCurrent();
            rw.advance();
        } else {
            // p ends inside c: its piece is written, c goes on after p.
            const GrSpan piece{std::max(c.x1, p.x1), p.x2};
            GrSpan& slot = rw.freeSlot();
            slot = piece;
            rw.advance();
            ++pi;
        }
    }
    rw.dropRest();
}

}  // namespace gr_region_detail
