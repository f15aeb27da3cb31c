// FXString: the toolkit's text, a string of UTF-16 code units held in an ICU UnicodeString that
// several FXString values share until one of them changes it (copy on write).
//
// Positions and counts are in code units; a surrogate pair counts as two. Positions and counts
// outside the string are clamped into it: a negative position counts as 0, a range that reaches
// past the end stops there.
//
// Copying or assigning a string moves one pointer and one atomic count, so values that share a
// record may be copied and destroyed on different threads; one value must not be changed on
// one thread while another uses it.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>

class FXStream;

class FXString {
public:
    // Bits of the detach mode: a new record starts empty instead of with a copy (discard); a
    // private record is emptied in place (clear).
    enum : uint32_t { DETACH_DISCARD = 1, DETACH_CLEAR = 2 };

    // The empty string: the shared empty record, which allocates nothing.
    FXString();
    FXString(const FXString& other);
    explicit FXString(char16_t unit);
    // count copies of the unit, with room for capacity units.
    FXString(int32_t capacity, char16_t unit, int32_t count);
    // A copy of a NUL-terminated text; a null pointer gives the empty string.
    FXString(const char16_t* text);  // NOLINT(google-explicit-constructor)
    FXString(const char16_t* text, int32_t count);
    // The first text followed by the second (both NUL-terminated).
    FXString(const char16_t* first, const char16_t* second);
    // A read-only alias of the caller's text, without a copy; the caller keeps it alive.
    // terminated: text[count] is a NUL. A count of -1 means NUL-terminated.
    FXString(bool terminated, const char16_t* text, int32_t count);
    // An alias of the caller's writable buffer of capacity units, length of them in use.
    FXString(char16_t* buffer, int32_t length, int32_t capacity);
    // 8-bit text converted through the code page's converter: a null name is the platform's
    // default code page, "" converts invariant (ASCII-only) characters. NUL-terminated, or
    // count bytes. Errors go to conversionStatus().
    FXString(const char* text, const char* codepage);
    FXString(const char* text, int32_t count, const char* codepage);
    FXString(const char* text, int32_t count, UConverter* converter);
    FXString(const icu::UnicodeString& text);  // NOLINT(google-explicit-constructor)
    // Each wide character becomes one code unit (its low 16 bits).
    explicit FXString(const wchar_t* text);
    ~FXString();

    FXString& operator=(const FXString& other);
    FXString& operator=(const char16_t* text);
    FXString& operator=(const icu::UnicodeString& text);
    FXString& operator=(char16_t unit);
    // One code point: two units above U+FFFF, nothing above U+10FFFF.
    FXString& operator=(UChar32 codePoint);

    // Replaces the text by the 8-bit text converted as by the constructors.
    FXString& assign(const char* text, const char* codepage);
    FXString& assign(const char* text, int32_t count, const char* codepage);

    // Refers to the shared empty record again.
    FXString& clear();
    // A private, empty record, ready for appending.
    FXString& setEmpty();
    // Makes the record private before a change; mode bits DETACH_DISCARD and DETACH_CLEAR.
    void detach(uint32_t mode);

    int32_t length() const { return record_->text.length(); }
    bool empty() const { return length() == 0; }
    // The code units with a NUL after them (written on demand); null when the text is bogus (a
    // failed allocation) or its buffer is open for writing.
    const char16_t* text() const;
    // The code units, not necessarily NUL-terminated; null in the same two cases.
    const char16_t* data() const;
    // The code unit there; 0xFFFF outside the string.
    char16_t operator[](int32_t index) const { return record_->text.charAt(index); }
    char16_t at(int32_t index) const { return record_->text.charAt(index); }

    // Opens the buffer for writing with room for at least minCapacity units (-1: the present
    // capacity); the length counts as 0 until releaseBuffer, which sets it (-1: up to the first
    // NUL). No other operation may run on the string while the buffer is open.
    char16_t* getBuffer(int32_t minCapacity);
    void releaseBuffer(int32_t newLength = -1);
    // The underlying text for direct change (the record is made private first), or to read.
    icu::UnicodeString& unicodeString();
    const icu::UnicodeString& unicodeString() const { return record_->text; }

