// Text converters between the runtime's UTF-16 strings and 8-bit byte texts: the system's default
// code page, UTF-8, the language's DOS and ISO code pages, a plain byte-for-code-unit mapping and
// the program's own reversible encoding into printable characters.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace Processor {

class Converter {
public:
    // Kinds for Create.
    enum Kind : int32_t {
        kDefault = 0,  // the platform's default code page
        kUTF8 = 1,     // the program's own UTF-8
        kDos = 2,      // the language's DOS code page
        kIso = 3,      // the language's ISO code page
        kEncode = 4,   // the program encoding
    };
    // Substitution modes: how characters that the target code page lacks are handled.
    enum Substitution : int32_t { kSubstitute = 0, kSkip = 1, kStop = 2 };

    virtual ~Converter() = default;

    // An upper bound of the bytes needed for `count` code units.
    virtual int32_t GetMaxBytes(int32_t count) = 0;
    int32_t GetMaxBytesForString(const icu::UnicodeString& text) {
        return GetMaxBytes(text.length());
    }
    // Bytes to code units; returns the number of code units written.
    virtual int32_t ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                              int32_t length) = 0;
    virtual int32_t ToUnicodeString(icu::UnicodeString& out, const char* source,
                                    int32_t length) = 0;
    // Code units to bytes; returns the number of bytes written (no terminator).
    virtual int32_t FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                                int32_t length) = 0;
    // The base converts the string's code units with FromUnicode.
    virtual int32_t FromUnicodeString(char* destination, int32_t capacity,
                                      const icu::UnicodeString& text) {
        return FromUnicode(destination, capacity, text.getBuffer(), text.length());
    }
    // Returns true when the mode was applied.
    virtual bool SetSubstitution(int32_t mode) { return false; }

    // A new converter of the kind, owned by the caller; null for an unknown kind.
    static Converter* Create(int32_t kind);
    // A converter opened by ICU converter name.
    static Converter* Create(const char* name);
};

// An ICU converter it owns (null when opening failed: it then converts nothing).
//
// ICU's IBM tables of the PC code pages (850, 437, ...) rotate three control codes (the bytes 0x1A,
// 0x1C and 0x7F become U+001C, U+007F and U+001A). The converters keep control codes as
// themselves, as the code pages' own definitions and other converters (iconv) do, so names that
// hold them survive a round trip through other tools unchanged.
class ConverterICU : public Converter {
public:
    explicit ConverterICU(UConverter* converter);
    ~ConverterICU() override;

    int32_t GetMaxBytes(int32_t count) override;
    int32_t ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                      int32_t length) override;
    // Returns the length of `out`.
    int32_t ToUnicodeString(icu::UnicodeString& out, const char* source, int32_t length) override;
    int32_t FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                        int32_t length) override;
    // Returns the length of the complete conversion, which may exceed the capacity.
    int32_t FromUnicodeString(char* destination, int32_t capacity,
                              const icu::UnicodeString& text) override;
    bool SetSubstitution(int32_t mode) override;

protected:
    UConverter* converter_;

private:
    void UnrotateUnicode(char16_t* text, int32_t length) const;

    bool rotatesControls_ = false;
};

// An ICU converter shared with the language settings, which close it.
class ConverterStd : public ConverterICU {
public:
    explicit ConverterStd(UConverter* converter) : ConverterICU(converter) {}
    ~ConverterStd() override { converter_ = nullptr; }
};

// UTF-8 without validation. A four-byte sequence decodes to its surrogate pair.
class ConverterUTF8 : public Converter {
public:
    int32_t GetMaxBytes(int32_t count) override { return count * 4; }
    int32_t ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                      int32_t length) override;
    // Appends to `out`; returns the length of `out`.
    int32_t ToUnicodeString(icu::UnicodeString& out, const char* source, int32_t length) override;
    int32_t FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                        int32_t length) override;
};

// Each byte is the code unit of the same value (ISO 8859-1); each code unit keeps its low byte.
class ConverterFast : public Converter {
public:
    static ConverterFast* Create() { return new ConverterFast(); }

    int32_t GetMaxBytes(int32_t count) override { return count; }
    int32_t ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                      int32_t length) override;
    // Appends to `out`; returns the number of code units appended.
    int32_t ToUnicodeString(icu::UnicodeString& out, const char* source, int32_t length) override;
    int32_t FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                        int32_t length) override;
};

// The program encoding: a marker, then every code unit as three printable characters, each value
// masked by a key stream.
class ConverterEncode : public Converter {
public:
    explicit ConverterEncode(uint16_t marker);

    int32_t GetMaxBytes(int32_t count) override { return count * 3 + 3; }
    int32_t ToUnicode(char16_t* destination, int32_t capacity, const char* source,
                      int32_t length) override;
    // Appends to `out`; returns the number of code units appended.
    int32_t ToUnicodeString(icu::UnicodeString& out, const char* source, int32_t length) override;
    // Returns three times the values written, the marker included; 0 without room for it.
    int32_t FromUnicode(char* destination, int32_t capacity, const char16_t* source,
                        int32_t length) override;

private:
    void Encode(char* out, uint16_t value, int32_t position) const;
    uint16_t Decode(const char* in, int32_t position) const;

    uint8_t reverse_[256];
    uint16_t marker_;
};

}  // namespace Processor
