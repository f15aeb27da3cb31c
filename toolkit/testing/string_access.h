// What the tests look at inside an FXString and an FXStream: records and counts, the object
// table's size and the size hint of the next open.
#pragma once

#include <ostream>
#include <string>

#include "tests/support/text.h"
#include "toolkit/util/fx_stream.h"
#include "toolkit/util/fx_string.h"

struct FXStringTestAccess {
    static const void* record(const FXString& text) { return text.record_; }
    static int32_t count(const FXString& text) { return text.record_->count.load(); }
    static bool isSharedEmpty(const FXString& text) {
        return text.record_ == FXString::sharedEmpty();
    }
};

struct FXStreamTestAccess {
    static uint32_t tableSize(const FXStream& store) { return store.tableSize_; }
    static uint32_t tableSizeHint(const FXStream& store) { return store.tableSizeHint_; }
    static uint32_t objectCount(const FXStream& store) { return store.objectCount_; }
};

// GoogleTest prints strings as their UTF-8.
inline void PrintTo(const FXString& text, std::ostream* out) {
    *out << '"' << TestSupport::U8(text.unicodeString()) << '"';
}

namespace ToolkitTesting {

// UTF-8 of a string, for readable expectations and messages.
inline std::string U8(const FXString& text) {
    return TestSupport::U8(text.unicodeString());
}

// A string from UTF-8.
inline FXString S(const char* utf8) {
    const std::u16string units = TestSupport::U16(utf8);
    return FXString(units.data(), static_cast<int32_t>(units.size()));
}

}  // namespace ToolkitTesting
