// GrRect: the rectangle of the graphics layer, x1 <= x < x2 and y1 <= y < y2 (the right and
// bottom edges lie outside).
#pragma once

#include <cstdint>

struct GrRect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;

    [[nodiscard]] bool isEmpty() const { return x1 >= x2 || y1 >= y2; }
};
