// Fuzz target: the XML text parser (XmlParse; input starting with "BXML" goes to the binary
// reader).
//
// Parses the input whole, again in small reads and through a file object, which must agree (and
// looks up resource strings in it); a document that parses is copied, written as text and in the
// binary form, and each written form must read back to the same tree.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_file.h"
#include "fuzz/memory_file.h"
#include "fuzz/xml_tree_check.h"

using namespace xml_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Parsed whole = Parse(bytes);
    // The scanner refills its buffer in reads of any size; the outcome must not depend on them.
    Parsed pieces = Parse(bytes, 1 + static_cast<uint32_t>(size % 13));
    if (whole.ok != pieces.ok)
        Fail("result depends on the read size");
    if (whole.line != pieces.line || whole.column != pieces.column)
        Fail("position depends on the read size");
    if (!whole.ok)
        return 0;
    if (!SameTree(*whole.root, *pieces.root, TextRule::kExact, true, false))
        Fail("tree depends on the read size");
    CheckInvariants(*whole.root);

    XmlRoot copy(XmlNode::clone(whole.root.get()));
    if (!copy || !SameTree(*whole.root, *copy, TextRule::kExact, true, false))
        Fail("copy differs");

    CheckBinaryRoundTrip(whole.root);
    // Names in the binary form are any bytes; only trees from text are sure to write as text
    // that parses (the bxml target covers the rest).
    if (bytes.substr(0, 4) == "BXML")
        return 0;

    // Without indentation the text form keeps every text but leading spaces of first pieces.
    for (unsigned flags : {0u, unsigned(kXmlNoDeclaration | kXmlByteOrderMark)}) {
        Parsed again = Parse(Write(whole.root, flags));
        if (!again.ok)
            Fail("written text does not parse");
        if (!SameTree(*whole.root, *again.root, TextRule::kExact, true, true))
            Fail("text read back differs");
    }
    // Indentation adds whitespace to the texts but keeps the elements and attributes.
    Parsed indented = Parse(Write(whole.root, kXmlIndent | kXmlByteOrderMark));
    if (!indented.ok)
        Fail("indented text does not parse");
    if (!SameTree(*whole.root, *indented.root, TextRule::kExact, false, false))
        Fail("indented text read back has other elements");
    return 0;
}