    // Changes; each makes the record private first and returns the string.
    FXString& append(char16_t unit);
    FXString& append(UChar32 codePoint);
    FXString& append(const char16_t* text);
    FXString& append(const char16_t* text, int32_t count);
    FXString& append(const char16_t* text, int32_t start, int32_t count);
    FXString& append(const FXString& other);
    FXString& operator+=(char16_t unit) { return append(unit); }
    FXString& operator+=(UChar32 codePoint) { return append(codePoint); }
    FXString& operator+=(const char16_t* text) { return append(text); }
    FXString& operator+=(const FXString& other) { return append(other); }
    FXString& appendCopies(char16_t unit, int32_t count);
    FXString& prepend(char16_t unit);
    FXString& prepend(const FXString& other);
    FXString& insert(int32_t position, char16_t unit);
    FXString& insert(int32_t position, UChar32 codePoint);
    FXString& insert(int32_t position, const char16_t* text, int32_t count);
    FXString& insert(int32_t position, const FXString& other);
    FXString& insert(int32_t position, const FXString& other, int32_t start, int32_t count);
    FXString& replace(int32_t position, int32_t count, char16_t unit);
    FXString& replace(int32_t position, int32_t count, UChar32 codePoint);
    FXString& replace(int32_t position, int32_t count, const char16_t* text, int32_t textCount);
    FXString& replace(int32_t position, int32_t count, const FXString& other);
    FXString& replace(int32_t position, int32_t count, const FXString& other, int32_t start,
                      int32_t otherCount);
    // Replaces every occurrence of from, left to right and without overlap, by to.
    FXString& substitute(const FXString& from, const FXString& to);
    // Removes count units from the position; a position of 0 or less with count INT32_MAX
    // empties the string.
    FXString& remove(int32_t position, int32_t count);
    // Removes the units from start up to, not including, limit.
    FXString& removeBetween(int32_t start, int32_t limit);
    // Shortens the string to the length; true when the length changed.
    bool truncate(int32_t newLength);
    // Sets one unit, the index clamped into the string; nothing on an empty string.
    FXString& setAt(int32_t index, char16_t unit);
    // Removes white space (U+0020 and Unicode white space) from both ends.
    FXString& trim();
    // Case mappings of ICU's default locale; title uses the default word-break iterator.
    FXString& lower();
    FXString& upper();
    FXString& title();

    // Searching: the index of the first occurrence at or after start, or -1.
    int32_t find(char16_t unit, int32_t start = 0) const;
    int32_t find(const char16_t* text, int32_t start = 0) const;  // NUL-terminated text
    int32_t find(const char16_t* text, int32_t count, int32_t start) const;
    // The counted text searched only within the length units from start ("within the first m
    // units": start 0, length m).
    int32_t find(const char16_t* text, int32_t count, int32_t start, int32_t length) const;
    int32_t find(const FXString& other) const;
    // The last occurrence in the whole string, in the part from start to the end, or within the
    // count units from start ("within the first n units": start 0, count n); -1 when absent.
    int32_t rfind(char16_t unit) const;
    int32_t rfind(char16_t unit, int32_t start) const;
    int32_t rfind(char16_t unit, int32_t start, int32_t count) const;

    // -1, 0 or 1 in code-unit order: against a counted text; the first n units of both strings;
    // count units from the position against the other string.
    int32_t compare(const char16_t* text, int32_t count) const;
    int32_t compare(const FXString& other, int32_t n) const;
    int32_t compare(int32_t position, int32_t count, const FXString& other) const;
    // The same after ICU case folding (default options); n: the whole string against the first
    // n units of the other.
    int32_t comparecase(const char16_t* text, int32_t count) const;
    int32_t comparecase(const FXString& other, int32_t n) const;

