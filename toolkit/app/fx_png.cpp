#include "toolkit/app/fx_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/stream/fx_stream.h"

FXIMPLEMENT(FXPNGImage, FXImage, nullptr, 0)
FXIMPLEMENT(FXPNGIcon, FXIcon, nullptr, 0)

namespace {

// libpng's reports end the decode through the jump buffer; warnings are not shown.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Moves libpng's bytes through the stream of its run with move (a load or a save); a count
// beyond 32 bits, or a stream that fails, ends libpng's run with the message for it.
template <class Move>
void MoveThroughStream(png_structp png, png_size_t count, const char* tooLarge, const char* failed,
                       Move move) {
    auto* store = static_cast<FXStream*>(png_get_io_ptr(png));
    if (count > UINT32_MAX) {
        png_error(png, tooLarge);
    }
    move(*store, static_cast<uint32_t>(count));
    if (store->status() != FXStreamOK) {
        png_error(png, failed);
    }
}

// A stream that ends early (or had failed before) gives no bytes: that is a damaged picture,
// never rows of whatever the buffer held.
void ReadFromStream(png_structp png, png_bytep bytes, png_size_t count) {
    MoveThroughStream(png, count, "read too large", "unexpected end of data",
                      [bytes](FXStream& store, uint32_t n) { store.load(bytes, n); });
}

void WriteToStream(png_structp png, png_bytep bytes, png_size_t count) {
    MoveThroughStream(png, count, "write too large", "stream full",
                      [bytes](FXStream& store, uint32_t n) { store.save(bytes, n); });
}

void FlushStream(png_structp) {}

}  // namespace

