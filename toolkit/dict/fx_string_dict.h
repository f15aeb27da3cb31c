// FXStringDict: a dictionary whose data are copies of NUL-terminated UTF-16 texts, made when an
// entry is stored and freed when it is replaced or removed. Its stream form is FXDict's (texts
// are not written; loaded entries hold no text).
#pragma once

#include "toolkit/dict/fx_dict.h"

class FXStringDict : public FXDict {
    FXDECLARE(FXStringDict)
public:
    FXStringDict() = default;
    ~FXStringDict() override;

    // FXDict's operations with texts (a copy of the text up to its first NUL is stored).
    const char16_t* insert(const FXString& key, const char16_t* text, bool mark = false) {
        return static_cast<const char16_t*>(FXDict::insert(key, text, mark));
    }
    const char16_t* replace(const FXString& key, const char16_t* text, bool mark = false) {
        return static_cast<const char16_t*>(FXDict::replace(key, text, mark));
    }
    const char16_t* find(const FXString& key) const {
        return static_cast<const char16_t*>(FXDict::find(key));
    }
    const char16_t* data(int32_t position) const {
        return static_cast<const char16_t*>(FXDict::data(position));
    }

protected:
    void* createData(const void* value) override;
    void deleteData(void* data) override;
};
