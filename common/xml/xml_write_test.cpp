/*
 * Checks XmlWrite in its text and binary forms against exact expected bytes, against the parser
 * and, for text, against xmllint. The round-trip tests send the entries of kDocuments through
 * Parse, a write helper and Parse again, then compare the two trees node by node. Other tests pin
 * escaping, indentation and the binary layout, or hand damaged and hand-built binary documents to
 * XmlParse, which takes both forms through the same call.
 */
#include "common/xml/xml_write.h"

#include <gtest/gtest.h>

#include <string>

#include "common/xml/bxml.h"
#include "common/xml/xml_parse.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

// XmlWrite takes an owning slot, so the node is copied into one and the caller can change its own
// tree and write it again. A document must end in exactly one flush.
std::string Write(const XmlNode& node, unsigned flags) {
    XmlRoot root = std::make_unique<XmlNode>(node);
    StringXmlOutput output;
    XmlWrite(root, output, flags);
    EXPECT_TRUE(output.Ok());
    EXPECT_EQ(output.Flushes(), 1);
    return output.Text();
}

XmlRoot Parse(const std::string& text) {
    MemoryXmlInput input(text);
    XmlRoot root;
    int line = 0, column = 0;
    // EXPECT, because Google Test allows ASSERT only in functions returning void. After a failure
    // the root is still returned and may be null.
    EXPECT_TRUE(XmlParse(root, input, line, column)) << text << " at " << line << ":" << column;
    return root;
}

// Trees are equal when names, attributes, texts and children are, recursively.
void ExpectSameTree(const XmlNode& a, const XmlNode& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.attributes, b.attributes) << a.name;
    EXPECT_EQ(a.texts, b.texts) << a.name;
    // A mismatch must end this call, since the loop indexes b.children with a's count.
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
    for (size_t i = 0; i < a.children.size(); ++i) {
        EXPECT_EQ(b.children[i]->parent, &b);
        ExpectSameTree(*a.children[i], *b.children[i]);
    }
}

// xmllint as the outside judge of well-formedness.
bool XmllintAccepts(const std::string& text) {
    TestSupport::Sandbox box;
    box.WriteFile("document.xml", text);
    // xmllint exits with 0 only when it could parse the document; --noout keeps it from printing
    // the document back.
    return TestSupport::Shell("xmllint --noout '" + box.File("document.xml") + "'") == 0;
}

// The order matters: DamagedDocumentsAreRefused picks entry 7, the one with nested elements and
// several attributes. Characters stay at or below U+FFFF, because the text form replaces higher
// ones and the trees would then differ.
const char* const kDocuments[] = {
    "<a/>",
    "<root version=\"2\" name=\"x &amp; y\"><item id=\"1\">one</item><item id=\"2\"/>tail</root>",
    "<r>x <b/> y<c>  </c>p<d>q</d> <e/></r>",
    "<r t='&lt;&amp;&gt;&quot;&apos;'>&lt;less &amp; more&gt; \"quoted\" 'apos'</r>",
    "<r>line one<![CDATA[\nline two\n]]>end</r>",
    "<r>tab&#9;here&#13;cr and   <x/>&#32;&#32;spaces&#32;</r>",
    "<r>caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD \xE4\xB8\xAD\xE6\x96\x87</r>",
    "<r xmlns:a=\"urn:x\" a=\"&#10;multi&#10;line\">\n  <s><t><u>deep</u></t></s>\n  <s a:b=\"ns\" "
    "_c.d-e=\"\"/>\n</r>",
    "<r>]]&gt; in text</r>",
    "<shell><menu id=\"file\"><item verb=\"exit\" text=\"string:exit\"/></menu><state "
    "x=\"-5\" w=\"640\"/></shell>",
};

TEST(XmlWrite, ParseWriteParseKeepsTheTree) {
    for (const char* text : kDocuments) {
        XmlRoot first = Parse(text);
        ASSERT_TRUE(first) << text;
        // The combinations of kXmlByteOrderMark and kXmlNoDeclaration. kXmlIndent puts extra white
        // space between elements, so the next test asks only for well-formed output from it.
        for (unsigned flags : {0u, 2u, 4u, 6u}) {
            std::string written = Write(*first, flags);
            XmlRoot second = Parse(written);
            ASSERT_TRUE(second) << written;
            ExpectSameTree(*first, *second);
            EXPECT_TRUE(XmllintAccepts(written)) << written;
        }
    }
}

TEST(XmlWrite, IndentedOutputIsWellFormed) {
    for (const char* text : kDocuments) {
        XmlRoot tree = Parse(text);
        ASSERT_TRUE(tree);
        std::string written = Write(*tree, kXmlIndent | kXmlByteOrderMark);
        EXPECT_TRUE(XmllintAccepts(written)) << written;
        EXPECT_TRUE(Parse(written)) << written;
    }
}

