// The libpng reader of test pictures, through its simplified interface.
#include "graphics/context/testing/png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace gr_testing {

// Decodes a PNG of any stored format into 8-bit RGBA, filling the picture only after both libpng
// steps succeed.
RgbaPicture ReadPng(const std::string& path) {
    RgbaPicture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << "libpng cannot read " << path << ": " << image.message;
        return picture;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, as RgbaPicture expects.
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << "libpng cannot read " << path << ": " << image.message;
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    picture.rgba = std::move(rgba);
    return picture;
}

}  // namespace gr_testing
