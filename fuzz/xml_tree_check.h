// Helpers of the XML fuzz targets: parsing a byte string, comparing trees, failing loudly.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"
#include "common/xml/xml_parse.h"
#include "common/xml/xml_write.h"

namespace xml_fuzz {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "xml fuzz: %s\n", what);
    std::abort();
}

struct Parsed {
    XmlRoot root;
    bool ok = false;
    int line = 0;
    int column = 0;
};

inline Parsed Parse(std::string_view bytes, uint32_t chunk = 0xFFFFFFFFu) {
    Parsed parsed;
    MemoryXmlInput input(bytes, chunk);
    parsed.ok = XmlParse(parsed.root, input, parsed.line, parsed.column);
    if (parsed.ok && !parsed.root)
        Fail("parse succeeded without a root");
    if (!parsed.ok && parsed.root)
        Fail("failed parse left a tree");
    return parsed;
}

inline std::string Write(const XmlRoot& root, unsigned flags) {
    StringXmlOutput output;
    XmlWrite(root, output, flags);
    return output.Ok() ? output.Text() : std::string();
}

// How two texts must agree.
enum class TextRule {
    kExact,
    kUpToZero,  // the binary form ends a text at its first zero unit
};

inline bool SameText(const UString& a, const UString& b, TextRule rule) {
    if (rule == TextRule::kExact)
        return a == b;
    return a.substr(0, a.find(u'\0')) == b.substr(0, b.find(u'\0'));
}

// Text pieces in front of the first child lose their leading spaces when written as text
// without indentation (the writer turns one into a line break that the parser drops).
inline UString WithoutLeadingSpaces(const UString& text) {
    size_t first = text.find_first_not_of(u' ');
    return first == UString::npos ? UString() : text.substr(first);
}

// Compares two trees; texts is false to compare only names, attributes and the shape.
// firstPieceLoose applies WithoutLeadingSpaces to every element's first text piece.
inline bool SameTree(const XmlNode& a, const XmlNode& b, TextRule rule, bool texts,
                     bool firstPieceLoose, int depth = 0) {
    if (depth > 10000)
        Fail("tree deeper than any parse allows");
    if (a.name != b.name)
        return false;
    if (a.attributes.size() != b.attributes.size())
        return false;
    for (auto ia = a.attributes.begin(), ib = b.attributes.begin(); ia != a.attributes.end();
         ++ia, ++ib) {
        if (ia->first != ib->first || !SameText(ia->second, ib->second, rule))
            return false;
    }
    if (a.children.size() != b.children.size() || a.texts.size() != b.texts.size())
        return false;
    if (texts) {
        for (size_t k = 0; k < a.texts.size(); ++k) {
            if (k == 0 && firstPieceLoose) {
                if (WithoutLeadingSpaces(a.texts[0]) != WithoutLeadingSpaces(b.texts[0]))
                    return false;
            } else if (!SameText(a.texts[k], b.texts[k], rule)) {
                return false;
            }
        }
    }
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (a.children[i]->parent != &a || b.children[i]->parent != &b)
            Fail("wrong parent");
        if (!SameTree(*a.children[i], *b.children[i], rule, texts, firstPieceLoose, depth + 1))
            return false;
    }
    return true;
}

// Checks the invariants of a tree that the program's reader built.
inline void CheckInvariants(const XmlNode& node, int depth = 0) {
    if (depth > kXmlMaxDepth)
        Fail("tree deeper than the reader allows");
    if (node.texts.size() != node.children.size() + 1)
        Fail("texts are not children + 1");
    for (const XmlNode* child : node.children) {
        if (child == nullptr || child->parent != &node)
            Fail("child without its parent");
        CheckInvariants(*child, depth + 1);
    }
}

// The written binary form reads back to the same tree, up to texts cut at a zero unit.
inline void CheckBinaryRoundTrip(const XmlRoot& root) {
    StringXmlOutput output;
    XmlWrite(root, output, kXmlBinary);
    if (!output.Ok())
        return;  // refused: more than 255 attributes on one element
    Parsed again = Parse(output.Text());
    if (!again.ok)
        Fail("written binary form does not read back");
    CheckInvariants(*again.root);
    if (!SameTree(*root, *again.root, TextRule::kUpToZero, true, false))
        Fail("binary form read back differs");
    // Once cut, a second write gives the same bytes.
    StringXmlOutput second;
    XmlWrite(again.root, second, kXmlBinary);
    if (!second.Ok() || second.Text() != output.Text())
        Fail("binary form is not stable");
}

}  // namespace xml_fuzz
