// XmlWrite: writes a document as UTF-8 XML text or in the binary form.
#pragma once

#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"

enum XmlWriteFlags : unsigned {
    kXmlIndent = 1,         // one tab per nesting level, line breaks between elements
    kXmlByteOrderMark = 2,  // EF BB BF first
    kXmlNoDeclaration = 4,  // no <?xml ... ?> line
    kXmlBinary = 8,         // the "BXML" form; the other flags are ignored
};

// Does nothing for an empty slot. Failures are recorded in the output, which the caller tests.
void XmlWrite(const XmlRoot& root, XmlOutput& output, unsigned flags);
