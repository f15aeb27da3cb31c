// PNG images: the PNG reader and writer over a stream positioned on PNG data (libpng), and the
// image and icon classes whose pixels come from PNG data in memory (the program's pictures are
// PNG members of its built-in archive and PNG arrays built into it).
//
// A PNG header can claim any size. The reader refuses pictures of more than kPngPixelBudget
// pixels (or wider or higher than kPngMostSide) before it allocates anything for them, computes
// every size in 64 bits, and takes a stream that ends early as a damaged picture.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_image.h"

class FXStream;

// The most pixels a decoded picture may have (64 MiB of RGBA pixels), and the longest side.
inline constexpr uint64_t kPngPixelBudget = uint64_t{1} << 24;
inline constexpr uint32_t kPngMostSide = 1u << 16;

// Decodes the PNG picture at the stream's position into RGBA pixels (a malloc'd buffer the
// caller frees). False, with nothing allocated and the outputs untouched, when the data is no
// PNG, is damaged, ends early or exceeds the budget. The colour is not used.
bool fxloadPNG(FXStream& store, uint8_t*& pixels, FXColor& color, int32_t& width, int32_t& height);
// Writes RGBA pixels as an 8-bit RGBA PNG at the stream's position; false when the stream or
// libpng refused. The colour is not used.
bool fxsavePNG(FXStream& store, const uint8_t* pixels, FXColor color, int32_t width,
               int32_t height);

// An image decoded from PNG data: always four channels, IMAGE_OWNED once it holds pixels.
class FXPNGImage : public FXImage {
    FXDECLARE(FXPNGImage)
public:
    // Built-in data (the caller guarantees a whole PNG): no size is given.
    FXPNGImage(FXApp* app, const uint8_t* data, uint32_t options = 0, int32_t w = 1, int32_t h = 1);
    // Data of `size` bytes from anywhere else.
    FXPNGImage(FXApp* app, const uint8_t* data, uint32_t size, uint32_t options, int32_t w,
               int32_t h);
    void savePixels(FXStream& store) const override;
    // A picture that does not decode leaves the image without pixels, its size as it was, and
    // warns.
    void loadPixels(FXStream& store) override;

protected:
    FXPNGImage() = default;
};

// An icon decoded from PNG data. Unless IMAGE_ALPHA_ONLY (0x20) is given the transparent colour
// becomes opaque black; with IMAGE_PICK_TRANSPARENT it is picked from the corners.
class FXPNGIcon : public FXIcon {
    FXDECLARE(FXPNGIcon)
public:
    FXPNGIcon(FXApp* app, const uint8_t* data, FXColor transparent = 0, uint32_t options = 0,
              int32_t w = 1, int32_t h = 1);
    FXPNGIcon(FXApp* app, const uint8_t* data, uint32_t size, FXColor transparent, uint32_t options,
              int32_t w, int32_t h);
    void savePixels(FXStream& store) const override;
    void loadPixels(FXStream& store) override;

protected:
    FXPNGIcon() = default;
};

// Decodes the picture at the stream's position in place of a buffer the caller owns: on success
// the old buffer is freed (when `owned`) and replaced; on failure nothing changes and the class
// warns. Shared by the image, icon and cursor classes.
bool fxdecodePNGInto(FXStream& store, const char* className, uint8_t*& pixels, bool owned,
                     int32_t& width, int32_t& height);
// Decodes PNG data in memory the same way: built-in data without a size (the caller guarantees a
// whole picture), any other data with its size.
bool fxdecodePNGData(const uint8_t* data, const uint32_t* size, const char* className,
                     uint8_t*& pixels, bool owned, int32_t& width, int32_t& height);
