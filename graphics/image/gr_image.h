// GrImage: the pixel buffer of the graphics layer (the toolkit's images and icons, the cursors'
// pictures and save buffers, off-screen images), drawn on through an image drawing context.
//
// An image made from (width, height, options) owns its arrays: a pixel array of width x height x
// bytes per pixel bytes in the screen's format, zeroed, or, with the alpha option, 32-bit colour
// values with an alpha plane of width x height bytes (not zeroed), or the alpha plane alone. An
// image made over memory the caller owns only names that memory and frees nothing.
//
// The fields are read by the drawing contexts; a context on an image points into its arrays, so
// the image must outlive its contexts.
#pragma once

#include <cstdint>
#include <memory>

class GrContextI;

// Options of an image.
// The toolkit's: convert colours without error diffusion.
inline constexpr uint32_t kGrImageNoDither = 0x4;
// An image with an alpha plane (sets kGrImageColorPixels too).
inline constexpr uint32_t kGrImageAlpha = 0x8;
// The toolkit's: blend against the background colour instead of the destination.
inline constexpr uint32_t kGrImageBlendBackground = 0x10;
// With kGrImageAlpha: an alpha plane and no pixel array.
inline constexpr uint32_t kGrImageAlphaOnly = 0x20;
// The pixels are 32-bit colour values.
inline constexpr uint32_t kGrImageColorPixels = 0x10000;
// Those colour values carry alpha (they were imported as red, green, blue and alpha).
inline constexpr uint32_t kGrImageRGBA = 0x20000;

class GrImage {
public:
    // An image of the screen's format (bits and bytes per pixel of the open display), or with
    // kGrImageAlpha of 32-bit colour values and an alpha plane. A width or height below 1 gives
    // an image of no pixels, without arrays.
    GrImage(int32_t width, int32_t height, uint32_t options);
    // An image over the caller's memory (either pointer may be null), which stays the caller's.
    GrImage(int32_t width, int32_t height, uint8_t* pixels, uint8_t* alpha, uint32_t options);
    ~GrImage();
    GrImage(const GrImage&) = delete;
    GrImage& operator=(const GrImage&) = delete;

    // A new drawing context for the image: colour images get the red-green-blue context, or the
    // red-green-blue-alpha one once kGrImageRGBA is set; an image of the screen's depth the
    // screen's image-context factory; others the context of their bits per pixel (4, 8, 15, 16,
    // 24, 32). Null for any other format.
    [[nodiscard]] std::unique_ptr<GrContextI> createContext();
    // Fills the image from colour values `step` bytes apart (3: red, green, blue; 4: and alpha),
    // marking it as imported with alpha.
    void importPixels(const uint8_t* source, int32_t step);
    // Writes the colour of every pixel, `step` bytes apart (3 or 4).
    void exportPixels(uint8_t* destination, int32_t step);
    // Options kGrImageNoDither and kGrImageBlendBackground become those of `options`.
    void setOptions(uint32_t options);

    int32_t width = 0;
    int32_t height = 0;
    // The screen's depth, or 32 for alpha images.
    int32_t bitsPerPixel = 0;
    // The screen's bytes per pixel, or 4 for alpha images.
    int32_t bytesPerPixel = 0;
    uint32_t options = 0;
    // width * height * bytesPerPixel bytes, rows one after another; none for alpha-only images.
    uint8_t* pixels = nullptr;
    // width * height bytes, 255 opaque; none when the image has no alpha plane.
    uint8_t* alpha = nullptr;

private:
    void setFormat(uint32_t requested);

    bool owned_ = false;
};
