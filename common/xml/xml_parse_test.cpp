/*
 * Runs XmlParse on in-memory documents and checks the tree, the success flag and the reported
 * position. Most tests go through Parse, which bundles these results, or through TextOf, which
 * returns the root's first text piece. The cases pair accepted input with close neighbours that
 * must be refused, so they pin down the exact limits of the syntax.
 */
#include "common/xml/xml_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace CORVALEN_UNIT {

struct Parsed {
    bool ok;
    XmlRoot root;
    int line;
    int column;
};

// The default chunk is the largest 32-bit value; ReadsInSmallPieces passes small ones instead.
Parsed Parse(std::string_view text, uint32_t chunk = 0xFFFFFFFFu) {
    MemoryXmlInput input(text, chunk);
    Parsed result{};
    result.ok = XmlParse(result.root, input, result.line, result.column);
    return result;
}

std::u16string TextOf(std::string_view document) {
    Parsed parsed = Parse(document);
    EXPECT_TRUE(parsed.ok) << document;
    // EXPECT_TRUE does not stop the function, so a failed parse must not reach the null root
    // below.
    if (!parsed.root)
        return u"<none>";
    return parsed.root->texts[0];
}

TEST(XmlParse, EmptyElementFormsAreEqual) {
    // The inputs also cover a byte order mark and comments, processing instructions and line
    // breaks outside the root.
    for (const char* text : {"<a/>", "<a></a>", "<a />", "\xEF\xBB\xBF<a/>",
                             "<?xml version=\"1.0\"?>\r\n<!-- c --><a/><!-- d -->\n<?pi x?>\n"}) {
        Parsed parsed = Parse(text);
        ASSERT_TRUE(parsed.ok) << text;
        EXPECT_EQ(parsed.root->name, "a");
        EXPECT_TRUE(parsed.root->children.empty());
        ASSERT_EQ(parsed.root->texts.size(), 1u);
        EXPECT_EQ(parsed.root->texts[0], u"");
    }
}

TEST(XmlParse, WhitespaceFolding) {
    // Whitespace at both ends of the content is dropped, and a run inside it becomes one space.
    EXPECT_EQ(TextOf("<a>\n  x  y \n</a>"), u"x y");
    Parsed parsed = Parse("<a>x <b/> y</a>");
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.root->texts.size(), 2u);
    // Next to a child element, the space that borders on text is kept on either side.
    EXPECT_EQ(parsed.root->texts[0], u"x ");
    EXPECT_EQ(parsed.root->texts[1], u" y");
    EXPECT_EQ(parsed.root->children[0]->parent, parsed.root.get());

    parsed = Parse("<a> <b/></a>");
    ASSERT_TRUE(parsed.ok);
    // Whitespace alone before the first child leaves no text at all.
    EXPECT_EQ(parsed.root->texts, (std::vector<UString>{u"", u""}));
}

TEST(XmlParse, AttributeValues) {
    Parsed parsed = Parse("<a q='say \"hi\"' d=\" p  q \" e=\"\" n=\"&lt;&#65;&#x42;&amp;\"/>");
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.root->getAttr("q", UString()), u"say \"hi\"");
    EXPECT_EQ(parsed.root->getAttr("d", UString()), u"p q");
    EXPECT_TRUE(parsed.root->hasAttr("e"));
    // The default "x" must not appear, because the attribute is present though empty.
    EXPECT_EQ(parsed.root->getAttr("e", UString(u"x")), u"");
    EXPECT_EQ(parsed.root->getAttr("n", UString()), u"<AB&");
}

TEST(XmlParse, CharacterReferences) {
    // 65533 is U+FFFD, the highest value accepted; 65534 in the list below is refused.
    EXPECT_EQ(TextOf("<a>&#65533;</a>"), u"\uFFFD");
    EXPECT_EQ(TextOf("<a>&#0;</a>"), UString(1, u'\0'));
    EXPECT_EQ(TextOf("<a>&apos;&quot;&gt;&#xe9;&#xE9;</a>"), u"'\">\u00e9\u00e9");
    // The hexadecimal mark must be a small x, while the digits may be of either case.
    EXPECT_FALSE(Parse("<a>&#XE9;</a>").ok);
    for (const char* bad : {"<a>&#65534;</a>", "<a>&#xD800;</a>", "<a>&#x;</a>", "<a>&#;</a>",
                            "<a>&nbsp;</a>", "<a>&#99999999999999999999;</a>", "<a>&amp</a>"}) {
        EXPECT_FALSE(Parse(bad).ok) << bad;
    }
}

TEST(XmlParse, Utf8Decoding) {
    // C3 A9 carries the bits 3 and 0x29, giving 3 * 64 + 41 = 233, which is U+00E9.
    EXPECT_EQ(TextOf("<a>\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD</a>"), u"\u00e9\u20ac\ufffd");
    // Overlong forms, surrogates, U+FFFE/U+FFFF, four-byte forms and stray bytes.
    for (const char* bad : {"\xC0\xAF", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xEF\xBF\xBE",
                            "\xEF\xBF\xBF", "\xF0\x9F\x98\x80", "\x80", "\xC3", "\xE2\x82"}) {
        EXPECT_FALSE(Parse(std::string("<a>") + bad + "</a>").ok);
    }
}

