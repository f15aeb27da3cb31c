// Fuzz target: the reader of the binary XML form (what follows "BXML").
//
// The input is the document after its four marker bytes. A document that reads is written in
// the binary form again, which must read back to the same tree and the same bytes, and written
// as text (its names are any bytes, so the text need not parse).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/xml_tree_check.h"

using namespace xml_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = "BXML";
    bytes.append(reinterpret_cast<const char*>(data), size);
    Parsed whole = Parse(bytes);
    Parsed pieces = Parse(bytes, 1 + static_cast<uint32_t>(size % 7));
    if (whole.ok != pieces.ok)
        Fail("result depends on the read size");
    if (!whole.ok)
        return 0;
    CheckInvariants(*whole.root);
    if (!SameTree(*whole.root, *pieces.root, TextRule::kExact, true, false))
        Fail("tree depends on the read size");
    CheckBinaryRoundTrip(whole.root);
    (void)Write(whole.root, kXmlIndent | kXmlByteOrderMark);
    (void)Write(whole.root, 0);
    return 0;
}
