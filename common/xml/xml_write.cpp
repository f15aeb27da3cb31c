/*
 * Writes a tree as XML text, or hands it to the binary writer. For text, XmlWrite puts out the
 * optional byte order mark and declaration, and WriteElement then walks the tree recursively,
 * gathering bytes in a local string that Flush sends on. Text and attribute values pass through
 * AppendEscaped, which first replaces what the parser cannot read and then protects whitespace
 * that the parser would fold. The level is the nesting depth when indenting and -1 when not.
 */
#include "common/xml/xml_write.h"

#include <cstdio>

#include "common/text/utf.h"
#include "common/xml/bxml.h"

namespace {

void AppendTabs(std::string& out, int count) {
    for (int i = 0; i < count; ++i)
        out.push_back('\t');
}

void AppendReference(std::string& out, unsigned code) {
    // The longest 32-bit number has ten digits, which with "&#", ";" and the terminator takes 14
    // bytes.
    char text[16];
    std::snprintf(text, sizeof text, "&#%u;", code);
    out += text;
}

bool IsSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The parser reads only characters of the 16-bit range below U+FFFE: a surrogate pair (a
// character beyond that range), a lone surrogate and the non-characters U+FFFE and U+FFFF are
// written as U+FFFD, so that what is written can always be read back.
UString Readable(const UString& text) {
    UString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The second half is skipped, so a pair such as D83D DE00 gives one U+FFFD, not two.
            ++i;
            unit = 0xFFFD;
        } else if (IsSurrogate(unit) || unit >= 0xFFFE) {
            unit = 0xFFFD;
        }
        out.push_back(unit);
    }
    return out;
}

void AppendEscaped(std::string& out, const UString& original, bool escapeQuote) {
    UString text = Readable(original);
    // Text with line breaks goes into a CDATA section, where whitespace is not folded. This is
    // ruled out for attribute values, for text holding "]]>", which would end the section early,
    // and for control characters other than newline and tab, which need references.
    if (!escapeQuote && text.find(u'\n') != UString::npos && text.find(u"]]>") == UString::npos) {
        bool plain = true;
        for (char16_t unit : text) {
            if (unit < 0x20 && unit != u'\n' && unit != u'\t')
                plain = false;
        }
        if (plain) {
            out += "<![CDATA[";
            for (char16_t unit : text) {
                if (unit == u'\n') {
                    // The parser turns CR LF inside CDATA back into a single newline.
                    out += "\r\n";
                } else {
                    append_utf8(out, unit);
                }
            }
            out += "]]>";
            return;
        }
    }
    // Starts true so that a leading space becomes a reference. A plain space is written only
    // between other characters: " a  b " comes out as "&#32;a &#32;b&#32;".
    bool atStartOrAfterSpace = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit == u' ') {
            if (!atStartOrAfterSpace && i + 1 != text.size()) {
                out.push_back(' ');
                atStartOrAfterSpace = true;
                continue;
            }
            AppendReference(out, 32);
        } else if (unit < 0x20) {
            AppendReference(out, unit);
        } else if (unit == u'<') {
            out += "&lt;";
        } else if (unit == u'&') {
            out += "&amp;";
        } else if (unit == u'"' && escapeQuote) {
            out += "&quot;";
        } else if (unit == u'>' && i >= 2 && text[i - 1] == u']' && text[i - 2] == u']') {
            out += "&gt;";  // "]]>" may not stand in XML character data
        } else {
            append_utf8(out, unit);
        }
        // Also reached after a space written as a reference, so the next space may be plain again.
        atStartOrAfterSpace = false;
    }
}

void Flush(XmlOutput& output, std::string& buffer) {
    if (!buffer.empty())
        output.WriteAll(buffer.data(), static_cast<uint32_t>(buffer.size()));
    buffer.clear();
}

void WriteElement(XmlOutput& output, const XmlNode& element, int level) {
    std::string buffer = "<" + element.name;
    for (const auto& [attrName, value] : element.attributes) {
        buffer += " " + attrName + "=\"";
        AppendEscaped(buffer, value, true);
        buffer += "\"";
    }
    // An element without children has one text piece, so looking at piece 0 is enough.
    if (element.children.empty() && (element.texts.empty() || element.texts[0].empty())) {
        buffer += " />";
        Flush(output, buffer);
        return;
    }
    buffer += ">";
    int inner = level >= 0 ? level + 1 : 0;
    for (size_t k = 0; k < element.texts.size(); ++k) {
        UString piece = element.texts[k];
        bool last = k >= element.children.size();
        bool breakAfter = level >= 0;
        // A space before a child is replaced by a line break, which the parser folds to a space
        // again; this happens even without indentation.
        if (!last && !piece.empty() && piece.back() == u' ') {
            piece.pop_back();
            breakAfter = true;
        }
        if (!piece.empty()) {
            if (k == 0 && piece.size() >= 2 && piece[0] == u' ') {
                piece.erase(0, 1);
                buffer += "\r\n";
                AppendTabs(buffer, inner);
            } else if (level >= 0) {
                buffer += "\r\n";
                AppendTabs(buffer, inner);
            }
            AppendEscaped(buffer, piece, false);
        }
        if (breakAfter) {
            buffer += "\r\n";
            // After the last piece comes the closing tag, which is indented by level and not by
            // inner, so the tabs below are left out.
            if (last)
                break;
            AppendTabs(buffer, inner);
        } else if (last) {
            break;
        }
        // The child writes through a buffer of its own, so the bytes gathered so far must go out
        // first to keep the order.
        Flush(output, buffer);
        // The last piece has left the loop by now, so k is a valid child index.
        WriteElement(output, *element.children[k], level >= 0 ? level + 1 : -1);
    }
    // With indentation, a root a holding an empty b gives "<a>", then a tab and "<b />", then
    // "</a>" at the margin, each on its own line.
    if (level > 0)
        AppendTabs(buffer, level);
    buffer += "</" + element.name + ">";
    Flush(output, buffer);
}

}  // namespace

void XmlWrite(const XmlRoot& root, XmlOutput& output, unsigned flags) {
    if (!root)
        return;
    // The binary form ignores the flags for byte order mark, declaration and indentation.
    if (flags & kXmlBinary) {
        BxmlWrite(*root, output);
    } else {
        std::string head;
        if (flags & kXmlByteOrderMark)
            head += "\xEF\xBB\xBF";
        if (!(flags & kXmlNoDeclaration))
            head += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
        Flush(output, head);
        WriteElement(output, *root, (flags & kXmlIndent) ? 0 : -1);
        // A named string is needed because Flush clears the buffer it is given.
        std::string tail = "\r\n";
        Flush(output, tail);
    }
    output.Flush();
}