TEST(XmlParse, CdataSections) {
    // Inside CDATA markup characters and double spaces stay as they are, CR LF becomes one
    // newline, and a single "]" does not end the section.
    EXPECT_EQ(TextOf("<a><![CDATA[x <&>  y\r\n]z]]></a>"), u"x <&>  y\n]z");
    Parsed parsed = Parse("<a>p <![CDATA[q]]></a>");
    ASSERT_TRUE(parsed.ok);
    // The space before the section survives because text follows it, and both parts end up in one
    // piece.
    EXPECT_EQ(parsed.root->texts[0], u"p q");
}

TEST(XmlParse, MalformedDocumentsFail) {
    for (const char* bad : {"", "   ", "text", "<a x='1' x='2'/>", "<a></b>", "<a>", "<a/>x",
                            "<a/><b/>", "<!DOCTYPE a><a/>", "<a x=1/>", "<a/ >", "<a>\x01</a>",
                            "<a><!-- x", "<a><![CDATA[x", "<a x='1", "<a>< b/></a>", "</a>"}) {
        Parsed parsed = Parse(bad);
        EXPECT_FALSE(parsed.ok) << bad;
        EXPECT_FALSE(parsed.root) << "a failed document leaves no tree: " << bad;
    }
    // The length is given because a plain C string would end at the zero byte. The raw byte is
    // refused, although the reference &#0; is accepted.
    std::string withZero("<a>x\0y</a>", 10);
    EXPECT_FALSE(Parse(withZero).ok);
}

TEST(XmlParse, ErrorPositions) {
    struct Case {
        const char* text;
        int line;
        int column;
    } cases[] = {
        {"<a>\n<b>\n  </c>", 3, 3},
        {"\t<a x='1' x='2'/>", 1, 18},  // the repeated attribute name
        {"<a>\t&bad;</a>", 1, 9},
        {"<a>\n\n\xC3\xA9x\xF0\x9F\x98\x80</a>", 3, 4},  // points at the F0 byte
    };
    for (const Case& c : cases) {
        Parsed parsed = Parse(c.text);
        EXPECT_FALSE(parsed.ok) << c.text;
        EXPECT_EQ(parsed.line, c.line) << c.text;
        EXPECT_EQ(parsed.column, c.column) << c.text;
    }
}

TEST(XmlParse, ReadsInSmallPieces) {
    std::string text = "<?xml version='1.0'?><root a='1'>";
    for (int i = 0; i < 300; ++i)
        text += "<item n=\"" + std::to_string(i) + "\">text &amp; more</item>\n";
    text += "<![CDATA[long\nsection]]></root>";
    // With pieces this small, tags, references and the CDATA markers are split across reads at
    // many different places.
    for (uint32_t chunk : {1u, 3u, 7u, 1024u}) {
        Parsed parsed = Parse(text, chunk);
        ASSERT_TRUE(parsed.ok) << chunk;
        ASSERT_EQ(parsed.root->children.size(), 300u);
        EXPECT_EQ(parsed.root->children[299]->getAttrUInt("n", 0), 299u);
        EXPECT_EQ(parsed.root->children[5]->texts[0], u"text & more");
        // The newline after the last item folds to a space, while the one inside the CDATA section
        // is kept.
        EXPECT_EQ(parsed.root->texts.back(), u" long\nsection");
    }
}

TEST(XmlParse, DeepNestingIsRefused) {
    std::string deep;
    // The count is far beyond the limit, so a parser that recursed without one could run out of
    // stack here.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    Parsed parsed = Parse(deep);
    EXPECT_FALSE(parsed.ok);

    std::string ok;
    for (int i = 0; i < kXmlMaxDepth; ++i)
        ok += "<a>";
    for (int i = 0; i < kXmlMaxDepth; ++i)
        ok += "</a>";
    // Exactly kXmlMaxDepth levels pass, and one more level around them fails.
    EXPECT_TRUE(Parse(ok).ok);
    EXPECT_FALSE(Parse("<a>" + ok + "</a>").ok);
}

TEST(XmlParse, InputErrorFailsTheParse) {
    MemoryXmlInput input("<a>x</a>");
    char bytes[100];
    // Asking for 100 bytes of an 8-byte document must fail, which sets the error that input.Ok()
    // reports later.
    ASSERT_FALSE(input.ReadAll(bytes, sizeof bytes));  // the input now carries an error
    XmlRoot root;
    int line = 0, column = 0;
    EXPECT_FALSE(XmlParse(root, input, line, column));
}

TEST(XmlParse, ReplacesTheOldTree) {
    XmlRoot root = std::make_unique<XmlNode>("old");
    MemoryXmlInput input("<new/>");
    int line, column;
    ASSERT_TRUE(XmlParse(root, input, line, column));
    EXPECT_EQ(root->name, "new");
}

}  // namespace CORVALEN_UNIT
}  // namespace
