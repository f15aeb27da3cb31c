// GrBitmap: the bit array.
#include "graphics/image/gr_bitmap.h"

#include <cstring>

namespace {

// Room for one 32-bit word read at the last row byte.
constexpr size_t kSlack = 3;

}  // namespace

GrBitmap::GrBitmap(int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        return;
    }
    this->width = width;
    this->height = height;
    bits = new uint8_t[static_cast<size_t>(bytesPerRow()) * static_cast<size_t>(height) + kSlack]();
}

GrBitmap::~GrBitmap() {
    delete[] bits;
}

void GrBitmap::copyIn(const uint8_t* rows) {
    if (bits != nullptr) {
        std::memcpy(bits, rows, static_cast<size_t>(bytesPerRow()) * static_cast<size_t>(height));
    }
}
