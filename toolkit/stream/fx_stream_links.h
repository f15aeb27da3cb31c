// Object references read back from a stream into links of a given class: a stream that names an
// object of another class there leaves the link null, so a damaged or foreign stream cannot make
// a link point at the wrong kind of object.
#pragma once

#include "toolkit/core/fx_object.h"
#include "toolkit/stream/fx_stream.h"

// Keeps the loaded reference when it names an object of the class record kind or of a class
// derived from it (any object for a null kind).
template <class T>
void fxloadLink(FXStream& store, T*& link, const FXMetaClass* kind) {
    FXObject* object = nullptr;
    store.loadObject(object);
    link = object != nullptr && (kind == nullptr || object->isMemberOf(kind))
               ? static_cast<T*>(object)
               : nullptr;
}

// Keeps the loaded reference when the object is a T by the language's own test (dynamic_cast).
template <class T>
void fxloadLinkAs(FXStream& store, T*& link) {
    FXObject* object = nullptr;
    store.loadObject(object);
    link = dynamic_cast<T*>(object);
}
