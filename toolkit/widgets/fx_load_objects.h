// Loading the objects a widget's stream form refers to (its items, parts, icons and font), each
// as the class of the pointer that keeps it.
#pragma once

#include "toolkit/core/fx_object.h"
#include "toolkit/stream/fx_stream.h"

// Loads the next object of the stream into the pointer as its class: null where the stream
// holds none or one of another class, or has failed.
template <class T>
void fxloadobject(FXStream& store, T*& pointer) {
    FXObject* object = nullptr;
    store.loadObject(object);
    pointer = dynamic_cast<T*>(object);
}

// Loads the next objects of the stream into the pointers, in their order.
template <class... T>
void fxloadobjects(FXStream& store, T*&... pointers) {
    (fxloadobject(store, pointers), ...);
}