bool fxloadPNG(FXStream& store, uint8_t*& pixels, FXColor&, int32_t& width, int32_t& height) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Freed on the error path too: set before any call that can jump back here.
    uint8_t* volatile data = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        std::free(rows);
        std::free(data);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Headers beyond the budget are refused by libpng before anything is allocated for them;
    // ancillary chunks are kept small too.
    png_set_user_limits(png, kPngMostSide, kPngMostSide);
    // Nothing but the pixels is used: text, profile and palette-suggestion chunks are skipped
    // unread (their compressed forms could ask for megabytes each), and whatever ancillary
    // chunks remain are few and small.
    static const png_byte kSkipped[] = {'i', 'C', 'C', 'P', 0,   'i', 'T', 'X', 't',
                                        0,   's', 'P', 'L', 'T', 0,   't', 'E', 'X',
                                        't', 0,   'z', 'T', 'X', 't', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 5);
    png_set_chunk_cache_max(png, 64);
    png_set_chunk_malloc_max(png, 1u << 20);
    png_set_read_fn(png, &store, &ReadFromStream);
    png_read_info(png, info);
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int depth = 0;
    int type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    const uint64_t count = uint64_t{w} * h;
    if (w == 0 || h == 0 || count > kPngPixelBudget) {
        png_error(png, "picture too large");
    }
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    (void)png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{w} * 4) {
        png_error(png, "unexpected row size");
    }
    const size_t stride = size_t{w} * 4;
    data = static_cast<uint8_t*>(std::malloc(stride * h));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (data == nullptr || rows == nullptr) {
        png_error(png, "out of memory");
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        rows[y] = data + stride * y;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    pixels = data;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

bool fxsavePNG(FXStream& store, const uint8_t* pixels, FXColor, int32_t width, int32_t height) {
    if (pixels == nullptr || width < 1 || height < 1) {
        return false;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &store, &WriteToStream, &FlushStream);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        png_write_row(png, pixels + stride * static_cast<size_t>(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool fxdecodePNGInto(FXStream& store, const char* className, uint8_t*& pixels, bool owned,
                     int32_t& width, int32_t& height) {
    uint8_t* decoded = nullptr;
    FXColor color = 0;
    int32_t w = 0;
    int32_t h = 0;
    if (!fxloadPNG(store, decoded, color, w, h)) {
        fxwarning("%s::loadPixels: unable to decode the PNG picture.\n", className);
        return false;
    }
    if (owned) {
        std::free(pixels);
    }
    pixels = decoded;
    width = w;
    height = h;
    return true;
}

bool fxdecodePNGData(const uint8_t* data, const uint32_t* size, const char* className,
                     uint8_t*& pixels, bool owned, int32_t& width, int32_t& height) {
    FXMemoryStream stream;
    // The stream only reads; it takes a writable pointer for both directions.
    auto* bytes = const_cast<uint8_t*>(data);
    // A fresh stream over a given buffer always opens.
    if (size != nullptr) {
        (void)stream.open(bytes, *size, FXStreamLoad);
    } else {
        (void)stream.open(bytes, FXStreamLoad);
    }
    const bool decoded = fxdecodePNGInto(stream, className, pixels, owned, width, height);
    // Closing a reading memory stream loses nothing.
    (void)stream.close();
    return decoded;
}

// The PNG classes.

namespace {

// Decodes the PNG held in memory (a null size: as long as the data says) into the image's
// pixels, which it then owns; false when there is no data or it does not decode.
bool DecodeOwned(const uint8_t* data, const uint32_t* size, const char* className, uint8_t*& pixels,
                 uint32_t& options, int32_t& width, int32_t& height) {
    if (data == nullptr || !fxdecodePNGData(data, size, className, pixels, false, width, height)) {
        return false;
    }
    options |= IMAGE_OWNED;
    return true;
}

// The pixels as a PNG in the stream; a PNG that cannot be written marks the stream full.
void SavePixelsAsPNG(FXStream& store, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!fxsavePNG(store, pixels, 0, width, height)) {
        (void)store.setError(FXStreamFull);
    }
}

// Reads a PNG from the stream into the image's pixels (owned, four channels); false when it does
// not decode, with the stream marked damaged unless the read already failed.
bool LoadPixelsFromPNG(FXStream& store, const char* className, uint8_t*& pixels, uint32_t& options,
                       int32_t& channels, int32_t& width, int32_t& height) {
    if (!fxdecodePNGInto(store, className, pixels, (options & IMAGE_OWNED) != 0, width, height)) {
        if (store.status() == FXStreamOK) {
            (void)store.setError(FXStreamFormat);
        }
        return false;
    }
    options |= IMAGE_OWNED;
    channels = 4;
    return true;
}

// What an icon's pixels decide about its transparent colour.
void SettleTransparent(FXIcon& icon, uint32_t options) {
    if ((options & IMAGE_ALPHA_ONLY) == 0) {
        icon.setTransparentColor(0xFF000000);
    }
    if ((options & IMAGE_PICK_TRANSPARENT) != 0) {
        icon.setTransparentColor(icon.pickTransparentColor());
    }
}

}  // namespace

FXPNGImage::FXPNGImage(FXApp* app, const uint8_t* data, uint32_t options, int32_t w, int32_t h)
    : FXImage(app, nullptr, (options & ~IMAGE_OWNED) | IMAGE_ALPHA, w, h) {
    options_ = options & ~IMAGE_OWNED;
    (void)DecodeOwned(data, nullptr, getClassName(), pixels_, options_, width_, height_);
}

FXPNGImage::FXPNGImage(FXApp* app, const uint8_t* data, uint32_t size, uint32_t options, int32_t w,
                       int32_t h)
    : FXImage(app, nullptr, (options & ~IMAGE_OWNED) | IMAGE_ALPHA, w, h) {
    options_ = options & ~IMAGE_OWNED;
    (void)DecodeOwned(data, &size, getClassName(), pixels_, options_, width_, height_);
}

void FXPNGImage::savePixels(FXStream& store) const {
    SavePixelsAsPNG(store, pixels_, width_, height_);
}

void FXPNGImage::loadPixels(FXStream& store) {
    (void)LoadPixelsFromPNG(store, getClassName(), pixels_, options_, channels_, width_, height_);
}

FXPNGIcon::FXPNGIcon(FXApp* app, const uint8_t* data, FXColor transparent, uint32_t options,
                     int32_t w, int32_t h)
    : FXIcon(app, nullptr, transparent, (options & ~IMAGE_OWNED) | IMAGE_ALPHA, w, h) {
    options_ = (options & ~IMAGE_OWNED) | IMAGE_ALPHA;
    if (DecodeOwned(data, nullptr, getClassName(), pixels_, options_, width_, height_)) {
        SettleTransparent(*this, options_);
    }
}

FXPNGIcon::FXPNGIcon(FXApp* app, const uint8_t* data, uint32_t size, FXColor transparent,
                     uint32_t options, int32_t w, int32_t h)
    : FXIcon(app, nullptr, transparent, (options & ~IMAGE_OWNED) | IMAGE_ALPHA, w, h) {
    options_ = (options & ~IMAGE_OWNED) | IMAGE_ALPHA;
    if (DecodeOwned(data, &size, getClassName(), pixels_, options_, width_, height_)) {
        SettleTransparent(*this, options_);
    }
}

void FXPNGIcon::savePixels(FXStream& store) const {
    SavePixelsAsPNG(store, pixels_, width_, height_);
}

void FXPNGIcon::loadPixels(FXStream& store) {
    if (LoadPixelsFromPNG(store, getClassName(), pixels_, options_, channels_, width_, height_)) {
        SettleTransparent(*this, options_);
    }
}

namespace {

// The application's createImage makes PNG images through this maker.
FXImage* MakePngImage(FXApp* app, const uint8_t* data, uint32_t size, uint32_t options) {
    return new FXPNGImage(app, data, size, options, 1, 1);
}

[[maybe_unused]] const bool kMakerFilled = [] {
    fxappmakers().pngImage = &MakePngImage;
    return true;
}();

}  // namespace
