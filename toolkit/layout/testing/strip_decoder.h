// Counts the PNG images the application makes: the toolkit's own PNG maker, wrapped so that the
// tests see how often the button strips are decoded.
//
//     ToolkitTesting::ScopedStripDecoder decoder;   // wraps the maker while it lives
#pragma once

#include <cstdint>

class FXApp;
class FXImage;

namespace ToolkitTesting {

// The images made so far through a wrapped maker.
int DecodedStrips();

class ScopedStripDecoder {
public:
    ScopedStripDecoder();
    ~ScopedStripDecoder();
    ScopedStripDecoder(const ScopedStripDecoder&) = delete;
    ScopedStripDecoder& operator=(const ScopedStripDecoder&) = delete;
};

}  // namespace ToolkitTesting
