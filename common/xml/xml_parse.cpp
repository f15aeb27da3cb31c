/*
 * Turns the lexer's tokens into a tree by recursive descent, or passes the input to the binary
 * reader when the lexer finds the binary marker. ParseElement first takes the attributes, then the
 * content, and leaves the lexer on the token after the element, where its caller goes on. A
 * failure returns false at once without another Next, so the lexer still holds the position to
 * report.
 */
#include "common/xml/xml_parse.h"

#include "common/xml/bxml.h"
#include "common/xml/xml_lexer.h"

namespace {

// Parses the body of element, entered with the token after its start-tag name.
bool ParseElement(XmlLexer& lexer, XmlNode& element, int depth) {
    for (;;) {
        switch (lexer.token()) {
            case XmlLexer::kEmptyClose:
                lexer.Next();
                return true;
            case XmlLexer::kAttrName: {
                std::string attrName = lexer.name();
                // Checked before Next so that the error position is that of the repeated name.
                if (element.hasAttr(attrName))
                    return false;
                lexer.Next();
                if (lexer.token() != XmlLexer::kValueOpen)
                    return false;
                lexer.Next();
                // The entry is made before any text is read, so e="" yields a present, empty
                // attribute.
                UString& value = element.attributes[attrName];
                while (lexer.token() == XmlLexer::kText) {
                    value += lexer.text();
                    lexer.Next();
                }
                continue;
            }
            case XmlLexer::kTagClose:
                break;
            default:
                return false;
        }
        break;
    }
    lexer.Next();
    for (;;) {
        switch (lexer.token()) {
            case XmlLexer::kEndTag:
                if (lexer.name() != element.name)
                    return false;
                lexer.Next();
                if (lexer.token() != XmlLexer::kTagClose)
                    return false;
                lexer.Next();
                return true;
            case XmlLexer::kText:
                // The last piece is the one after the latest child; adjacent text tokens, such as
                // plain text and a CDATA section, are joined in it.
                element.texts.back() += lexer.text();
                lexer.Next();
                break;
            case XmlLexer::kStartTag: {
                // The root has depth 0, so the deepest element accepted has depth 255, the 256th
                // level.
                if (depth + 1 >= kXmlMaxDepth)
                    return false;
                auto* child = new XmlNode(lexer.name());
                // Attached before its body is parsed, so a failure further down frees it with the
                // root.
                element.appendChild(child);
                lexer.Next();
                if (!ParseElement(lexer, *child, depth + 1))
                    return false;
                break;
            }
            default:
                return false;
        }
    }
}

}  // namespace

bool XmlParse(XmlRoot& root, XmlInput& input, int& line, int& column) {
    root.reset();
    XmlLexer lexer(input);
    bool ok = false;
    if (lexer.token() == XmlLexer::kStartTag) {
        root = std::make_unique<XmlNode>(lexer.name());
        lexer.Next();
        // Only the end of the input may follow the root element, and a read error fails even a
        // complete document.
        ok = ParseElement(lexer, *root, 0) && lexer.token() == XmlLexer::kEnd && input.Ok();
    } else if (lexer.token() == XmlLexer::kBinaryMarker) {
        ok = BxmlRead(root, input);
    }
    line = lexer.line();
    column = lexer.column() + 1;
    if (!ok)
        root.reset();
    return ok;
}
