// XmlLexer: the scanner of the XML text parser. It reads the input file in pieces of up to
// 1024 bytes, folds whitespace, skips comments and processing instructions, decodes UTF-8 and
// character references, and counts lines and columns for error positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ustring.h"
#include "common/xml/xml_io.h"

class XmlLexer {
public:
    enum Token {
        kEnd = 0,
        kError = 1,
        kStartTag = 2,
        kTagClose = 3,
        kEmptyClose = 4,
        kEndTag = 5,
        kAttrName = 6,
        kValueOpen = 7,
        kText = 8,
        kBinaryMarker = 9,
    };

    // Scans the first token at once.
    explicit XmlLexer(XmlInput& input);

    void Next();

    [[nodiscard]] Token token() const { return token_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const UString& text() const { return text_; }
    // 1-based line of the start of the current token.
    [[nodiscard]] int line() const { return line_; }
    // 0-based column (bytes, tab stops every 8) of the start of the current token.
    [[nodiscard]] int column() const { return column_; }

private:
    enum Mode { kStart, kContent, kCdata, kTag, kDoubleQuoted, kSingleQuoted, kComment, kPi };

    uint8_t At(size_t offset);
    bool Refill();
    void CountTo(size_t position);
    void Fail(size_t position);
    void ReturnText();
    void ReturnSpace();
    void ReadName();
    void CharacterReference();
    // Consumes bytes up to a stop byte and decodes them as one text token.
    void Run(uint8_t lowest, bool stopAtMarkup, uint8_t quote, bool stopAtBracket);
    bool Match(size_t offset, const char* text);
    // One step of Next in each mode, at the byte c under the cursor: true when the token is set
    // (or the input failed), false when the lexer reads on.
    bool StartStep();
    bool ContentStep(uint8_t c);
    // At a '<' in content.
    bool MarkupStep();
    bool TagStep(uint8_t c);
    bool QuotedStep(uint8_t c);
    bool CdataStep(uint8_t c);
    // Inside a comment or a processing instruction, which are skipped.
    bool SkipStep(uint8_t c);

    XmlInput& input_;
    Mode mode_ = kStart;
    int whitespace_ = 2;  // 0 nothing pending, 1 a space pending, 2 dropping whitespace
    bool endOfInput_ = false;
    int line_ = 1;
    int column_ = 0;
    std::vector<uint8_t> buffer_;
    size_t tokenStart_ = 0;
    size_t cursor_ = 0;
    Token token_ = kError;
    std::string name_;
    UString text_;
};
