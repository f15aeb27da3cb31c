// The binary XML form: "BXML", two version bytes, then the root element record with names
// shared through one table per document, counts as 7-bit variable-length integers and texts as
// length-prefixed UTF-8.
#pragma once

#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"

// Writes the whole document; an element with more than 255 attributes cannot be represented,
// and the output is then refused (recorded as failed) and left incomplete.
void BxmlWrite(const XmlNode& root, XmlOutput& output);

// Reads the document that follows "BXML" in input. Returns true when the whole root record was
// read; a damaged document (version above 1, a text count of zero, nesting too deep, a short
// read) gives false.
[[nodiscard]] bool BxmlRead(XmlRoot& root, XmlInput& input);
