// XmlParse: reads a document from UTF-8 XML text, or from the binary form when the input starts
// with "BXML", into a root slot.
#pragma once

#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"

// Elements nested deeper than this make the parse fail, so that deep input cannot exhaust the
// stack of the recursive reader (or of the tree's recursive copy and destruction).
inline constexpr int kXmlMaxDepth = 256;

// Returns true when the whole input was one well-formed document. line and column are the
// 1-based position of the token where reading stopped. On failure the root slot is left empty:
// a document that failed part-way is not used.
[[nodiscard]] bool XmlParse(XmlRoot& root, XmlInput& input, int& line, int& column);
