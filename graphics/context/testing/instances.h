// The eight image-context instances as a list of test types, each with the image format it
// draws into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/context/gr_image_context.h"
#include "graphics/context/testing/test_image.h"

namespace gr_testing {

// Ties a surface, a colour model, a bit depth and image option flags into one type, so that a
// typed test can take its context, image and expected colours from a single parameter. The aliases
// built from it go into AllInstances, and InstanceNames gives each of them a readable name.
// MakeImage and the constants use the same template arguments, so image and context agree on the
// pixel layout.
template <class S, class C, int Bits, uint32_t Options = 0>
struct Instance {
    using Context = GrImageContext<S, C>;
    using Surface = S;
    using Colors = C;
    // Depth and storage are separate: Instance4 reports 4 bits while its bytes per pixel come from
    // GrSurface8.
    static constexpr int32_t kBitsPerPixel = Bits;
    static constexpr int32_t kBytesPerPixel = S::kBytesPerPixel;
    static constexpr uint32_t kOptions = Options;

    static std::unique_ptr<TestImage> MakeImage(int32_t width, int32_t height) {
        return std::make_unique<TestImage>(width, height, Bits, kBytesPerPixel, Options);
    }
    // The colour a colour value reads back as after a round trip through the model.
    static uint32_t Shown(uint32_t color) {
        // A model with fewer colours may not give back the value it was given, so compare a colour
        // read from an image with Shown(color), not with color.
        const C colors;
        return colors.colorOf(colors.pixelOf(color));
    }
};

using Instance8 = Instance<GrSurface8, GrColors8, 8>;
using Instance4 = Instance<GrSurface8, GrColors4, 4>;
using Instance16 = Instance<GrSurface16, GrColors16, 16>;
using Instance15 = Instance<GrSurface16, GrColors15, 15>;
using Instance24 = Instance<GrSurface24, GrColors24, 24>;
using Instance32 = Instance<GrSurface32, GrColors24, 32>;
using InstanceRGB = Instance<GrSurface32, GrColorsRGB, 32, kGrImageColorPixels>;
using InstanceRGBA = Instance<GrSurface32, GrColorsRGBA, 32, kGrImageColorPixels | kGrImageRGBA>;

using AllInstances = ::testing::Types<Instance8, Instance4, Instance16, Instance15, Instance24,
                                      Instance32, InstanceRGB, InstanceRGBA>;

// Test names: the surface's bits and the colour model.
struct InstanceNames {
    template <class T>
    static std::string GetName(int) {
        if constexpr (std::is_same_v<T, Instance8>)
            return "Surface8Colors8";
        if constexpr (std::is_same_v<T, Instance4>)
            return "Surface8Colors4";
        if constexpr (std::is_same_v<T, Instance16>)
            return "Surface16Colors16";
        if constexpr (std::is_same_v<T, Instance15>)
            return "Surface16Colors15";
        if constexpr (std::is_same_v<T, Instance24>)
            return "Surface24Colors24";
        if constexpr (std::is_same_v<T, Instance32>)
            return "Surface32Colors24";
        if constexpr (std::is_same_v<T, InstanceRGB>)
            return "Surface32ColorsRGB";
        if constexpr (std::is_same_v<T, InstanceRGBA>)
            return "Surface32ColorsRGBA";
        // Reached only by a type that no branch above names, so an instance added to AllInstances
        // needs its own branch.
        return "Unknown";
    }
};

}  // namespace gr_testing
