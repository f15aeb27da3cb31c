// Fuzz target: the PNG reader. The input is read as PNG data through a sized memory stream (as
// every PNG the program did not build in is read); the reader refuses pictures beyond its pixel
// budget before allocating for them. A picture that decodes is written again and must read back
// as the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/app/fx_png.h"
#include "toolkit/stream/fx_memory_stream.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "png fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) {
        return 0;
    }
    FXMemoryStream in;
    if (!in.open(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), FXStreamLoad)) {
        return 0;
    }
    uint8_t* pixels = nullptr;
    FXColor colour = 0;
    int32_t w = 0;
    int32_t h = 0;
    const bool decoded = fxloadPNG(in, pixels, colour, w, h);
    (void)in.close();
    if (!decoded) {
        if (pixels != nullptr) {
            Fail("a failed decode handed out pixels");
        }
        return 0;
    }
    if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) > kPngPixelBudget) {
        Fail("a decoded picture outside the budget");
    }
    FXMemoryStream out;
    if (!out.open(nullptr, 64, FXStreamSave) || !fxsavePNG(out, pixels, 0, w, h)) {
        Fail("a decoded picture cannot be written");
    }
    const uint32_t written = out.position();
    uint8_t* buffer = nullptr;
    uint32_t space = 0;
    out.takeBuffer(buffer, space);
    (void)out.close();
    FXMemoryStream again;
    uint8_t* back = nullptr;
    int32_t w2 = 0;
    int32_t h2 = 0;
    if (!again.open(buffer, written, FXStreamLoad) || !fxloadPNG(again, back, colour, w2, h2)) {
        Fail("a written picture does not read back");
    }
    if (w2 != w || h2 != h || std::memcmp(back, pixels, size_t(w) * size_t(h) * 4) != 0) {
        Fail("a written picture reads back different");
    }
    (void)again.close();
    std::free(back);
    std::free(buffer);
    std::free(pixels);
    return 0;
}
