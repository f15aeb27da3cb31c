// corvalen_fontc: makes the bitmap font container "quelcode.qmf" from the list of faces and the
// free bitmap fonts it names.
//   corvalen_fontc <list> <font directory> <quelcode.qmf>
// Every code the list gives must have a glyph in its source font; each glyph is placed in its
// face's line and the faces are packed in the order of the list.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/font_list.h"
#include "tools/font_source.h"
#include "tools/qmf_pack.h"
#include "tools/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <list> <font directory> <quelcode.qmf>\n", argv[0]);
        return 2;
    }
    std::string text;
    if (!tool_io::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot read the list of faces\n", argv[1]);
        return 1;
    }
    font_list::FontList list;
    std::string error;
    if (!font_list::Parse(text, list, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::map<uint32_t, qmf_pack::FaceGlyphs> glyphs;
    for (const font_list::Face& face : list.faces) {
        qmf_pack::FaceGlyphs& placed = glyphs[face.id];
        for (const font_list::Source& source : face.sources) {
            std::vector<uint32_t> codes;
            for (const auto& [first, last] : source.ranges) {
                for (uint32_t code = first; code <= last; ++code) {
                    codes.push_back(code);
                }
            }
            std::map<uint32_t, font_source::Glyph> read;
            if (!font_source::ReadGlyphs(std::string(argv[2]) + "/" + source.file, codes, read,
                                         error)) {
                std::fprintf(stderr, "%s:%d: %s\n", argv[1], source.line, error.c_str());
                return 1;
            }
            for (const auto& [code, glyph] : read) {
                if (!qmf_pack::Place(glyph, face.height, face.ascent, placed[code], error)) {
                    std::fprintf(stderr, "%s:%d: code %u: %s\n", argv[1], source.line, code,
                                 error.c_str());
                    return 1;
                }
            }
        }
    }
    std::string bytes;
    if (!qmf_pack::Build(list, glyphs, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!tool_io::ReplaceFile(argv[3], bytes)) {
        std::fprintf(stderr, "%s: cannot write the font container\n", argv[3]);
        return 1;
    }
    return 0;
}
