/*
 * Each constructor starts from the value that stands for an empty string and puts in a buffer of
 * its own only when there is something to convert.
 */
#include "toolkit/core/fx_native_string.h"

#include <new>

#include "toolkit/core/fx_heap.h"
#include "toolkit/core/fx_native_text.h"
#include "toolkit/text/fx_wide_text.h"

namespace {

// Shared by every FXNativeString without a converted block, so it must not be freed.
char gEmptyNative[1] = {0};

}  // namespace

FXNativeString::FXNativeString(const FXString& text) : text_(gEmptyNative), isStatic_(true) {
    char* converted = nullptr;
    if (text.empty() || !fxutf16tonative(&converted, text.text())) {
        return;
    }
    // From here the block from fxutf16tonative is owned, and clearing isStatic_ makes the
    // destructor release it.
    text_ = converted;
    isStatic_ = false;
}

FXNativeString::~FXNativeString() {
    if (!isStatic_) {
        void* block = text_;
        fxfree(&block);
    }
}

FXNativeWideString::FXNativeWideString(const FXString& text) : text_(nullptr), notOwned_(false) {
    const int32_t count = text.length();
    const char16_t* units = text.data();
    if (count == 0 || units == nullptr) {
        return;
    }
    text_ = new wchar_t[static_cast<size_t>(count) + 1];
    FXFileOps::unitsToWide(text_, units, static_cast<size_t>(count));
    text_[count] = 0;
}

FXNativeWideString::~FXNativeWideString() {
    if (!notOwned_) {
        delete[] text_;
    }
}
