// The list of faces of the bitmap font container and the bitmap fonts each is made from
// (resources/fonts/quelcode.fonts). Read by the font compiler and by the tests that check its
// output against the sources.
//
//   copyright "<line for the container's copyright field>"
//   face <id> "<name>" weight <w> fixed <width or 0> height <line> ascent <rows> default <code>
//     from <font file relative to the font directory> <code or first-last> ...
//
// Codes are decimal or 0x-prefixed hexadecimal; "#" starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace font_list {

struct Source {
    std::string file;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // inclusive
    int line = 0;
};

struct Face {
    uint32_t id = 0;
    std::string name;
    uint32_t weight = 0;
    uint32_t fixedWidth = 0;
    uint32_t height = 0;
    uint32_t ascent = 0;
    uint32_t defaultChar = 0;
    std::vector<Source> sources;
    int line = 0;
};

struct FontList {
    std::string copyright;
    std::vector<Face> faces;
};

// Parses the list; on failure false with "line N: what" in error.
[[nodiscard]] bool Parse(const std::string& text, FontList& list, std::string& error);

}  // namespace font_list