TEST(XmlWrite, ExactTextForms) {
    XmlNode a("a");
    EXPECT_EQ(Write(a, 0), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<a />\r\n");
    EXPECT_EQ(Write(a, kXmlNoDeclaration), "<a />\r\n");
    EXPECT_EQ(Write(a, kXmlByteOrderMark | kXmlNoDeclaration), "\xEF\xBB\xBF<a />\r\n");

    XmlNode spaces("a");
    spaces.setAttr("v", "  ");
    // In this value both spaces become references, while in the text below only the middle one of
    // three does, which leaves no two plain spaces side by side.
    EXPECT_EQ(Write(spaces, kXmlNoDeclaration), "<a v=\"&#32;&#32;\" />\r\n");
    spaces.attributes.clear();
    spaces.texts[0] = u"a   b";
    EXPECT_EQ(Write(spaces, kXmlNoDeclaration), "<a>a &#32; b</a>\r\n");
    spaces.texts[0] = u"x\ny";
    // A line break moves the text into a CDATA section, where it is written as CR LF. A section
    // cannot contain its own end mark "]]>", so the next text falls back to references.
    EXPECT_EQ(Write(spaces, kXmlNoDeclaration), "<a><![CDATA[x\r\ny]]></a>\r\n");
    spaces.texts[0] = u"x\ny]]>";
    EXPECT_EQ(Write(spaces, kXmlNoDeclaration), "<a>x&#10;y]]&gt;</a>\r\n");

    XmlNode quote("a");
    quote.setAttr("v", "say \"x\"");
    quote.texts[0] = u"say \"x\"";
    // Double quotes delimit attribute values and must be escaped there; in element text they stay
    // as they are.
    EXPECT_EQ(Write(quote, kXmlNoDeclaration), "<a v=\"say &quot;x&quot;\">say \"x\"</a>\r\n");
}

TEST(XmlWrite, Indentation) {
    XmlNode root("a");
    root.setAttr("z", 1u);
    root.setAttr("b", -2);
    auto* child = new XmlNode("b");
    child->appendChild(new XmlNode("c"));
    root.appendChild(child);
    // Attributes come out ordered by name, b before z, although z was set first.
    EXPECT_EQ(Write(root, kXmlIndent | kXmlByteOrderMark),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
              "<a b=\"-2\" z=\"1\">\r\n\t<b>\r\n\t\t<c />\r\n\t</b>\r\n</a>\r\n");
}

TEST(XmlWrite, CharactersBeyondTheParserAreReplaced) {
    XmlNode node("a");
    node.texts[0] = u"x\U0001F600y\xD800z\xFFFE";
    node.setAttr("v", UString(u"\U0001F600"));
    std::string written = Write(node, 0);
    XmlRoot back = Parse(written);
    ASSERT_TRUE(back) << written;
    // The surrogate pair of U+1F600 becomes one replacement character, not two. The lone surrogate
    // D800 and U+FFFE, neither of which XML 1.0 allows, become one each.
    EXPECT_EQ(back->texts[0], u"x\uFFFDy\uFFFDz\uFFFD");
    EXPECT_EQ(back->getAttr("v", UString()), u"\uFFFD");
    EXPECT_TRUE(XmllintAccepts(written));
}

TEST(XmlWrite, EmptySlotWritesNothing) {
    // The Write helper cannot be used here: it always fills the slot and expects a flush.
    XmlRoot empty;
    StringXmlOutput output;
    XmlWrite(empty, output, 0);
    EXPECT_EQ(output.Text(), "");
}

// The binary form.

std::string WriteBinary(const XmlNode& node) {
    StringXmlOutput output;
    // kXmlIndent is passed as well, to show that it has no effect on the binary form.
    XmlWrite(std::make_unique<XmlNode>(node), output, kXmlBinary | kXmlIndent);
    return output.Text();
}

TEST(Bxml, SmallestDocument) {
    XmlNode node("r");
    // After the mark and two bytes come name number 0, its length 1 and "r", then no attributes,
    // one text and that text's length 0. The explicit size 12 is needed because the literal
    // contains zero bytes.
    EXPECT_EQ(WriteBinary(node), std::string("BXML\x01\x01\x00\x01r\x00\x01\x00", 12));
}

TEST(Bxml, NamesAreWrittenOnce) {
    XmlNode root("list");
    root.appendChild(new XmlNode("item"));
    root.appendChild(new XmlNode("item"));
    std::string bytes = WriteBinary(root);
    // A name number equal to the count of names so far introduces a new name: 1 is followed by
    // "item" the first time and stands alone the second time. The root has three texts for two
    // children, one before, between and after them, and they are interleaved with the children.
    EXPECT_EQ(bytes, std::string("BXML\x01\x01"
                                 "\x00\x04list\x00\x03\x00"
                                 "\x01\x04item\x00\x01\x00\x00"
                                 "\x01\x00\x01\x00\x00",
                                 30));
}

TEST(Bxml, VariableLengthNumbers) {
    XmlNode node("r");
    node.texts[0] = UString(300, u'x');
    std::string bytes = WriteBinary(node);
    ASSERT_GE(bytes.size(), 14u);
    // Numbers are stored seven bits at a time, lowest first, with the high bit set when more
    // follow: 300 is 2 * 128 + 44, giving 0x2C | 0x80 = 0xAC, then 0x02. The text length starts at
    // offset 11.
    EXPECT_EQ(bytes.substr(11, 2), "\xAC\x02");
}

TEST(Bxml, RoundTrip) {
    for (const char* text : kDocuments) {
        XmlRoot first = Parse(text);
        ASSERT_TRUE(first);
        std::string bytes = WriteBinary(*first);
        XmlRoot second = Parse(bytes);
        ASSERT_TRUE(second) << text;
        ExpectSameTree(*first, *second);
    }
    // The binary form carries what text cannot: surrogate units and leading spaces.
    XmlNode odd("a");
    // U+FFFF is not allowed in XML 1.0 text either, yet it must come back unchanged.
    odd.texts[0] = u" \U0001F600 \xFFFF";
    odd.setAttr("k", UString(u"  "));
    XmlRoot back = Parse(WriteBinary(odd));
    ASSERT_TRUE(back);
    ExpectSameTree(odd, *back);
}

TEST(Bxml, DamagedDocumentsAreRefused) {
    std::string good = WriteBinary(*Parse(kDocuments[7]));
    // Cuts start at 4 so that the "BXML" mark stays whole and each shortened input is still taken
    // as binary.
    for (size_t cut = 4; cut < good.size(); ++cut) {
        MemoryXmlInput input(std::string_view(good).substr(0, cut));
        XmlRoot root;
        int line, column;
        EXPECT_FALSE(XmlParse(root, input, line, column)) << cut;
        EXPECT_FALSE(root);
    }
    // Variations of the 12-byte smallest document. FF FF FF FF 0F encodes 4294967295, the largest
    // 32-bit value; with 7F as the fifth byte the number needs 35 bits.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"version 2", std::string("BXML\x02\x01\x00\x01r\x00\x01\x00", 12)},
        {"zero texts", std::string("BXML\x01\x01\x00\x01r\x00\x00", 11)},
        {"huge text count", std::string("BXML\x01\x01\x00\x01r\x00\xFF\xFF\xFF\xFF\x0F\x00", 16)},
        {"huge text length", std::string("BXML\x01\x01\x00\x01r\x00\x01\xFF\xFF\xFF\xFF\x0F", 16)},
        {"number beyond 32 bits", std::string("BXML\x01\x01\x00\x01r\x00\xFF\xFF\xFF\xFF\x7F", 15)},
    };
    for (const Case& c : cases) {
        MemoryXmlInput input(c.bytes);
        XmlRoot root;
        int line, column;
        EXPECT_FALSE(XmlParse(root, input, line, column)) << c.what;
    }
    // Nesting beyond the limit.
    std::string deep(
        "BXML\x01\x01\x00\x01"
        "a\x00\x02\x00",
        12);
    // Each group is name 0, no attributes, two texts and an empty first text, so it opens one more
    // child inside the previous element.
    for (int i = 0; i < 1000; ++i)
        deep += std::string("\x00\x00\x02\x00", 4);
    MemoryXmlInput input(deep);
    XmlRoot root;
    int line, column;
    EXPECT_FALSE(XmlParse(root, input, line, column));
}

TEST(Bxml, DecodingErrorsBecomeQuestionMarks) {
    std::string bytes("BXML\x00\x07\x00\x01r\x00\x01\x06\xE0\x80\x80\xC3\xA9z", 18);
    MemoryXmlInput input(bytes);
    XmlRoot root;
    int line, column;
    ASSERT_TRUE(XmlParse(root, input, line, column));
    // The text length 6 counts bytes. E0 80 80 is not valid UTF-8 and gives one question mark per
    // byte, C3 A9 decodes to U+00E9, and z follows.
    EXPECT_EQ(root->texts[0], u"???\u00e9z");
}

TEST(Bxml, TooManyAttributesAreRefused) {
    XmlNode node("r");
    for (int i = 0; i < 256; ++i)
        node.setAttr("a" + std::to_string(i), i);
    StringXmlOutput output;
    XmlWrite(std::make_unique<XmlNode>(node), output, kXmlBinary);
    // The writer returns nothing, so the refusal shows only in the output's state.
    EXPECT_FALSE(output.Ok());
}

}  // namespace CORVALEN_UNIT
}  // namespace
