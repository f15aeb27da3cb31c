// The two edge walkers of a polygon fill.
#include "graphics/context/gr_polygon_walk.h"

#include <algorithm>
#include <utility>

GrPolygonWalk::GrPolygonWalk(std::vector<Point> points) : points_(std::move(points)) {
    int32_t top = 0;
    for (int32_t i = 1; i < static_cast<int32_t>(points_.size()); ++i) {
        if (points_[i].y < points_[top].y) {
            top = i;
        }
    }
    row_ = points_[top].y;
    startEdge(backward_, top);
    backward_.to = neighbour(top, -1);
    startEdge(forward_, top);
    forward_.to = neighbour(top, 1);
}

int32_t GrPolygonWalk::neighbour(int32_t index, int32_t direction) const {
    const int32_t n = static_cast<int32_t>(points_.size());
    return (index + direction + n) % n;
}

void GrPolygonWalk::startEdge(Walker& walker, int32_t reached) {
    walker.x = points_[reached].x;
    walker.stepped = false;
}

bool GrPolygonWalk::settle(Walker& walker, int32_t direction, const Walker* other) {
    while (points_[walker.to].y <= row_) {
        if (other != nullptr && walker.to == other->to) {
            return false;
        }
        const int32_t reached = walker.to;
        startEdge(walker, reached);
        walker.to = neighbour(reached, direction);
    }
    return true;
}

void GrPolygonWalk::computeStep(Walker& walker) const {
    // The edge runs from the current row to its end vertex, which lies below it.
    const int64_t dy = points_[walker.to].y - row_;
    const int64_t dx = points_[walker.to].x - walker.x;
    walker.rows = dy;
    walker.step = dx >= 0 ? (dx + dy - 1) / dy : dx / dy;
    walker.remainder = dx - walker.step * dy;
    walker.error = dy - 1;
    walker.stepped = true;
}

void GrPolygonWalk::advance(Walker& walker) {
    walker.x += walker.step;
    walker.error += walker.remainder;
    if (walker.error < 0) {
        walker.x -= 1;
        walker.error += walker.rows;
    }
}

bool GrPolygonWalk::next(int64_t& row, int64_t& x1, int64_t& x2) {
    if (ended_) {
        return false;
    }
    if (started_) {
        advance(backward_);
        advance(forward_);
        ++row_;
    }
    started_ = true;
    // The backward walker checks for the end; once it has found an edge below the row, the
    // forward walker finds one too, at the latest at the backward walker's vertex.
    if (!settle(backward_, -1, &forward_)) {
        ended_ = true;
        return false;
    }
    settle(forward_, 1, nullptr);
    for (Walker* walker : {&backward_, &forward_}) {
        if (!walker->stepped) {
            computeStep(*walker);
        }
    }
    row = row_;
    x1 = std::min(backward_.x, forward_.x);
    x2 = std::max(backward_.x, forward_.x);
    return true;
}
