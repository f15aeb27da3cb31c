// Loading the counted run of items a list or a header owns: the count, then that many objects.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/core/fx_object.h"
#include "toolkit/stream/fx_stream.h"

// The stream's item count and then its items of class T, taken one at a time while the stream
// holds them, so that a damaged count neither reserves room for nor makes items that are not
// there. A negative count is a format error; an object of another class is deleted and stands
// as an empty T; the run ends where the stream fails.
template <class T>
std::vector<T*> fxloaditems(FXStream& store) {
    int32_t count = 0;
    store >> count;
    if (count < 0) {
        store.setError(FXStreamFormat);
    }
    std::vector<T*> loaded;
    for (int32_t i = 0; i < count && store.status() == FXStreamOK; ++i) {
        FXObject* object = nullptr;
        store.loadObject(object);
        auto* item = dynamic_cast<T*>(object);
        if (item == nullptr) {
            delete object;
            if (store.status() != FXStreamOK) {
                break;
            }
            item = new T;
        }
        loaded.push_back(item);
    }
    return loaded;
}
