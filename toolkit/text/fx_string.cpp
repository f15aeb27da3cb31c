// FXString: shared records, copy on write, construction, assignment and access.
#include "toolkit/text/fx_string.h"

#include "toolkit/text/fx_codepage.h"
#include "toolkit/text/fx_wide_text.h"

// Holds each string as a pointer to a counted record and keeps that count right through
// construction, assignment and destruction. Copying joins the other string's record, while the
// operations that write text first call detach, which leaves the string with a record of its own.
// The shared empty record is recognized by its address and is never written or deleted, so release
// and detach test for it before they look at the count. Converted 8-bit and wide texts are written
// into a fresh record after it has been attached.
FXString::Record* FXString::sharedEmpty() {
    // Made on first use, which is before any string is made from it; its text is destroyed at
    // exit after every static string made later. Its count goes up on sharing and never down.
    static Record record{{1}, {}};
    return &record;
}

UErrorCode& FXString::conversionStatus() {
    thread_local UErrorCode status = U_ZERO_ERROR;
    return status;
}

// Leaves record_ pointing at the record given up, so a caller must set it anew or be the
// destructor.
void FXString::release() {
    // fetch_sub returns the count before the step, so 1 means this was the last owner.
    if (record_ != sharedEmpty() && record_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete record_;
    }
}

// DETACH_DISCARD alone leaves the old text in a record that is already private; callers passing it
// must overwrite the whole text.
void FXString::detach(uint32_t mode) {
    if (record_ == sharedEmpty()) {
        record_ = newRecord();
        return;
    }
    // A count of 1 means no other string can reach the record, so it may be changed in place.
    if (record_->count.load(std::memory_order_acquire) <= 1) {
        if ((mode & DETACH_CLEAR) != 0) {
            record_->text.remove();
        }
        return;
    }
    // Copied before release, which may delete the source if the other owners have let go
    // meanwhile.
    Record* copy = (mode & DETACH_DISCARD) != 0 ? newRecord() : new Record{{1}, record_->text};
    release();
    record_ = copy;
}

FXString::Record* FXString::shareEmpty() {
    Record* empty = sharedEmpty();
    empty->count.fetch_add(1, std::memory_order_relaxed);
    return empty;
}

FXString::FXString() : record_(shareEmpty()) {}

FXString::FXString(const FXString& other) : record_(other.record_) {
    record_->count.fetch_add(1, std::memory_order_relaxed);
}

FXString::FXString(char16_t unit) : record_(new Record{{1}, icu::UnicodeString(unit)}) {}

FXString::FXString(int32_t capacity, char16_t unit, int32_t count)
    : record_(new Record{{1}, icu::UnicodeString(capacity, UChar32(unit), count)}) {}

FXString::FXString(const char16_t* text) : FXString(text, -1) {}

// Only a null pointer joins the shared empty record; an empty text still gets its own.
FXString::FXString(const char16_t* text, int32_t count)
    : record_(text == nullptr ? shareEmpty() : new Record{{1}, icu::UnicodeString(text, count)}) {}

FXString::FXString(const char16_t* first, const char16_t* second) : FXString(first) {
    append(second);
}

// Copies of this string share the record and with it the alias, so the caller's text must outlive
// them as well.
FXString::FXString(bool terminated, const char16_t* text, int32_t count)
    : record_(text == nullptr ? shareEmpty()
                              : new Record{{1}, icu::UnicodeString(terminated, text, count)}) {}

FXString::FXString(char16_t* buffer, int32_t length, int32_t capacity)
    : record_(new Record{{1}, icu::UnicodeString(buffer, length, capacity)}) {}

FXString::FXString(const char* text, const char* codepage) : FXString(text, -1, codepage) {}

FXString::FXString(const char* text, int32_t count, const char* codepage)
    : record_(text == nullptr ? shareEmpty() : newRecord()) {
    // For a null text record_ is the shared empty record, which must not be converted into.
    if (text != nullptr) {
        fxcodepage::toUnicode(record_->text, text, count, codepage, conversionStatus());
    }
}

FXString::FXString(const char* text, int32_t count, UConverter* converter)
    : record_(text == nullptr ? shareEmpty() : newRecord()) {
    if (text != nullptr) {
        fxcodepage::toUnicode(record_->text, text, count, converter, conversionStatus());
    }
}

FXString::FXString(const icu::UnicodeString& text) : record_(new Record{{1}, text}) {}

FXString::FXString(const wchar_t* text) : record_(text == nullptr ? shareEmpty() : newRecord()) {
    if (text != nullptr) {
        int32_t count = 0;
        while (text[count] != 0) {
            ++count;
        }
        setWide(text, count);
    }
}

void FXString::setWide(const wchar_t* text, int32_t count) {
    char16_t* units = record_->text.getBuffer(count);
    // Null means the buffer could not be opened, so there is nothing to fill or release.
    if (units == nullptr) {
        return;
    }
    FXFileOps::wideToUnits(units, text, static_cast<size_t>(count));
    record_->text.releaseBuffer(count);
}

FXString::~FXString() {
    release();
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): the same record is kept as it is
FXString& FXString::operator=(const FXString& other) {
    if (record_ != other.record_) {
        other.record_->count.fetch_add(1, std::memory_order_relaxed);
        release();
        record_ = other.record_;
    }
    return *this;
}

FXString& FXString::operator=(const char16_t* text) {
    detach(DETACH_DISCARD);
    record_->text.setTo(text == nullptr ? u"" : text, -1);
    return *this;
}

FXString& FXString::operator=(const icu::UnicodeString& text) {
    detach(DETACH_DISCARD);
    record_->text = text;
    return *this;
}

FXString& FXString::operator=(char16_t unit) {
    detach(DETACH_DISCARD);
    record_->text.setTo(unit);
    return *this;
}

FXString& FXString::operator=(UChar32 codePoint) {
    detach(DETACH_DISCARD);
    // Needed because a private record still holds its old text here, and append would add to it.
    record_->text.remove();
    record_->text.append(codePoint);
    return *this;
}

FXString& FXString::assign(const char* text, const char* codepage) {
    return assign(text, -1, codepage);
}

FXString& FXString::assign(const char* text, int32_t count, const char* codepage) {
    detach(DETACH_DISCARD);
    // For a non-null text the temporary's record is taken over: its count goes from 1 to 2, then
    // back to 1 when the temporary ends.
    return *this = FXString(text, count, codepage);
}

FXString& FXString::clear() {
    release();
    record_ = shareEmpty();
    return *this;
}

FXString& FXString::setEmpty() {
    // Each bit serves one case: discard avoids copying a shared text, clear empties a private one.
    detach(DETACH_DISCARD | DETACH_CLEAR);
    return *this;
}

const char16_t* FXString::text() const {
    if (record_ == sharedEmpty()) {
        return u"";  // nothing to terminate; the shared text is never written
    }
    return record_->text.getTerminatedBuffer();
}

const char16_t* FXString::data() const {
    return record_->text.getBuffer();
}

char16_t* FXString::getBuffer(int32_t minCapacity) {
    detach(0);
    return record_->text.getBuffer(minCapacity);
}

void FXString::releaseBuffer(int32_t newLength) {
    // getBuffer always leaves a private record, so the shared one here means that no buffer was
    // opened.
    if (record_ != sharedEmpty()) {
        record_->text.releaseBuffer(newLength);
    }
}

// Copies made later share this record, so finish changing the text through the reference before
// copying the string.
icu::UnicodeString& FXString::unicodeString() {
    detach(0);
    return record_->text;
}
