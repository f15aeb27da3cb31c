// Moving regions on the 32-bit plane.
#include "graphics/context/gr_plane.h"

namespace gr_plane {

namespace {

// GrRegion moves by 32-bit amounts; a larger move is made in two halves, each of which keeps
// every coordinate between its old and its new value.
void Offset(GrRegion& region, int64_t dx, int64_t dy) {
    if (OnPlane(dx) && OnPlane(dy)) {
        region.offset(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
        return;
    }
    Offset(region, dx / 2, dy / 2);
    Offset(region, dx - dx / 2, dy - dy / 2);
}

}  // namespace

void MoveRegion(GrRegion& region, int64_t dx, int64_t dy) {
    if (dx == 0 && dy == 0) {
        return;
    }
    // After the move x1 >= kMin and x2 <= kMax must hold (x2 lies outside the region).
    const GrRect keep = ClampRect(kMin - dx, kMin - dy, kMax - dx, kMax - dy);
    GrRect bounds;
    region.bounds(bounds);
    if (region.isEmpty()) {
        return;
    }
    if (bounds.x1 < keep.x1 || bounds.y1 < keep.y1 || bounds.x2 > keep.x2 || bounds.y2 > keep.y2) {
        region.intersect(keep);
        if (region.isEmpty()) {
            return;
        }
    }
    Offset(region, dx, dy);
}

}  // namespace gr_plane
