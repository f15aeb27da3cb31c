// A stand-in PNG decoder for the button strips until the PNG image class is built in: the data
// is read back through libpng (graphics/context/testing) into an owned RGBA image.
//
//     ToolkitTesting::ScopedStripDecoder decoder;   // installs it in the maker table
#pragma once

#include <cstdint>

class FXApp;
class FXImage;

namespace ToolkitTesting {

// The images made so far.
int DecodedStrips();

FXImage* DecodePng(FXApp* app, const uint8_t* data, uint32_t size, uint32_t options);

class ScopedStripDecoder {
public:
    ScopedStripDecoder();
    ~ScopedStripDecoder();
    ScopedStripDecoder(const ScopedStripDecoder&) = delete;
    ScopedStripDecoder& operator=(const ScopedStripDecoder&) = delete;
};

}  // namespace ToolkitTesting
