// Reading a reference to another object out of a stream: the object the stream names, or null
// where it names none or one of another class.
#pragma once

#include "toolkit/core/fx_object.h"
#include "toolkit/stream/fx_stream.h"

template <class T>
T* FXLoadObjectAs(FXStream& store) {
    FXObject* object = nullptr;
    store.loadObject(object);
    return dynamic_cast<T*>(object);
}
