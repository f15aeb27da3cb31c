/*
 * Splits an XML byte stream into tokens for a caller that asks for one at a time. Next runs the
 * step for the current mode until a step reports a finished token; steps that merely skip input
 * return false. Bytes sit in a sliding buffer where tokenStart_ marks the start of the current
 * piece and cursor_ the read position, and both shift when Refill drops consumed bytes.
 * whitespace_ carries over between tokens: 0 means no space is pending, 1 that one is owed to the
 * next text, 2 that spaces are being dropped.
 */
#include "common/xml/xml_lexer.h"

#include <cstring>

#include "common/util/hex_digit.h"

namespace {

constexpr uint32_t kReadSize = 1024;
// While the first bytes are examined no more than the marker is read, so that the binary reader
// finds the file positioned right behind "BXML".
constexpr size_t kStartBytes = 4;

bool IsSpace(uint8_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsNameStart(uint8_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNameChar(uint8_t c) {
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

bool InRange(uint8_t c, uint8_t low, uint8_t high) {
    return c >= low && c <= high;
}

// Decodes one to three byte UTF-8 sequences of a text run. Returns false with the offset of the
// offending byte.
bool DecodeRun(const uint8_t* bytes, size_t length, UString& out, size_t& badOffset) {
    size_t i = 0;
    while (i < length) {
        uint8_t b = bytes[i];
        // Missing bytes read as 0, which is no continuation byte, so a sequence cut off at the end
        // of the run is rejected.
        uint8_t b1 = i + 1 < length ? bytes[i + 1] : 0;
        uint8_t b2 = i + 2 < length ? bytes[i + 2] : 0;
        if (b >= 0x20 && b <= 0x7F) {
            out.push_back(b);
            i += 1;
        } else if (InRange(b, 0xC2, 0xDF) && InRange(b1, 0x80, 0xBF)) {
            out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (b1 & 0x3F)));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && [&] {
                       // The second-byte ranges shut out overlong forms after E0, surrogates after
                       // ED, and U+FFFE and U+FFFF after EF. Four-byte sequences fall through to
                       // the error.
                       if (b == 0xE0)
                           return InRange(b1, 0xA0, 0xBF) && InRange(b2, 0x80, 0xBF);
                       if (b == 0xED)
                           return InRange(b1, 0x80, 0x9F) && InRange(b2, 0x80, 0xBF);
                       if (b == 0xEF)
                           return (InRange(b1, 0x80, 0xBE) && InRange(b2, 0x80, 0xBF)) ||
                                  (b1 == 0xBF && InRange(b2, 0x80, 0xBD));
                       return InRange(b1, 0x80, 0xBF) && InRange(b2, 0x80, 0xBF);
                   }()) {
            out.push_back(
                static_cast<char16_t>(((b & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F)));
            i += 3;
        } else {
            badOffset = i;
            return false;
        }
    }
    return true;
}

}  // namespace

XmlLexer::XmlLexer(XmlInput& input) : input_(input) {
    Next();
}

bool XmlLexer::Refill() {
    if (endOfInput_)
        return false;
    // Bytes before tokenStart_ are already counted into the position and can go. Those from
    // tokenStart_ on must stay, because Run decodes them from the buffer.
    if (tokenStart_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + tokenStart_);
        cursor_ -= tokenStart_;
        tokenStart_ = 0;
    }
    uint32_t want = kReadSize;
    if (mode_ == kStart) {
        want =
            buffer_.size() < kStartBytes ? static_cast<uint32_t>(kStartBytes - buffer_.size()) : 1;
    }
    size_t old = buffer_.size();
    buffer_.resize(old + want);
    uint32_t got = input_.Read(buffer_.data() + old, want);
    if (got > want)
        got = 0;  // a broken reader is treated as the end of the input
    buffer_.resize(old + got);
    if (got == 0) {
        endOfInput_ = true;
        // The added zero stops the scanning loops without an end test of their own. True is still
        // returned, so At looks once more and finds it.
        buffer_.push_back(0);
    }
    return true;
}

uint8_t XmlLexer::At(size_t offset) {
    while (cursor_ + offset >= buffer_.size()) {
        if (!Refill())
            return 0;
    }
    return buffer_[cursor_ + offset];
}

bool XmlLexer::Match(size_t offset, const char* text) {
    // Stops at the first difference, so no further input is requested than the comparison needs.
    // Past the end At gives 0, which matches no character of text.
    for (size_t i = 0; text[i]; ++i) {
        if (At(offset + i) != static_cast<uint8_t>(text[i]))
            return false;
    }
    return true;
}

void XmlLexer::CountTo(size_t position) {
    for (; tokenStart_ < position && tokenStart_ < buffer_.size(); ++tokenStart_) {
        uint8_t c = buffer_[tokenStart_];
        if (c == '\n') {
            ++line_;
            column_ = 0;
        } else if (c == '\t') {
            // A tab moves to the next multiple of eight: column 3 becomes 8, and 8 becomes 16.
            column_ = (column_ | 7) + 1;
        } else {
            ++column_;
        }
    }
}

void XmlLexer::Fail(size_t position) {
    // A failure on the zero byte that marks the end of the input is the end of the input.
    token_ = endOfInput_ && position + 1 >= buffer_.size() ? kEnd : kError;
}

void XmlLexer::ReturnText() {
    // For "<a> x  y </a>" the texts are "x" and " y": the leading space is dropped, the inner run
    // becomes one space, and the trailing one is cleared by the end tag.
    if (whitespace_ == 1)
        text_.insert(text_.begin(), u' ');
    whitespace_ = 0;
    token_ = kText;
}

void XmlLexer::ReturnSpace() {
    text_.assign(1, u' ');
    whitespace_ = 0;
    token_ = kText;
}

void XmlLexer::ReadName() {
    while (IsNameChar(At(0))) {
        name_.push_back(static_cast<char>(buffer_[cursor_]));
        ++cursor_;
    }
}

void XmlLexer::CharacterReference() {
    // k becomes the length of the reference counted from the '&': for "&#x41;" the digits start at
    // offset 3, the ';' is at 5, and k ends as 6. cursor_ stays put until the reference proves
    // valid, so a failure is reported at the '&'.
    size_t k = 1;
    uint32_t value = 0;
    bool valid = false;
    if (At(1) == '#') {
        bool hex = At(2) == 'x';
        k = hex ? 3 : 2;
        size_t digits = 0;
        for (;; ++k, ++digits) {
            uint8_t c = At(k);
            int digit = hex ? hex_digit::ValueOf(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (digit < 0)
                break;
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                value = 0x110000;  // stays out of range without overflowing
        }
        // The upper limit and the surrogate gap ensure that the value fits the single UTF-16 unit
        // stored below.
        valid = digits > 0 && At(k) == ';' && value < 0xFFFE && (value < 0xD800 || value > 0xDFFF);
        ++k;
    } else {
        static const struct {
            const char* name;
            char16_t value;
        } kNamed[] = {
            {"lt;", u'<'}, {"gt;", u'>'}, {"amp;", u'&'}, {"apos;", u'\''}, {"quot;", u'"'}};
        for (const auto& entry : kNamed) {
            if (Match(1, entry.name)) {
                value = entry.value;
                k = 1 + std::strlen(entry.name);
                valid = true;
                break;
            }
        }
    }
    if (!valid) {
        Fail(cursor_);
        return;
    }
    cursor_ += k;
    text_.assign(1, static_cast<char16_t>(value));
    ReturnText();
}

// Expects tokenStart_ to equal cursor_, as CountTo in Next has arranged, so the decoded range is
// exactly the run. lowest is 0x21 to stop at spaces and 0x20 to keep them; either way control
// bytes and the zero at the end stop it.
void XmlLexer::Run(uint8_t lowest, bool stopAtMarkup, uint8_t quote, bool stopAtBracket) {
    for (;;) {
        uint8_t c = At(0);
        if (c < lowest || (stopAtMarkup && (c == '&' || c == '<')) || (quote && c == quote) ||
            (stopAtBracket && c == ']')) {
            break;
        }
        ++cursor_;
    }
    size_t bad = 0;
    if (!DecodeRun(buffer_.data() + tokenStart_, cursor_ - tokenStart_, text_, bad)) {
        CountTo(tokenStart_ + bad);  // the reported position points at the offending byte
        token_ = kError;
        return;
    }
    ReturnText();
}

bool XmlLexer::StartStep() {
    // Still in the start mode while matching, so that refills stop at the marker.
    if (Match(0, "BXML")) {
        mode_ = kContent;
        cursor_ += 4;
        token_ = kBinaryMarker;
        return true;
    }
    if (Match(0, "\xEF\xBB\xBF"))
        cursor_ += 3;
    mode_ = kContent;
    return false;
}

bool XmlLexer::ContentStep(uint8_t c) {
    if (IsSpace(c)) {
        ++cursor_;
        if (whitespace_ == 0)
            whitespace_ = 1;
        return false;
    }
    // This also catches the end of the input, where Fail yields kEnd instead of kError.
    if (c < 0x20) {
        Fail(cursor_);
        return true;
    }
    if (c == '&') {
        CharacterReference();
        return true;
    }
    if (c == '<')
        return MarkupStep();
    Run(0x21, true, 0, false);
    return true;
}

bool XmlLexer::MarkupStep() {
    const uint8_t c1 = At(1);
    if (Match(1, "!--")) {
        cursor_ += 4;
        mode_ = kComment;
        return false;
    }
    if (Match(1, "![CDATA[")) {
        // The pending space belongs to the text before the section, so it goes out as its own
        // token. cursor_ is not moved; the next call meets the same '<' with whitespace_ cleared.
        if (whitespace_ == 1) {
            ReturnSpace();
            return true;
        }
        cursor_ += 9;
        mode_ = kCdata;
        whitespace_ = 0;
        return false;
    }
    if (c1 == '?') {
        cursor_ += 2;
        mode_ = kPi;
        return false;
    }
    if (c1 == '/' && IsNameStart(At(2))) {
        cursor_ += 2;
        ReadName();
        token_ = kEndTag;
        mode_ = kTag;
        // Forgets a space pending before the end tag, while space after the tag counts again.
        whitespace_ = 0;
        return true;
    }
    if (IsNameStart(c1)) {
        if (whitespace_ == 1) {
            ReturnSpace();
            return true;
        }
        cursor_ += 1;
        ReadName();
        token_ = kStartTag;
        mode_ = kTag;
        // Stays 2 through the '>', so that leading space in the element's content is dropped.
        whitespace_ = 2;
        return true;
    }
    Fail(cursor_);
    return true;
}

bool XmlLexer::TagStep(uint8_t c) {
    if (IsSpace(c)) {
        ++cursor_;
        return false;
    }
    if (c == '/') {
        if (At(1) != '>') {
            Fail(cursor_);
            return true;
        }
        cursor_ += 2;
        token_ = kEmptyClose;
        mode_ = kContent;
        whitespace_ = 0;
        return true;
    }
    if (c == '>') {
        ++cursor_;
        token_ = kTagClose;
        mode_ = kContent;
        return true;
    }
    if (c == '=') {
        size_t k = 1;
        while (IsSpace(At(k)))
            ++k;
        const uint8_t q = At(k);
        if (q != '"' && q != '\'') {
            Fail(cursor_);
            return true;
        }
        cursor_ += k + 1;
        token_ = kValueOpen;
        mode_ = q == '"' ? kDoubleQuoted : kSingleQuoted;
        whitespace_ = 2;
        return true;
    }
    if (IsNameStart(c)) {
        ReadName();
        token_ = kAttrName;
        return true;
    }
    Fail(cursor_);
    return true;
}

bool XmlLexer::QuotedStep(uint8_t c) {
    const uint8_t quote = mode_ == kDoubleQuoted ? '"' : '\'';
    // The closing quote yields no token of its own: an empty value is just kValueOpen followed by
    // the next tag token. A space still pending here is trailing and is forgotten.
    if (c == quote) {
        ++cursor_;
        mode_ = kTag;
        whitespace_ = 2;
        return false;
    }
    if (IsSpace(c)) {
        ++cursor_;
        if (whitespace_ == 0)
            whitespace_ = 1;
        return false;
    }
    if (c < 0x20 || c == '<')
        Fail(cursor_);
    else if (c == '&')
        CharacterReference();
    else
        Run(0x21, true, quote, false);
    return true;
}

bool XmlLexer::CdataStep(uint8_t c) {
    if (c == '\t' || c == '\n') {
        ++cursor_;
        text_.assign(1, c);
        ReturnText();
        return true;
    }
    if (c == '\r') {
        ++cursor_;
        return false;
    }
    if (c < 0x20) {
        Fail(cursor_);
        return true;
    }
    if (c == ']') {
        // In "]]]>" the first bracket is returned as text and the other two close the section.
        // Closing returns a text token as well, an empty one.
        if (Match(1, "]>")) {
            cursor_ += 3;
            mode_ = kContent;
        } else {
            ++cursor_;
            text_.assign(1, u']');
        }
        ReturnText();
        return true;
    }
    Run(0x20, false, 0, true);
    return true;
}

bool XmlLexer::SkipStep(uint8_t c) {
    // The content is passed over undecoded, one byte per step, so that CountTo can release it and
    // a long comment does not pile up in the buffer.
    if (mode_ == kComment ? Match(0, "-->") : Match(0, "?>")) {
        cursor_ += mode_ == kComment ? 3 : 2;
        mode_ = kContent;
        return false;
    }
    if (c < 0x20 && !IsSpace(c)) {
        Fail(cursor_);
        return true;
    }
    ++cursor_;
    return false;
}

void XmlLexer::Next() {
    // The end is final: further calls leave the token at kEnd.
    if (token_ == kEnd)
        return;
    name_.clear();
    text_.clear();
    for (;;) {
        // Moves the start of the piece, and with it the line and column, up to what earlier steps
        // consumed.
        CountTo(cursor_);
        const uint8_t c = At(0);
        bool done = false;
        switch (mode_) {
            case kStart:
                done = StartStep();
                break;
            case kContent:
                done = ContentStep(c);
                break;
            case kTag:
                done = TagStep(c);
                break;
            case kDoubleQuoted:
            case kSingleQuoted:
                done = QuotedStep(c);
                break;
            case kCdata:
                done = CdataStep(c);
                break;
            case kComment:
            case kPi:
                done = SkipStep(c);
                break;
        }
        if (done)
            return;
    }
}
