/*
 * Gives each entry its own heap copy of its text, an empty one for null, which deleteData later
 * returns to the heap.
 */
#include "toolkit/dict/fx_string_dict.h"

#include "toolkit/core/fx_heap.h"

FXIMPLEMENT(FXStringDict, FXDict, nullptr, 0)

FXStringDict::~FXStringDict() {
    // FXDict's destructor would reach only its own deleteData.
    clear();
}

void* FXStringDict::createData(const void* value) {
    const auto* text = static_cast<const char16_t*>(value);
    return fxdupwide(text == nullptr ? u"" : text);
}

void FXStringDict::deleteData(void* data) {
    fxfree(&data);
}
