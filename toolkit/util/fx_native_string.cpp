/*
 * Keeps a converted copy of an FXString for as long as the object lives, as native bytes or as
 * wide characters taken unit by unit. Empty input gives the narrow form a shared static text and
 * the wide form a null pointer; the flag beside the pointer tells the destructor whether to free
 * it.
 */
#include "toolkit/util/fx_native_string.h"

#include <new>

namespace {

char gEmptyNative[1] = {0};

}  // namespace

FXNativeString::FXNativeString(const FXString& text) : text_(gEmptyNative), isStatic_(true) {
    if (text.empty()) {
        return;
    }
    // The first extract only measures, the second fills. On a failure in between, text_ still
    // points to the static empty text, so it is never null.
    const int32_t needed = text.extract(0, text.length(), nullptr, 0u, nullptr);
    if (needed < 0) {
        return;
    }
    char* buffer = new (std::nothrow) char[static_cast<size_t>(needed) + 1];
    if (buffer == nullptr) {
        return;
    }
    text.extract(0, text.length(), buffer, static_cast<uint32_t>(needed) + 1, nullptr);
    buffer[needed] = 0;
    text_ = buffer;
    isStatic_ = false;
}

FXNativeString::~FXNativeString() {
    if (!isStatic_) {
        delete[] text_;
    }
}

FXNativeWideString::FXNativeWideString(const FXString& text) : text_(nullptr), notOwned_(false) {
    const int32_t count = text.length();
    const char16_t* units = text.data();
    if (count == 0 || units == nullptr) {
        return;
    }
    text_ = new wchar_t[static_cast<size_t>(count) + 1];
    for (int32_t i = 0; i < count; ++i) {
        text_[i] = static_cast<wchar_t>(units[i]);
    }
    text_[count] = 0;
}

FXNativeWideString::~FXNativeWideString() {
    if (!notOwned_) {
        delete[] text_;
    }
}