    // Pieces.
    FXString left(int32_t n) const;
    FXString right(int32_t n) const;
    FXString mid(int32_t position, int32_t n) const;
    // The range replaces the target's text.
    void extract(int32_t position, int32_t count, FXString& target) const;
    // The range copied into buffer from buffer[offset] on.
    void extract(int32_t position, int32_t count, char16_t* buffer, int32_t offset) const;
    // The whole text when it fits in capacity units; a NUL after it when there is room. Returns
    // the length.
    int32_t extract(char16_t* buffer, int32_t capacity) const;
    // The range converted to 8-bit text of the code page (null: the platform default, "":
    // invariant characters). Without a size the buffer is taken as large enough (null: only
    // measure); with one, at most size bytes are written. A NUL follows when there is room.
    // Returns the byte length of the whole conversion.
    int32_t extract(int32_t position, int32_t count, char* buffer, const char* codepage) const;
    int32_t extract(int32_t position, int32_t count, char* buffer, uint32_t size,
                    const char* codepage) const;
    // The whole text through the converter; errors go to conversionStatus().
    int32_t extract(char* buffer, int32_t capacity, UConverter* converter) const;
    // The n-th field (from 0) of the text split at the delimiter; empty when there are fewer.
    FXString section(int32_t n, char16_t delimiter) const;
    // The same, counting fields from position; the position moves past the field found.
    FXString section(int32_t n, char16_t delimiter, int32_t& position) const;
    // The n-th field without any occurrence of strip.
    FXString sectionStrip(int32_t n, char16_t delimiter, char16_t strip) const;
    // The text before / after the n-th occurrence of the unit: n > 0 counts from the front
    // (stopping at a NUL), n < 0 from the back, n = 0 gives the empty string.
    FXString prefixBefore(char16_t unit, int32_t n) const;
    FXString suffixAfter(char16_t unit, int32_t n) const;

    // printf-style formatting: the text becomes the output. A UTF-16 format widens each "%s" to
    // "%ls", so that its text arguments are wide (wchar_t) strings.
    FXString& format(const wchar_t* format, ...);
    FXString& format(const char16_t* format, ...);
    FXString& vformat(const char16_t* format, va_list arguments);

    // The status word that the 8-bit conversions report into. Each conversion starts it from
    // U_ZERO_ERROR, so it tells about the last one (per thread).
    static UErrorCode& conversionStatus();

private:
    friend struct FXStringTestAccess;

    struct Record {
        std::atomic<int32_t> count;
        icu::UnicodeString text;
    };

    explicit FXString(Record* record) : record_(record) {}
    static Record* sharedEmpty();
    // The shared empty record with its count raised, for a string that starts referring to it.
    static Record* shareEmpty();
    static Record* newRecord() { return new Record{{1}, {}}; }
    void release();
    FXString& vformatWide(const wchar_t* format, va_list arguments);
    // The text of the (private) record becomes count wide characters, each cut to 16 bits.
    void setWide(const wchar_t* text, int32_t count);
    // The text for a change: the record made private (mode 0) first.
    icu::UnicodeString& writable() {
        detach(0);
        return record_->text;
    }

    Record* record_;
};

// -1, 0 or 1 in code-unit order.
int32_t compare(const FXString& a, const FXString& b);
int32_t compare(const FXString& a, const char16_t* b);
// The difference of the first two units that differ (as unsigned 16-bit values), 0 when equal.
// The counted forms compare at most n units and stop after a NUL common to both.
int32_t compare(const char16_t* a, const FXString& b);
int32_t compare(const char16_t* a, const char16_t* b);
int32_t compare(const char16_t* a, const FXString& b, int32_t n);
int32_t compare(const char16_t* a, const char16_t* b, int32_t n);
// -1, 0 or 1 after ICU case folding with default options.
int32_t comparecase(const FXString& a, const FXString& b);
int32_t comparecase(const FXString& a, const char16_t* b);
int32_t comparecase(const char16_t* a, const FXString& b);
int32_t comparecase(const char16_t* a, const char16_t* b);

bool operator==(const FXString& a, const FXString& b);
bool operator!=(const FXString& a, const FXString& b);
bool operator<(const FXString& a, const FXString& b);
bool operator>(const FXString& a, const FXString& b);
bool operator<=(const FXString& a, const FXString& b);
bool operator>=(const FXString& a, const FXString& b);

FXString operator+(const FXString& a, const FXString& b);
FXString operator+(const FXString& a, const char16_t* b);
FXString operator+(const char16_t* a, const FXString& b);
FXString operator+(const FXString& a, char16_t b);
FXString operator+(char16_t a, const FXString& b);

// The stream form: the length as a 32-bit integer, then the code units, 2 bytes each in the
// machine's order. Input appends to the target; a length that cannot be read, is negative or
// is more than the stream holds sets the stream's status and appends nothing.
FXStream& operator<<(FXStream& store, const FXString& text);
FXStream& operator>>(FXStream& store, FXString& text);
// Reads length code units (their count already read) and appends them, as the input operator
// does after the length: a negative length is status 5, and nothing is appended from units that
// did not all arrive.
FXStream& fxloadunits(FXStream& store, int32_t length, FXString& text);
